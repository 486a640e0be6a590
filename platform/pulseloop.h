// SPDX-License-Identifier: MIT
// The PulseAudio client library's main-loop interface, served by Qt's event
// loop: its file descriptors are watched by socket notifiers and its timers
// and deferred calls are Qt timers. So the sound server's client runs on the
// user-interface thread, in the same loop as everything else, with no thread
// of its own and no lock: every call into the library returns at once, and
// the library is called back only when its socket is ready.
#ifndef MORVANE_PLATFORM_PULSELOOP_H
#define MORVANE_PLATFORM_PULSELOOP_H

#include <QObject>

#include <pulse/mainloop-api.h>

class PulseLoop : public QObject
{
    Q_OBJECT

public:
    explicit PulseLoop(QObject* parent = nullptr);
    // Everything the library made must have been freed by then (its context
    // unreferenced): the events' own objects go with this one.
    ~PulseLoop() override;

    pa_mainloop_api* api() { return &table; }

private:
    pa_mainloop_api table;
};

#endif
