// SPDX-License-Identifier: MIT
#include "childprocess.h"

#include <QByteArrayList>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs child programs over pipes, directly or under an emulator command taken from the
// environment, and collects their output and exit status within a time limit. ChildProcess::start
// spawns, write and readLine talk to the running child, and finish closes its input, drains both
// outputs and reaps it; runChild does the whole round. A descriptor or pid set to -1 is closed or
// gone. startTracer uses the same class to attach strace to another process.
QStringList testEmulator()
{
    return QString::fromLocal8Bit(qgetenv("MORVANE_TEST_EMULATOR"))
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QByteArrayList builtProgramCommand(const QString& program, const QByteArray& argv0)
{
    const QByteArray path = QFile::encodeName(program);
    const QStringList emulator = testEmulator();
    if (emulator.isEmpty())
        return { path };
    QByteArrayList command;
    for (const QString& word : emulator)
        command << QFile::encodeName(word);
    // qemu-user's option for the argv[0] that the program sees.
    command << "-0" << (argv0.isNull() ? path : argv0) << path;
    return command;
}

int forBuiltProgram(int ms)
{
    // Under an emulator limits grow tenfold: 2000 ms becomes 20000.
    return testEmulator().isEmpty() ? ms : 10 * ms;
}

namespace {

// The pointers lead into the strings' own buffers, so the list must outlive the vector and stay
// unchanged until the spawn. The null at the end is what marks the end of argv and envp.
std::vector<char*> pointers(QByteArrayList& strings)
{
    std::vector<char*> p;
    for (QByteArray& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The ELF header's e_machine, or 0 for a file that is no ELF.
quint16 elfMachine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(20);
    if (header.size() < 20
        || !header.startsWith("\x7f"
                              "ELF"))
        return 0;
    // Little-endian (EI_DATA 1) on every machine we build for.
    return quint16(quint8(header[18]) | quint8(header[19]) << 8);
}

} // namespace

bool builtForThisMachine(const QString& executable)
{
    const quint16 machine = elfMachine(executable);
    // Without the check for 0, two files that cannot be read as ELF would count as matching.
    return machine != 0 && machine == elfMachine(QStringLiteral("/proc/self/exe"));
}

ChildProcess::~ChildProcess()
{
    if (child > 0) {
        // With no time left, finish kills a child that is still running and reaps it, so none
        // outlives its object.
        timeoutMs = 0;
        finish();
    }
}

// posix_spawn, not QProcess: Qt starts a child with clone() flags
// (CLONE_PIDFD with CLONE_VFORK) that qemu-user refuses, the C library's
// posix_spawn with flags it accepts.
bool ChildProcess::start(
    ProgramKind kind, const QString& program, const QStringList& args, const ChildOptions& options)
{
    result = ChildResult();
    timeoutMs = options.timeoutMs;
    const QByteArray path = QFile::encodeName(program);
    const bool emulated = kind == ProgramKind::Built && !testEmulator().isEmpty();
    QByteArrayList argv
        = emulated ? builtProgramCommand(program, options.argv0) : QByteArrayList { path };
    // The file run is the command's first word; run as it is, it may see
    // another name as its argv[0].
    const QByteArray file = argv.first();
    if (!emulated && !options.argv0.isNull())
        argv.first() = options.argv0;
    for (const QString& arg : args)
        argv << arg.toLocal8Bit();
    QByteArrayList environment;
    for (const QString& pair : options.environment.toStringList())
        environment << pair.toLocal8Bit();
    std::vector<char*> argp = pointers(argv);
    std::vector<char*> envp = pointers(environment);

    int in[2];
    int out[2];
    int err[2];
    // Close-on-exec leaves the child only the copies made by dup2 below. If it also held the write
    // end of its own stdin, it would never see end of file there.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        result.error = systemError(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    if (options.discardOutput) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // Copies the stdout opened just above, so the order of these two matters.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // With forwardErrors the child keeps our stderr; the err pipe then has no writer left and
        // soon reads as closed.
        if (!options.forwardErrors)
            posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    }
    const QByteArray directory = QFile::encodeName(options.workingDirectory);
    if (!directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    // A name with a slash is run as a path, a bare one is looked up in PATH. The file actions come
    // first, so a relative path counts from the working directory set above.
    const int spawned = file.contains('/')
        ? posix_spawn(&child, file.constData(), &actions, nullptr, argp.data(), envp.data())
        : posix_spawnp(&child, file.constData(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    input = in[1];
    outputs[0] = out[0];
    outputs[1] = err[0];
    // posix_spawn returns its error number rather than setting errno.
    if (spawned != 0) {
        child = -1;
        result.error = QString::fromLocal8Bit(file) + QStringLiteral(": ") + systemError(spawned);
        closeFd(input);
        closeFd(outputs[0]);
        closeFd(outputs[1]);
        return false;
    }
    return true;
}

// Reads what is there on either output within the time; false when both
// are closed or the time is up with nothing read.
bool ChildProcess::readSome(int waitMs)
{
    // poll skips negative descriptors, so a closed output can stay in the array.
    pollfd fds[2] = { { outputs[0], POLLIN, 0 }, { outputs[1], POLLIN, 0 } };
    if (fds[0].fd < 0 && fds[1].fd < 0)
        return false;
    const int ready = ::poll(fds, 2, waitMs);
    if (ready <= 0)
        return ready < 0 && errno == EINTR;
    QByteArray* sinks[2] = { &result.out, &result.err };
    for (int i = 0; i < 2; ++i) {
        // A hang-up sets revents too; the read below then gives 0 and the output is closed.
        if (fds[i].fd < 0 || fds[i].revents == 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0)
            sinks[i]->append(buffer, n);
        else if (n == 0 || errno != EINTR)
            closeFd(outputs[i]);
    }
    return true;
}

// Takes one line out of result.out, without its newline: from "ok\nne" it returns "ok" and leaves
// "ne". Lines taken here are therefore missing from what finish returns. An empty result means a
// blank line, the time up or the outputs closed; an unfinished line stays in the buffer.
QByteArray ChildProcess::readLine(int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const qsizetype end = result.out.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = result.out.left(end);
            result.out.remove(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readSome(int(left.count())))
            return QByteArray();
    }
}

bool ChildProcess::write(const QByteArray& bytes)
{
    // A child that has gone: an error, not a SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    qsizetype done = 0;
    // A pipe may take only part of the bytes, so each round goes on from done.
    while (input >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(input, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno != EINTR)
            return false;
        if (n > 0)
            done += n;
    }
    return input >= 0;
}

// Closing the input lets a child that reads to the end finish by itself. The time limit counts
// from this call, not from start, and a second call returns the same result.
ChildResult ChildProcess::finish()
{
    closeFd(input);
    if (child <= 0)
        return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto left = [&deadline] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now())
            .count();
    };
    result.finished = true;
    while (outputs[0] >= 0 || outputs[1] >= 0) {
        if (left() <= 0) {
            result.finished = false;
            break;
        }
        readSome(int(left()));
    }
    closeFd(outputs[0]);
    closeFd(outputs[1]);
    // A child may close its outputs and go on: the same time limit.
    if (!result.finished)
        ::kill(child, SIGKILL);
    int status = 0;
    // waitpid has no time limit of its own, so it is polled every 10 ms. Once finished is false
    // the kill has been sent, and the loop goes on only to reap the child.
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR))
            break;
        if (done == 0 && result.finished && left() <= 0) {
            result.finished = false;
            ::kill(child, SIGKILL);
        }
        if (done == 0)
            ::usleep(10000);
    }
    child = -1;
    result.exitedNormally = WIFEXITED(status);
    result.exitCode = result.exitedNormally ? WEXITSTATUS(status) : -1;
    return result;
}

ChildResult runChild(
    ProgramKind kind, const QString& program, const QStringList& args, const ChildOptions& options)
{
    ChildProcess process;
    if (!process.start(kind, program, args, options)) {
        ChildResult failed;
        failed.error = process.error();
        return failed;
    }
    return process.finish();
}

namespace {

bool tracedNow(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The label is 10 characters long; the number after it is 0 while nothing traces the
        // process.
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed() != "0";
    }
    return false;
}

} // namespace

bool startTracer(ChildProcess& strace, pid_t pid, const QStringList& options)
{
    ChildOptions quiet;
    quiet.discardOutput = true;
    if (!strace.start(ProgramKind::System, QStringLiteral("strace"),
            QStringList { QStringLiteral("-qq"), QStringLiteral("-p"), QString::number(pid) }
                + options,
            quiet))
        return false;
    // strace attaches some time after it is spawned. Waiting until the kernel reports a tracer
    // keeps the caller from going on before its calls can be seen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!tracedNow(pid)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        ::usleep(20000);
    }
    return true;
}
