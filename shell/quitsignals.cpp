// SPDX-License-Identifier: MIT
// The signals that end the game (see quitsignals.h).
#include "quitsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe = -1;

// A signal may come amid anything, a save's write among it: the handler does
// nothing but write a byte to a pipe, which the event loop watches and then
// quits from, in its own time.
void noteSignal(int)
{
    const int saved = errno;
    const char byte = 0;
    if (::write(signalPipe, &byte, 1) < 0) {
        // A full pipe has a quit on its way already.
    }
    errno = saved;
}

} // namespace

void quitOnSignals(QCoreApplication* app)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalPipe = fds[1];
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [fd = fds[0]] {
        char bytes[64];
        while (::read(fd, bytes, sizeof bytes) > 0) { }
        QCoreApplication::quit();
    });

    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // The calls that a signal interrupts go on, rather than fail.
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGTERM, SIGHUP, SIGINT })
        ::sigaction(signal, &action, nullptr);
}
