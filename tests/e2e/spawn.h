// SPDX-License-Identifier: MIT
// The processes of an end-to-end run: the helpers (display servers, input
// and picture tools), started before or without an event loop, and the
// program under test. Each one dies with the test program
// (testing::spawnDying).
#ifndef MORVANE_TESTS_E2E_SPAWN_H
#define MORVANE_TESTS_E2E_SPAWN_H

#include "childprocess.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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

// The program under test, with an environment and a working directory of its
// own and its stdout and stderr in files: a program of this build, through
// the emulator when the tests run under one (childprocess.h), or a command
// of this machine that starts it.
class Program
{
public:
    Program() = default;
    // Killed if it still runs.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // False when it could not be started (one that starts and fails at once
    // is running() no more).
    bool start(ProgramKind kind, const QString& program, const QStringList& arguments,
        const QStringList& environment, const QString& workingDirectory, const QString& outputFile,
        const QString& errorFile);
    // The process started last, running or not; 0 before the first.
    pid_t pid() const { return child; }
    bool running() const;
    // Waits up to timeoutMs for its end; false when it still runs.
    bool waitForExit(int timeoutMs) const;
    // Its exit status, or -1 when a signal ended it; after its end.
    int exitCode() const;
    // Kills it and waits for its end; nothing when it has ended.
    void kill();

private:
    pid_t child = 0;
    mutable bool ended = true;
    mutable int status = 0;
};

} // namespace e2e::spawn

#endif
