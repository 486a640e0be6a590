// SPDX-License-Identifier: MIT
// The X display and the processes of an end-to-end run: a private Xvfb in a
// private session bus (the test program runs itself again under
// dbus-run-session), the windows a process shows, as the X server lists
// them, xdotool for input, and the screen's pixels.
//
// Nothing outlives the test program: Xvfb, xdotool and the program under
// test die with it (PR_SET_PDEATHSIG), and the session bus with everything it
// started goes when dbus-run-session sees the test program end.
#ifndef MORVANE_TESTS_E2E_DISPLAY_H
#define MORVANE_TESTS_E2E_DISPLAY_H

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace e2e::display {

// Runs this test program again inside its own session bus unless it is
// already there; returns only in the copy that runs inside (or on failure,
// with false).
bool enterPrivateSession(int argc, char** argv, QString* error);

// Starts the X server; before the QGuiApplication, which connects to it.
bool start(QString* error);
// Stops it; also runs at exit.
void stop();

// The directory of this run, private to it, that everything may write in.
QString runtimeDirectory();

// A top-level window on the screen: its X id and where it lies.
struct Window
{
    unsigned long id = 0;
    QRect rect; // screen coordinates
};
// The mapped top-level windows of the process, in the server's stacking order
// (bottom first).
QList<Window> windowsOf(qint64 pid);

// The pictures of a window's icon, as a window manager reads them from its
// _NET_WM_ICON, in the order given; empty when it has none.
QList<QImage> windowIcon(unsigned long id);

// Runs xdotool with the arguments and returns what it printed.
QByteArray xdotool(const QStringList& args);

// The screen as shown now, or a part of it.
QImage grab(const QRect& area = QRect());

} // namespace e2e::display

#endif
