// SPDX-License-Identifier: MIT
// The board view's command fixtures (see phonescreen.h).
#include "phonescreen.h"

#include "widget.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testing {

namespace {

char path[4096] = "morvane";

} // namespace

PhoneScreen::PhoneScreen()
    : view(new Widget(this))
{
    resize(240, 320);
    // The view covers rows 20 to 259, which leaves 60 rows of the screen below it.
    view->setGeometry(0, 20, 240, 240);
}

MainScreen::MainScreen(const QSize& window)
    : ZMainWidget(false, nullptr, nullptr, Qt::WindowFlags())
    , view(new Widget(this))
{
    setContentWidget(view);
    resize(window);
}

namespace {

// argv[0] must name the program in dir before the application reads it.
int argcIn(const QString& dir)
{
    setAppDirectory(dir);
    return 1;
}

} // namespace

// Members are initialised in the order of their declaration, and this relies on it: argcIn() fills
// the path before app reads argv, and app exists before screen, a widget, is built. QApplication
// keeps a reference to argc, so argc and argv are members that outlive it.
ChildProgram::ChildProgram(const QString& dir)
    : argc(argcIn(dir))
    , argv { programPath(), nullptr }
    , app(argc, argv)
{
    screen.show();
}

namespace {

ChildOptions childProgramOptions()
{
    ChildOptions options;
    options.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    options.forwardErrors = true;
    options.timeoutMs = 120000;
    return options;
}

} // namespace

bool startChildProgram(ChildProcess& child, const QStringList& arguments)
{
    // On Linux Qt takes this path from /proc, so the made-up argv[0] does not mislead it.
    return child.start(ProgramKind::Built, QCoreApplication::applicationFilePath(), arguments,
        childProgramOptions());
}

ChildResult runChildProgram(const QStringList& arguments)
{
    return runChild(ProgramKind::Built, QCoreApplication::applicationFilePath(), arguments,
        childProgramOptions());
}

std::optional<BoxReport> boxReportOfChild(const QStringList& arguments)
{
    const ChildResult child = runChildProgram(arguments);
    // A report printed before the child failed is not used.
    if (!child.succeeded())
        return std::nullopt;
    return parseBoxReport(child.out);
}

char* programPath()
{
    return path;
}

void setAppDirectory(const QString& dir)
{
    const QByteArray name = (dir + QStringLiteral("/morvane")).toLocal8Bit();
    // With "/morvane" and the closing zero, dir may take up to 4087 of the 4096 bytes.
    if (size_t(name.size()) >= sizeof path) {
        std::fprintf(stderr, "directory too long for argv[0]: %s\n", name.constData());
        // Going on would leave the previous directory in argv[0], and the commands would work on
        // the wrong files.
        std::abort();
    }
    std::memcpy(path, name.constData(), size_t(name.size()) + 1);
}

} // namespace testing
