// SPDX-License-Identifier: MIT
// The tests' own servers and daemons (see daemonprocess.h).
#include "daemonprocess.h"

#include <QFile>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace testing {

pid_t spawn(
    const QList<QByteArray>& args, const QByteArray& log, const QList<QByteArray>& env, int outFd)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int in = open("/dev/null", O_RDONLY);
    const int logFd = open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(in, 0);
    dup2(outFd >= 0 ? outFd : logFd, 1);
    dup2(logFd, 2);
    for (const QByteArray& pair : env) {
        const int eq = pair.indexOf('=');
        setenv(pair.left(eq).constData(), pair.mid(eq + 1).constData(), 1);
    }
    std::vector<char*> argv;
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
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
