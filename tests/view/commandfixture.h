// What the tests of the board view's commands share: a chosen first element
// of argv, which is where the program keeps its files, and a closer for the
// one message box that each command shows.
#ifndef MORVANE_TESTS_VIEW_COMMANDFIXTURE_H
#define MORVANE_TESTS_VIEW_COMMANDFIXTURE_H

#include "zmessagebox.h"

#include <QApplication>
#include <QImage>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>

// The application's argv[0] points here; the program derives its directory
// from it anew at each command, so a test moves it by rewriting the text.
inline char programPath[4096] = "morvane";

inline void setAppDirectory(const QString& dir)
{
    const QByteArray path = (dir + QStringLiteral("/morvane")).toLocal8Bit();
    Q_ASSERT(size_t(path.size()) < sizeof programPath);
    std::memcpy(programPath, path.constData(), size_t(path.size()) + 1);
}

// What the message boxes shown during a command said: their number, and the
// text, icon and button count of the last one.
struct BoxReport
{
    int boxes = 0;
    QString text;
    QImage icon;
    int buttons = 0;
};

// Runs the command, closing every message box that it shows by its button,
// and reports what they showed. With awaitBoxes, it then goes on running the
// event loop until that many boxes have come and gone (for boxes that a timer
// brings), or ten seconds have passed.
inline BoxReport closingBoxes(const std::function<void()>& command, int awaitBoxes = 0)
{
    BoxReport report;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&report] {
        auto* box = qobject_cast<ZMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        ++report.boxes;
        report.text = box->text();
        report.icon = box->iconPixmap().toImage();
        report.buttons = box->buttonCount();
        box->button(0)->click();
    });
    poll.start(5);
    command();
    if (awaitBoxes > 0)
        (void)QTest::qWaitFor([&report, awaitBoxes] { return report.boxes >= awaitBoxes; }, 10000);
    return report;
}

// Runs a test object with an application whose argv[0] is programPath.
#define MORVANE_COMMAND_TEST_MAIN(TestClass)                                                       \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        int appArgc = 1;                                                                           \
        char* appArgv[] = { programPath, nullptr };                                                \
        QApplication app(appArgc, appArgv);                                                        \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

#endif
