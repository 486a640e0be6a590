// SPDX-License-Identifier: MIT
// The servers and daemons that the tests start for themselves (a sound
// server, a session bus, a feedback daemon, display servers and input
// tools): unlike childprocess.h, each dies with the test program; one left
// behind by a crashed test would run for ever.
#ifndef MORVANE_TESTS_SUPPORT_DAEMONPROCESS_H
#define MORVANE_TESTS_SUPPORT_DAEMONPROCESS_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

namespace testing {

// Where a started process's standard streams go: descriptors of this
// process, -1 for /dev/null; passed, if any, becomes the child's fd 3.
struct Streams
{
    int in = -1;
    int out = -1;
    int err = -1;
    int passed = -1;
};

// Starts args (searched in PATH) with those streams, in directory (empty:
// this one), with environment (NAME=VALUE pairs; null: this process's);
// it gets SIGKILL when the thread that started it ends. -1 when it cannot
// be started.
pid_t spawnDying(const QList<QByteArray>& args, const Streams& streams,
    const QList<QByteArray>* environment = nullptr, const QByteArray& directory = QByteArray());

// Starts args with stdout on outFd (or the log file), stderr on the log
// file, stdin on /dev/null, and env (NAME=VALUE pairs) added to this
// process's environment; -1 when it cannot be started.
pid_t spawn(const QList<QByteArray>& args, const QByteArray& log, const QList<QByteArray>& env,
    int outFd = -1);
// Ends it with signal and waits for it; a stopped process ends only once it
// goes on, so it is let go on too.
void end(pid_t& pid, int signal = SIGTERM);
// Stops it where it stands, as a hung process is, and lets it go on (a pid
// of 0 would signal this process's whole group: nothing is sent then).
void freeze(pid_t pid);
void thaw(pid_t pid);
// Waits up to 20 s for a process to listen on path; false if it ended or
// did not.
bool waitForSocket(pid_t& pid, const QString& path);
// The file name in dir, as text; empty when it cannot be read.
QString logOf(const QTemporaryDir& dir, const char* name);

} // namespace testing

#endif
