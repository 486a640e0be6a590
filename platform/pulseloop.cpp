// SPDX-License-Identifier: MIT
// The library's main-loop interface over Qt's event loop (see pulseloop.h).
#include "pulseloop.h"

#include <QSocketNotifier>
#include <QTimer>

#include <climits>
#include <sys/time.h>
#include <time.h>

// The library's event types are ours to define. An event that is freed from
// inside its own callback must not be touched after the callback returns, so
// freeing disables its notifier or timer at once and leaves the Qt object to
// the event loop.

struct pa_io_event
{
    pa_mainloop_api* api;
    int fd;
    pa_io_event_cb_t callback;
    void* userdata;
    pa_io_event_destroy_cb_t destroy = nullptr;
    QSocketNotifier* reading = nullptr;
    QSocketNotifier* writing = nullptr;
};

struct pa_time_event
{
    pa_mainloop_api* api;
    pa_time_event_cb_t callback;
    void* userdata;
    pa_time_event_destroy_cb_t destroy = nullptr;
    QTimer* timer = nullptr;
    timeval when {};
};

struct pa_defer_event
{
    pa_mainloop_api* api;
    pa_defer_event_cb_t callback;
    void* userdata;
    pa_defer_event_destroy_cb_t destroy = nullptr;
    QTimer* timer = nullptr;
};

namespace {

PulseLoop* loopOf(pa_mainloop_api* api)
{
    return static_cast<PulseLoop*>(api->userdata);
}

void retireObject(QObject* object)
{
    if (!object)
        return;
    QObject::disconnect(object, nullptr, nullptr, nullptr);
    if (auto* notifier = qobject_cast<QSocketNotifier*>(object))
        notifier->setEnabled(false);
    if (auto* timer = qobject_cast<QTimer*>(object))
        timer->stop();
    object->deleteLater();
}

void retire(pa_io_event* e)
{
    retireObject(e->reading);
    retireObject(e->writing);
}

template <typename Event> void retire(Event* e)
{
    retireObject(e->timer);
}

// Freeing and the destroy callback are the same for the three kinds.
template <typename Event> void freeEvent(Event* e)
{
    retire(e);
    if (e->destroy)
        e->destroy(e->api, e, e->userdata);
    delete e;
}

template <typename Event, typename Destroy> void setDestroy(Event* e, Destroy destroy)
{
    e->destroy = destroy;
}

// --- Input and output -------------------------------------------------------

void ioEnable(pa_io_event* e, pa_io_event_flags_t events)
{
    e->reading->setEnabled(events & (PA_IO_EVENT_INPUT | PA_IO_EVENT_HANGUP | PA_IO_EVENT_ERROR));
    e->writing->setEnabled(events & PA_IO_EVENT_OUTPUT);
}

pa_io_event* ioNew(pa_mainloop_api* api, int fd, pa_io_event_flags_t events,
    pa_io_event_cb_t callback, void* userdata)
{
    auto* e = new pa_io_event { api, fd, callback, userdata };
    PulseLoop* loop = loopOf(api);
    // A hang-up or an error wakes the read notifier; the library learns
    // which it was from the read that follows.
    e->reading = new QSocketNotifier(fd, QSocketNotifier::Read, loop);
    e->writing = new QSocketNotifier(fd, QSocketNotifier::Write, loop);
    QObject::connect(e->reading, &QSocketNotifier::activated, loop,
        [e] { e->callback(e->api, e, e->fd, PA_IO_EVENT_INPUT, e->userdata); });
    QObject::connect(e->writing, &QSocketNotifier::activated, loop,
        [e] { e->callback(e->api, e, e->fd, PA_IO_EVENT_OUTPUT, e->userdata); });
    ioEnable(e, events);
    return e;
}

// --- Timers -----------------------------------------------------------------

// The library marks a time on the monotonic clock with this bit in the
// microseconds; without it a time is on the wall clock.
constexpr suseconds_t monotonicMark = suseconds_t(1) << 30;

int msecsUntil(const timeval& when)
{
    const bool monotonic = when.tv_usec & monotonicMark;
    const long long target = when.tv_sec * 1000000LL + (when.tv_usec & ~monotonicMark);
    long long now;
    if (monotonic) {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        now = t.tv_sec * 1000000LL + t.tv_nsec / 1000;
    } else {
        timeval t;
        gettimeofday(&t, nullptr);
        now = t.tv_sec * 1000000LL + t.tv_usec;
    }
    const long long ms = (target - now + 999) / 1000;
    return ms <= 0 ? 0 : ms > INT_MAX ? INT_MAX : int(ms);
}

void timeRestart(pa_time_event* e, const timeval* when)
{
    if (!when) {
        e->timer->stop();
        return;
    }
    e->when = *when;
    e->timer->start(msecsUntil(*when));
}

pa_time_event* timeNew(
    pa_mainloop_api* api, const timeval* when, pa_time_event_cb_t callback, void* userdata)
{
    auto* e = new pa_time_event { api, callback, userdata };
    PulseLoop* loop = loopOf(api);
    e->timer = new QTimer(loop);
    e->timer->setSingleShot(true);
    e->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(
        e->timer, &QTimer::timeout, loop, [e] { e->callback(e->api, e, &e->when, e->userdata); });
    timeRestart(e, when);
    return e;
}

// --- Deferred calls: once per pass of the event loop while enabled ----------

void deferEnable(pa_defer_event* e, int on)
{
    if (on)
        e->timer->start();
    else
        e->timer->stop();
}

pa_defer_event* deferNew(pa_mainloop_api* api, pa_defer_event_cb_t callback, void* userdata)
{
    auto* e = new pa_defer_event { api, callback, userdata };
    PulseLoop* loop = loopOf(api);
    e->timer = new QTimer(loop);
    e->timer->setInterval(0);
    QObject::connect(
        e->timer, &QTimer::timeout, loop, [e] { e->callback(e->api, e, e->userdata); });
    deferEnable(e, 1);
    return e;
}

// The loop is Qt's: the library has no business ending it.
void quit(pa_mainloop_api*, int)
{
}

} // namespace

PulseLoop::PulseLoop(QObject* parent)
    : QObject(parent)
    , table { this, ioNew, ioEnable, freeEvent<pa_io_event>,
        setDestroy<pa_io_event, pa_io_event_destroy_cb_t>, timeNew, timeRestart,
        freeEvent<pa_time_event>, setDestroy<pa_time_event, pa_time_event_destroy_cb_t>, deferNew,
        deferEnable, freeEvent<pa_defer_event>,
        setDestroy<pa_defer_event, pa_defer_event_destroy_cb_t>, quit }
{
}

PulseLoop::~PulseLoop() = default;
