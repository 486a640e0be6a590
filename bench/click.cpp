// SPDX-License-Identifier: MIT
// The touch click's cost to the user-interface thread. The click runs in the
// thread's own event loop (Qt's, on GLib's default context, where the client
// library's GLib main loop attaches), so whatever the sound server does, the
// thread can only be held up inside a call into the click or inside a pass
// of the event loop, which runs the library's callbacks and the click's
// timers. Both are timed, for a real server and for servers that fail the
// click:
//   click.wait.CASE   the longest single call of play() or connectToServer(),
//                     or pass of the event loop between two of its polls;
//                     click.wait.idle is the loop with no click
//   click.stall.CASE  the longest the event loop went without running a
//                     1 ms timer, less the 1 ms, from whatever cause;
//                     click.stall.idle is the same loop with no click, the
//                     machine's own floor
// and, with the real server, how long the connection and upload take and how
// long a play takes to come out of its sink:
//   click.ready       connectToServer() to the click being on the server
//   click.heard       play() to the click coming out of the null sink
// Each case presses every 100 ms from the first connection on; "killed"
// kills the real server after the first second.
//   bench_click
#include "median.h"
#include "soundserver.h"
#include "touchclick.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using testing::Clock;
using testing::FakeSoundServer;
using testing::PulseServer;
using testing::SinkRecording;

namespace {

double msSince(Clock::time_point from, Clock::time_point to = Clock::now())
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Costs
{
    double longestCall = 0; // ms
    double longestStall = 0; // ms
};

// The passes of the event loop: the time from one poll's return to the next
// poll is the loop at work, running whatever was ready.
struct Passes
{
    static inline GPollFunc poll = nullptr;
    static inline Clock::time_point woke {};
    static inline double longest = 0; // ms

    static gint timedPoll(GPollFD* fds, guint count, gint timeout)
    {
        longest = std::max(longest, msSince(woke));
        const gint ready = poll(fds, count, timeout);
        woke = Clock::now();
        return ready;
    }
    static void watch()
    {
        if (!poll) {
            poll = g_main_context_get_poll_func(g_main_context_default());
            g_main_context_set_poll_func(g_main_context_default(), &Passes::timedPoll);
        }
        woke = Clock::now();
        longest = 0;
    }
};

// Runs the event loop for ms milliseconds while a 1 ms timer notes the
// longest gap between its runs and each pass of the loop is timed; the click
// (if any) is played every 100 ms, each call timed.
Costs runLoop(int ms, TouchClick* click)
{
    Costs costs;
    Clock::time_point last = Clock::now();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        costs.longestStall = std::max(costs.longestStall, msSince(last, now) - 1);
        last = now;
    });
    QTimer presses;
    presses.setInterval(100);
    const auto timed = [&](auto call) {
        const Clock::time_point before = Clock::now();
        call();
        costs.longestCall = std::max(costs.longestCall, msSince(before));
    };
    QObject::connect(&presses, &QTimer::timeout, [&] {
        if (!click)
            return;
        timed([&] { click->play(); });
    });
    probe.start();
    presses.start();
    Passes::watch();
    if (click)
        timed([&] { click->connectToServer(); });
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    costs.longestCall = std::max(costs.longestCall, Passes::longest);
    return costs;
}

void print(const char* name, const Costs& c)
{
    std::printf("click.wait.%s: %.3f ms\n", name, c.longestCall);
    std::printf("click.stall.%s: %.3f ms\n", name, c.longestStall);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QString error;

    print("idle", runLoop(4000, nullptr));

    {
        PulseServer server;
        if (!server.start(&error)) {
            std::fprintf(stderr, "bench_click: %s\n", qPrintable(error));
            return 1;
        }
        SinkRecording recording(server);
        if (!recording.start(&error)) {
            std::fprintf(stderr, "bench_click: %s\n", qPrintable(error));
            return 1;
        }
        qputenv("PULSE_SERVER", server.address().toLocal8Bit());
        // The connection and upload, and the plays, each a fresh click.
        std::vector<double> ready;
        std::vector<double> heard;
        for (int i = 0; i < 21; ++i) {
            TouchClick click;
            const Clock::time_point start = Clock::now();
            click.connectToServer();
            if (click.state() == TouchClick::Unavailable) {
                std::fprintf(stderr,
                    "bench_click: no sound client here (libpulse0, "
                    "libpulse-mainloop-glib0, Qt's GLib event loop)\n");
                return 1;
            }
            while (click.state() == TouchClick::Connecting)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            ready.push_back(msSince(start));
            const Clock::time_point press = Clock::now();
            click.play();
            const Clock::time_point until = press + std::chrono::milliseconds(300);
            while (Clock::now() < until)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            const QList<SinkRecording::Sound> sounds = recording.sounds(1000, press, until);
            if (!sounds.isEmpty())
                heard.push_back(msSince(press, sounds.first().at));
        }
        std::printf("click.ready: %.2f ms\n", median(ready));
        std::printf("click.heard: %.2f ms (%zu of %zu plays heard)\n", median(heard), heard.size(),
            ready.size());
        TouchClick click;
        print("server", runLoop(4000, &click));
    }

    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    {
        TouchClick click;
        print("none", runLoop(4000, &click));
    }
    const struct
    {
        const char* name;
        FakeSoundServer::Mode mode;
    } fakes[] = { { "silent", FakeSoundServer::Silent }, { "closing", FakeSoundServer::Closing },
        { "stalling", FakeSoundServer::Stalling } };
    for (const auto& f : fakes) {
        FakeSoundServer fake(f.mode);
        if (!fake.start(&error)) {
            std::fprintf(stderr, "bench_click: %s\n", qPrintable(error));
            return 1;
        }
        qputenv("PULSE_SERVER", fake.address().toLocal8Bit());
        TouchClick click;
        // Past the time limit, so that giving up is inside.
        print(f.name, runLoop(TouchClick::timeoutMs + 1500, &click));
    }
    {
        PulseServer server;
        if (!server.start(&error)) {
            std::fprintf(stderr, "bench_click: %s\n", qPrintable(error));
            return 1;
        }
        qputenv("PULSE_SERVER", server.address().toLocal8Bit());
        TouchClick click;
        // The kill itself (and the wait for it) outside the timed loops.
        const Costs before = runLoop(1000, &click);
        server.kill();
        const Costs after = runLoop(3000, &click);
        print("killed",
            { std::max(before.longestCall, after.longestCall),
                std::max(before.longestStall, after.longestStall) });
    }
    return 0;
}
