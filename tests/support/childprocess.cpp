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

QStringList testEmulator()
{
    return QString::fromLocal8Bit(qgetenv("MORVANE_TEST_EMULATOR"))
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

namespace {

std::vector<char*> pointers(QByteArrayList& strings)
{
    std::vector<char*> p;
    for (QByteArray& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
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
    return machine != 0 && machine == elfMachine(QStringLiteral("/proc/self/exe"));
}

// posix_spawn, not QProcess: Qt starts a child with clone() flags
// (CLONE_PIDFD with CLONE_VFORK) that qemu-user refuses, the C library's
// posix_spawn with flags it accepts.
ChildResult runChild(
    ProgramKind kind, const QString& program, const QStringList& args, const ChildOptions& options)
{
    ChildResult result;
    const QByteArray path = QFile::encodeName(program);
    const QByteArray argv0 = options.argv0.isNull() ? path : options.argv0;
    const QStringList emulator = kind == ProgramKind::Built ? testEmulator() : QStringList();
    QByteArrayList argv;
    QByteArray file;
    if (emulator.isEmpty()) {
        file = path;
        argv << argv0;
    } else {
        file = QFile::encodeName(emulator.first());
        for (const QString& word : emulator)
            argv << QFile::encodeName(word);
        // qemu-user's option for the argv[0] that the program sees.
        argv << "-0" << argv0 << path;
    }
    for (const QString& arg : args)
        argv << arg.toLocal8Bit();
    QByteArrayList environment;
    for (const QString& pair : options.environment.toStringList())
        environment << pair.toLocal8Bit();
    std::vector<char*> argp = pointers(argv);
    std::vector<char*> envp = pointers(environment);

    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (!options.forwardErrors)
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    const QByteArray directory = QFile::encodeName(options.workingDirectory);
    if (!directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    pid_t pid = -1;
    const int spawned = file.contains('/')
        ? posix_spawn(&pid, file.constData(), &actions, nullptr, argp.data(), envp.data())
        : posix_spawnp(&pid, file.constData(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        result.error = QString::fromLocal8Bit(file) + QStringLiteral(": ")
            + QString::fromLocal8Bit(std::strerror(spawned));
        ::close(out[0]);
        ::close(err[0]);
        return result;
    }

    // Both outputs until the child closes them, or the time is up.
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
    pollfd fds[2] = { { out[0], POLLIN, 0 }, { err[0], POLLIN, 0 } };
    QByteArray* sinks[2] = { &result.out, &result.err };
    int open = 2;
    result.finished = true;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.finished = false;
            break;
        }
        const int ready = ::poll(fds, 2, int(left.count()));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, n);
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);
    // A child may close its outputs and go on: the same time limit.
    if (!result.finished)
        ::kill(pid, SIGKILL);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        if (done == 0 && result.finished && std::chrono::steady_clock::now() >= deadline) {
            result.finished = false;
            ::kill(pid, SIGKILL);
        }
        if (done == 0)
            ::usleep(10000);
    }
    result.exitedNormally = WIFEXITED(status);
    result.exitCode = result.exitedNormally ? WEXITSTATUS(status) : -1;
    return result;
}
