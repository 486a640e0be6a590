// SPDX-License-Identifier: MIT
// The display and the processes of an end-to-end run: a private display
// server in a private session bus (the test program runs itself again under
// dbus-run-session), the windows a process shows, as the server lists them,
// the player's input, and the screen's pixels.
//
// Two backends, chosen by MORVANE_E2E_DISPLAY when the run starts:
// - unset or "x11": Xvfb with a 640 x 480 screen, or "x11:WxH" with one of
//   that size; the windows through Xlib, input through xdotool, pictures
//   through Qt's X connection.
// - "wayland:WxH@S", e.g. "wayland:720x1440@2": a headless sway with one
//   output of W x H device pixels at scale S, the shape of a phone; the
//   windows from sway's tree, keys through the virtual-keyboard protocol
//   (one wtype per sequence), pictures through grim, and no pointer (the
//   headless compositor has no pointer device, nor a touch one; Program
//   uses the keys instead). sway does not run as root: a run started as
//   root goes on as the user nobody, the test program and the binary under
//   test copied where that user can reach them. Popup menus are not sway's
//   windows; they are found on the screen (Program::readMenu).
// Coordinates are the screen's (the output's logical pixels) on both.
//
// Nothing outlives the test program: the server, the tools and the program
// under test die with it (PR_SET_PDEATHSIG), and the session bus with
// everything it started goes when dbus-run-session sees the test program end.
#ifndef MORVANE_TESTS_E2E_DISPLAY_H
#define MORVANE_TESTS_E2E_DISPLAY_H

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace e2e::display {

// Runs this test program again inside its own session bus unless it is
// already there; returns only in the copy that runs inside (or on failure,
// with false).
bool enterPrivateSession(int argc, char** argv, QString* error);

// Starts the display server; before the QGuiApplication.
bool start(QString* error);
// Stops it; also runs at exit.
void stop();

// Whether this run is on the Wayland backend.
bool wayland();
// The screen's area, and its scale (device pixels per logical one).
QRect screenRect();
int scale();

// What the environment of a program under test adds for this display.
QStringList programEnvironment();

// The directory of this run, private to it, that everything may write in.
QString runtimeDirectory();

// A top-level window on the screen: its id on the server and where it lies.
struct Window
{
    qint64 id = 0;
    QRect rect; // screen coordinates
};
// The mapped top-level windows of the process, bottom first.
QList<Window> windowsOf(qint64 pid);

// The pictures of a window's icon, as an X window manager reads them from
// its _NET_WM_ICON, in the order given; empty when it has none (always on
// Wayland, where the icon comes from the desktop entry).
QList<QImage> windowIcon(qint64 id);

// Input as a player gives it. Key names are the keysym names ("Right",
// "Next", "F10", "Return").
void focus(qint64 windowId);
void keys(const QStringList& names);
// Button 1 pressed and released at each point in turn (X11 only: on
// Wayland a warning says that nothing was done).
void click(const QList<QPoint>& at);
void pointAt(QPoint at);
// Gives the window that size, as an X window manager does when the user
// drags its edge (X11 only: false on Wayland, where the compositor decides).
bool resize(qint64 windowId, const QSize& size);

// The screen as shown now, or a part of it, in screen coordinates.
QImage grab(const QRect& area = QRect());

} // namespace e2e::display

#endif
