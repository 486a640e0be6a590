// SPDX-License-Identifier: MIT
// The processes of an end-to-end run (see spawn.h).
#include "spawn.h"

#include "daemonprocess.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e::spawn {

// Starts child processes, collects what they write and reaps them. start() leaves the pid and the
// pipe ends to its caller, and stop() ends such a pid; run() does it all within one call. Program
// holds one child at a time and learns of its end in running(), which keeps the status for
// exitCode(); waitForExit() and kill() go through running() too.
pid_t start(const QList<QByteArray>& args, Pipes* pipes, bool wantInput, const QByteArray& logPath)
{
    int report[2] = { -1, -1 };
    int input[2] = { -1, -1 };
    const bool wantReport = pipes && args.join(' ').contains("FD");
    if ((wantReport && pipe2(report, O_CLOEXEC) != 0)
        || (pipes && wantInput && pipe2(input, O_CLOEXEC) != 0))
        return -1;
    // The report's write end is the child's fd 3.
    QList<QByteArray> words = args;
    // FD is replaced inside longer words too: fd=FD becomes fd=3.
    if (wantReport) {
        for (QByteArray& a : words)
            a.replace("FD", "3");
    }
    const int log = logPath.isEmpty()
        ? -1
        : open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t pid = testing::spawnDying(words, { input[0], log, log, report[1] });
    // While the parent held the report's write end, a reader of the other end would see no end of
    // file when the child exits.
    for (const int fd : { log, report[1], input[0] }) {
        if (fd >= 0)
            close(fd);
    }
    if (pid < 0) {
        for (const int fd : { report[0], input[1] }) {
            if (fd >= 0)
                close(fd);
        }
        return -1;
    }
    if (pipes) {
        pipes->report = report[0];
        pipes->input = input[1];
    }
    return pid;
}

QByteArray run(const QList<QByteArray>& args, int* status, int timeoutMs)
{
    int out[2];
    if (status)
        *status = -1;
    if (pipe2(out, O_CLOEXEC) != 0)
        return {};
    pid_t pid = testing::spawnDying(args, { -1, out[1], -1 });
    // Without this the read below would never return 0, and a child that has ended would look like
    // a timeout.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return {};
    }
    QByteArray text;
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        pollfd p { out[0], POLLIN, 0 };
        if (poll(&p, 1, int(deadline.remainingTime())) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    close(out[0]);
    // A child out of time is stopped and status stays -1; what it wrote until then is still
    // returned.
    if (deadline.hasExpired()) {
        stop(pid);
        return text;
    }
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus) && status)
        *status = WEXITSTATUS(wstatus);
    return text;
}

// Reads a byte at a time, so that what follows the newline stays in the pipe for the next call. At
// end of file or on timeout the part read so far is returned.
QByteArray readLine(int fd, int timeoutMs)
{
    QByteArray line;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        pollfd p { fd, POLLIN, 0 };
        if (poll(&p, 1, int(deadline.remainingTime())) <= 0)
            break;
        char c;
        if (read(fd, &c, 1) <= 0)
            break;
        if (c == '\n')
            return line;
        line.append(c);
    }
    return line;
}

void stop(pid_t& pid)
{
    // kill() with 0 or -1 would signal many processes, not one.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    // 50 rounds of 20 ms: about one second to end on SIGTERM before SIGKILL.
    for (int i = 0; i < 50; ++i) {
        // Gone, or reaped already (no child of ours by that number): a
        // signal later could reach a process that took the number since.
        const pid_t done = waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD)) {
            pid = 0;
            return;
        }
        usleep(20000);
    }
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = 0;
}

Program::~Program()
{
    kill();
}

bool Program::start(ProgramKind kind, const QString& program, const QStringList& arguments,
    const QStringList& environment, const QString& workingDirectory, const QString& outputFile,
    const QString& errorFile)
{
    kill();
    QByteArrayList words = kind == ProgramKind::Built
        ? builtProgramCommand(program)
        : QByteArrayList { QFile::encodeName(program) };
    for (const QString& a : arguments)
        words << a.toLocal8Bit();
    QByteArrayList pairs;
    for (const QString& pair : environment)
        pairs << pair.toLocal8Bit();
    const int o = open(
        QFile::encodeName(outputFile).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int e = open(
        QFile::encodeName(errorFile).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = o < 0 || e < 0
        ? -1
        : testing::spawnDying(words, { -1, o, e }, &pairs, QFile::encodeName(workingDirectory));
    for (const int fd : { o, e }) {
        if (fd >= 0)
            close(fd);
    }
    // The earlier program has ended by now, so after a failure running() is false, while pid() and
    // exitCode() still tell of the earlier one.
    if (pid < 0)
        return false;
    child = pid;
    ended = false;
    status = 0;
    return true;
}

bool Program::running() const
{
    // True before the first start too, when child is 0: waitpid(0) would reap any child in this
    // process group.
    if (ended)
        return false;
    int s = 0;
    const pid_t done = waitpid(child, &s, WNOHANG);
    if (done == child || (done < 0 && errno == ECHILD)) {
        ended = true;
        status = s;
    }
    return !ended;
}

bool Program::waitForExit(int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (running()) {
        if (deadline.hasExpired())
            return false;
        usleep(10000);
    }
    return true;
}

int Program::exitCode() const
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Program::kill()
{
    if (!running())
        return;
    ::kill(child, SIGKILL);
    // -1 makes a deadline that never expires; running() reaps the child on the way.
    waitForExit(-1);
}

} // namespace e2e::spawn
