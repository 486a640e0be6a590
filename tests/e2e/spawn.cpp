// SPDX-License-Identifier: MIT
// The processes of an end-to-end run (see spawn.h).
#include "spawn.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace e2e::spawn {

namespace {

// In the child: the arguments as exec wants them, FD replaced.
[[noreturn]] void exec(const QList<QByteArray>& args, int reportFd)
{
    QList<QByteArray> expanded = args;
    if (reportFd >= 0) {
        for (QByteArray& a : expanded)
            a.replace("FD", QByteArray::number(reportFd));
    }
    std::vector<char*> argv;
    for (QByteArray& a : expanded)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

} // namespace

pid_t start(const QList<QByteArray>& args, Pipes* pipes, bool wantInput, const QByteArray& logPath)
{
    int report[2] = { -1, -1 };
    int input[2] = { -1, -1 };
    const bool wantReport = pipes && args.join(' ').contains("FD");
    if ((wantReport && pipe(report) != 0) || (pipes && wantInput && pipe(input) != 0))
        return -1;
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int devnull = open("/dev/null", O_RDWR);
        const int log = logPath.isEmpty()
            ? devnull
            : open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (input[0] >= 0) {
            dup2(input[0], 0);
            close(input[1]);
        } else {
            dup2(devnull, 0);
        }
        dup2(log, 1);
        dup2(log, 2);
        if (report[0] >= 0)
            close(report[0]);
        exec(args, report[1]);
    }
    if (report[1] >= 0)
        close(report[1]);
    if (input[0] >= 0)
        close(input[0]);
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
    if (pipe(out) != 0)
        return {};
    pid_t pid = fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(out[1], 1);
        dup2(devnull, 2);
        close(out[0]);
        exec(args, -1);
    }
    close(out[1]);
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
    if (deadline.hasExpired()) {
        stop(pid);
        return text;
    }
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus) && status)
        *status = WEXITSTATUS(wstatus);
    return text;
}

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
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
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
    // Everything the child needs, made before the fork.
    QByteArrayList words = kind == ProgramKind::Built ? builtProgramCommand(program)
                                                      : QByteArrayList { QFile::encodeName(program) };
    for (const QString& a : arguments)
        words << a.toLocal8Bit();
    QByteArrayList pairs;
    for (const QString& pair : environment)
        pairs << pair.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (QByteArray& p : pairs)
        envp.push_back(p.data());
    envp.push_back(nullptr);
    const QByteArray directory = QFile::encodeName(workingDirectory);
    const QByteArray out = QFile::encodeName(outputFile);
    const QByteArray err = QFile::encodeName(errorFile);

    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int in = open("/dev/null", O_RDONLY);
        const int o = open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0
            || chdir(directory.constData()) != 0)
            _exit(127);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    child = pid;
    ended = false;
    status = 0;
    return true;
}

bool Program::running() const
{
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
    waitForExit(-1);
}

} // namespace e2e::spawn
