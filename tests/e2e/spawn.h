// SPDX-License-Identifier: MIT
// The helper processes of an end-to-end run (display servers, input and
// picture tools), started with fork and exec, before or without an event
// loop. Each one dies with the test program (PR_SET_PDEATHSIG).
#ifndef MORVANE_TESTS_E2E_SPAWN_H
#define MORVANE_TESTS_E2E_SPAWN_H

#include <QByteArray>
#include <QList>

#include <sys/types.h>

namespace e2e::spawn {

struct Pipes
{
    int report = -1; // read end of a pipe whose write end replaced the word FD
    int input = -1; // write end of the child's stdin
};

// Starts args, its output into logPath (or nowhere); with pipes, also the
// pipes asked for (report when an argument says FD, input when asked with
// wantInput). Returns the pid, or -1.
pid_t start(const QList<QByteArray>& args, Pipes* pipes = nullptr, bool wantInput = false,
    const QByteArray& logPath = QByteArray());

// Runs args to the end and returns what it printed on stdout; status gets
// the exit status (-1: killed, or not run within timeoutMs).
QByteArray run(const QList<QByteArray>& args, int* status = nullptr, int timeoutMs = 20000);

// One line from fd, waiting up to timeoutMs.
QByteArray readLine(int fd, int timeoutMs);

// Ends the process (SIGTERM, then SIGKILL) and reaps it; pid becomes 0.
void stop(pid_t& pid);

} // namespace e2e::spawn

#endif
