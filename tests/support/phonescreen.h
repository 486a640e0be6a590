// SPDX-License-Identifier: MIT
// Fixtures for the board view's commands: the phone's screen with the board
// view in it, and a chosen first element of argv, which is where the program
// keeps its files.
#ifndef MORVANE_TESTS_SUPPORT_PHONESCREEN_H
#define MORVANE_TESTS_SUPPORT_PHONESCREEN_H

#include "boxcloser.h"
#include "childprocess.h"
#include "zmainwidget.h"

#include <QApplication>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

class Widget;

namespace testing {

// The 240 x 320 screen with a 240 x 240 board view 20 pixels below its top,
// as the main window arranges them: whoever asks for the board view's parent
// gets the whole screen. Not shown yet.
class PhoneScreen : public QWidget
{
public:
    PhoneScreen();

    Widget* view;
};

// The main window's screen with the board view as its content, in a window
// of the given size, which shows the phone's screen at the scale that fits.
// Not shown yet.
class MainScreen : public ZMainWidget
{
public:
    explicit MainScreen(const QSize& window);

    Widget* view;
};

// A test's child process run as the program would: argv[0] names a program
// in dir, then come the application and the phone's screen, shown.
struct ChildProgram
{
    explicit ChildProgram(const QString& dir);

    int argc;
    char* argv[2];
    QApplication app;
    PhoneScreen screen;
};

// Starts this test program again as child (through the emulator of a
// cross build), with arguments that tell it to run as a ChildProgram, on
// the offscreen platform, its stderr passed on to the test's; finish()
// waits for it two minutes at most.
bool startChildProgram(ChildProcess& child, const QStringList& arguments);
// The same, run to its end.
ChildResult runChildProgram(const QStringList& arguments);
// The same for a child that prints the BoxReport of its command: the report,
// or nullopt when the child failed or printed none.
std::optional<BoxReport> boxReportOfChild(const QStringList& arguments);

// The application's argv[0], for main below; the program derives its
// directory from it anew at each command, so a test moves that directory by
// rewriting the text.
char* programPath();
// Makes argv[0] name a program in dir.
void setAppDirectory(const QString& dir);

} // namespace testing

// Runs a test object with an application whose argv[0] is programPath().
#define MORVANE_COMMAND_TEST_MAIN(TestClass)                                                       \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        int appArgc = 1;                                                                           \
        char* appArgv[] = { testing::programPath(), nullptr };                                     \
        QApplication app(appArgc, appArgv);                                                        \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

#endif
