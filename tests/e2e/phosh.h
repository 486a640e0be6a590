// SPDX-License-Identifier: MIT
// A phone's shell in an end-to-end run: Phosh on its compositor phoc, phoc
// running on the run's X server through its X11 backend (one output in an
// X window as large as the X screen, shaped and scaled like a phone's
// screen). phoc's headless backend has no seat, which phosh does not
// survive; the X11 backend brings a keyboard and a pointer, so xdotool on
// the X server reaches phosh and the programs it starts. phosh runs
// unlocked, with its settings' defaults (nothing read or kept), on the
// run's session and accessibility buses, in English; the programs it
// starts have no X display, only phoc's Wayland one.
//
// Coordinates here are the X screen's, the device pixels of phoc's output:
// phosh and the programs on phoc lay out their windows in logical pixels,
// scale times fewer.
#ifndef MORVANE_TESTS_E2E_PHOSH_H
#define MORVANE_TESTS_E2E_PHOSH_H

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

namespace e2e::phosh {

// Starts phoc and phosh on the run's X server (display::start first), the
// output at the given scale; dataDirs come first in phosh's XDG_DATA_DIRS,
// before the system's, and so do the applications found there. Returns once
// phosh shows its overview on the accessibility bus; false with error
// otherwise.
bool start(int scale, const QStringList& dataDirs, QString* error);
// Ends phosh, phoc and every program phosh started.
void stop();
int scale();

// What phoc, phosh and the programs phosh started wrote to their console.
QByteArray console();

// The overview's app grid as phosh shows it now: each app's button, in the
// grid's order, and the button under the grid that switches its filter
// ("Show All Apps" while it lists only the apps fit for a phone).
struct Button
{
    QString name;
    QRect rect;
};
struct Overview
{
    QList<Button> apps;
    Button filter;
};
std::optional<Overview> overview();

// The command for a desktop entry's Exec key that starts executable (a
// program of this build) as the started() and waitForExit() below can
// follow: itself, or under the emulator (childprocess.h) a command that
// runs it through the emulator.
QByteArray entryCommand(const QString& executable);

// The processes that phosh started and that run executable (a path) now.
// phosh leaves the programs it starts to themselves (GLib's launch orphans
// them); this process takes them in, so that their exit status is its to
// read.
QList<qint64> started(const QString& executable);
// Waits for such a process to end and reaps it; false when it did not end
// in time (or is no child of this one). exitCode is -1 when a signal ended
// it.
bool waitForExit(qint64 pid, int timeoutMs, int* exitCode);

} // namespace e2e::phosh

#endif
