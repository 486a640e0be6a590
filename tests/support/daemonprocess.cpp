// SPDX-License-Identifier: MIT
// The tests' own servers and daemons (see daemonprocess.h).
#include "daemonprocess.h"

#include <QFile>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

extern char** environ;

namespace testing {

// posix_spawn, not fork: the tests run threads of their own (the session
// bus's, Qt Test's watchdog), and a forked child of a threaded process may
// only call what a signal handler may until it execs. setpriv sets the
// parent-death signal, which holds through the exec.
pid_t spawnDying(const QList<QByteArray>& args, const Streams& streams,
    const QList<QByteArray>* environment, const QByteArray& directory)
{
    QList<QByteArray> words { "setpriv", "--pdeathsig", "KILL", "--" };
    words += args;
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    QList<QByteArray> pairs = environment ? *environment : QList<QByteArray>();
    std::vector<char*> envp;
    for (QByteArray& p : pairs)
        envp.push_back(p.data());
    envp.push_back(nullptr);

    // The passed descriptor goes through a copy above the standard ones, so
    // that its move to 3 is a real dup2, which leaves close-on-exec off.
    const int passed = streams.passed >= 0 ? fcntl(streams.passed, F_DUPFD_CLOEXEC, 10) : -1;
    if (streams.passed >= 0 && passed < 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const auto attach = [&actions](int from, int to, int flags) {
        if (from >= 0)
            posix_spawn_file_actions_adddup2(&actions, from, to);
        else
            posix_spawn_file_actions_addopen(&actions, to, "/dev/null", flags, 0);
    };
    attach(streams.in, 0, O_RDONLY);
    attach(streams.out, 1, O_WRONLY);
    attach(streams.err, 2, O_WRONLY);
    if (passed >= 0)
        posix_spawn_file_actions_adddup2(&actions, passed, 3);
    if (!directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    pid_t pid = -1;
    const int failed = posix_spawnp(
        &pid, argv[0], &actions, nullptr, argv.data(), environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (passed >= 0)
        close(passed);
    return failed ? -1 : pid;
}

pid_t spawn(
    const QList<QByteArray>& args, const QByteArray& log, const QList<QByteArray>& env, int outFd)
{
    // This process's environment with env over it.
    QList<QByteArray> environment;
    for (char** e = environ; *e; ++e) {
        const QByteArray pair(*e);
        const QByteArray name = pair.left(pair.indexOf('=') + 1);
        const bool replaced = std::any_of(
            env.cbegin(), env.cend(), [&name](const QByteArray& p) { return p.startsWith(name); });
        if (!replaced)
            environment << pair;
    }
    environment += env;
    const int logFd = open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (logFd < 0)
        return -1;
    const pid_t pid = spawnDying(args, { -1, outFd >= 0 ? outFd : logFd, logFd }, &environment);
    close(logFd);
    return pid;
}

void end(pid_t& pid, int signal)
{
    if (pid > 0 && ::kill(pid, signal) == 0) {
        ::kill(pid, SIGCONT);
        waitpid(pid, nullptr, 0);
    }
    pid = 0;
}

void freeze(pid_t pid)
{
    if (pid > 0)
        ::kill(pid, SIGSTOP);
}

void thaw(pid_t pid)
{
    if (pid > 0)
        ::kill(pid, SIGCONT);
}

namespace {

bool connectable(const QString& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

} // namespace

bool waitForSocket(pid_t& pid, const QString& path)
{
    for (int i = 0; i < 1000; ++i) {
        if (connectable(path))
            return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = 0;
            return false;
        }
        usleep(20000);
    }
    return false;
}

QString logOf(const QTemporaryDir& dir, const char* name)
{
    QFile f(dir.filePath(QString::fromLatin1(name)));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

} // namespace testing
