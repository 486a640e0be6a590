// SPDX-License-Identifier: MIT
// The Wayland side of the end-to-end display (display.h is the one interface
// the tests use): a headless sway with one output of the size and scale asked
// for, its windows as sway's tree lists them, keys through the
// virtual-keyboard protocol (wtype), and pictures through grim. There is no
// pointer: a headless sway has no pointer device, and its seat's cursor
// commands reach no program without one. Coordinates are the output's logical
// pixels, the ones the program's windows are laid out in.
#ifndef MORVANE_TESTS_E2E_SWAY_H
#define MORVANE_TESTS_E2E_SWAY_H

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace e2e::sway {

// The output: its size in device pixels and its scale; parsed from
// "720x1440@2".
struct Output
{
    QSize pixels;
    int scale = 1;
    static bool parse(const QByteArray& text, Output* out);
    QSize logical() const { return pixels / scale; }
};

// Starts sway in runtimeDir with the output; sets WAYLAND_DISPLAY and
// SWAYSOCK for this process and its children.
bool start(const QString& runtimeDir, const Output& output, QString* error);
void stop();

// The windows of the process that sway shows (top-level windows: the main
// window and the dialogs; popups are the program's own business), as sway
// stacks them: tiled, then floating in their order.
struct Window
{
    qint64 id = 0; // sway's container id
    QRect rect;
    bool focused = false;
};
QList<Window> windowsOf(qint64 pid);

// Gives the window the keyboard.
void focus(qint64 id);
// Keys (xkb key names: "Left", "F10", "Return") from one virtual keyboard,
// in this order.
void keys(const QStringList& names);

// The output as shown now, or a part of it, in logical pixels (each one the
// device pixel at its top left corner).
QImage grab(const QRect& area);
// The same in the output's device pixels, its scale times as many each way.
QImage grabDevicePixels(const QRect& area);
QRect outputRect();
// Shows the output at another scale (the windows are laid out and painted
// anew at it), or at its own again; outputRect() and outputScale() keep the
// output's own.
bool showAtScale(int scale);

// The environment for a program under test here (waylandclient.h).
QStringList programEnvironment();
int outputScale();

} // namespace e2e::sway

#endif
