// SPDX-License-Identifier: MIT
// make run on a machine without a display: scripts/run.sh starts the game on
// a private Xvnc. Two runs at once, each checked from outside as another
// user of the machine would try it: the VNC port takes only the password,
// listens on the loopback address only, X11 is not on TCP, and stopping the
// run ends the game and the server at once and leaves nothing behind; and
// nothing secret ever stands on a command line, which every user can read.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The processes whose parent is pid, by their command name.
QList<qint64> children(qint64 parent, const QString& name)
{
    QList<qint64> found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : pids) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ..."; comm may hold spaces.
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('(');
        const int close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == parent && rest[0] != "Z"
            && QString::fromLatin1(line.mid(open + 1, close - open - 1)) == name)
            found << pid;
    }
    return found;
}

bool alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return !line.mid(line.lastIndexOf(')') + 2).startsWith('Z');
}

QStringList argumentsOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList args;
    for (const QByteArray& a : file.readAll().split('\0'))
        args << QString::fromLocal8Bit(a);
    return args;
}

QByteArray environmentValue(qint64 pid, const QByteArray& name)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& entry : file.readAll().split('\0')) {
        if (entry.startsWith(name + '='))
            return entry.mid(name.size() + 1);
    }
    return {};
}

// The process's file-creation mask, as /proc reports it.
QByteArray umaskOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Umask:"))
            return line.mid(6).trimmed();
    }
    return {};
}

// The local addresses that listen on the TCP port, as /proc/net lists them
// (hexadecimal, in the kernel's byte order).
QStringList listeners(int port)
{
    QStringList addresses;
    for (const char* table : { "/proc/net/tcp", "/proc/net/tcp6" }) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() < 4 || f[3] != "0A")
                continue;
            const QList<QByteArray> local = f[1].split(':');
            if (local.size() == 2 && local[1].toInt(nullptr, 16) == port)
                addresses << QString::fromLatin1(local[0]);
        }
    }
    return addresses;
}

bool readExactly(QTcpSocket& socket, qint64 n, QByteArray* out)
{
    while (socket.bytesAvailable() < n) {
        if (!socket.waitForReadyRead(10000))
            return false;
    }
    *out = socket.read(n);
    return true;
}

// What another user of the machine can read of every process: its command
// line, polled as fast as it goes until stopped. Every command line seen is
// kept, with its arguments joined by spaces. A short-lived process (xauth
// runs for a millisecond or two) is caught by looking at each new process
// id as soon as the kernel hands it out, and at every one still alive, again
// and again: a full scan of /proc takes too long between two looks.
class CommandLineWatcher
{
public:
    CommandLineWatcher()
        : last(readNumber("/proc/sys/kernel/ns_last_pid"))
        , pidMax(readNumber("/proc/sys/kernel/pid_max"))
        , thread([this] { watch(); })
    {
    }
    ~CommandLineWatcher() { stop(); }

    // Stops polling; what was seen until then.
    const std::set<std::string>& stop()
    {
        done = true;
        if (thread.joinable())
            thread.join();
        return seen;
    }

private:
    static long readNumber(const char* path)
    {
        char buffer[32] = {};
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        return n > 0 ? std::atol(buffer) : -1;
    }

    // Whether the process is there; its command line, if it has one yet.
    bool look(long pid)
    {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/cmdline", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        char buffer[8192];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        if (n > 0) {
            std::string line(buffer, size_t(n));
            for (char& c : line) {
                if (c == '\0')
                    c = ' ';
            }
            seen.insert(line);
        }
        return true;
    }

    void watch()
    {
        std::set<long> alive;
        while (!done) {
            const long now = readNumber("/proc/sys/kernel/ns_last_pid");
            // The ids handed out since the last look, across a wrap.
            for (long pid = last; pid != now && now > 0;) {
                pid = pid + 1 > pidMax ? 1 : pid + 1;
                alive.insert(pid);
            }
            last = now > 0 ? now : last;
            for (auto it = alive.begin(); it != alive.end();)
                it = look(*it) ? std::next(it) : alive.erase(it);
        }
    }

    long last;
    long pidMax;
    std::atomic<bool> done { false };
    std::set<std::string> seen;
    std::thread thread;
};

// The cookies of an X authority file (its entries: family, address, display
// number, scheme name, cookie; each field but the family after its length,
// all big-endian), in lower-case hex.
QList<QByteArray> cookiesIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QList<QByteArray> cookies;
    qsizetype at = 2;
    for (;;) {
        QByteArray field;
        for (int i = 0; i < 4; ++i) {
            if (at + 2 > bytes.size())
                return cookies;
            const int length = (uchar(bytes[at]) << 8) | uchar(bytes[at + 1]);
            field = bytes.mid(at + 2, length);
            at += 2 + length;
        }
        cookies << field.toHex();
        at += 2; // the next entry's family
    }
}

// One make run, seen from outside.
struct Run
{
    QProcess process;
    QString output;
    int display = -1;
    int port = -1;
    QString password;
    qint64 server = -1;
    qint64 game = -1;

    // A folder searched first for the commands the script runs.
    bool start(const QString& commandsFirst = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!commandsFirst.isEmpty())
            env.insert(QStringLiteral("PATH"),
                commandsFirst + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("XAUTHORITY"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("sh"),
            { QStringLiteral(MORVANE_RUN_SCRIPT),
                QString::fromLocal8Bit(qgetenv("MORVANE_BINARY")) });
        if (!process.waitForStarted())
            return false;
        const QRegularExpression passwordLine(QStringLiteral("password: (\\S+)"));
        while (!output.contains(passwordLine)) {
            if (!process.waitForReadyRead(30000))
                return false;
            output += QString::fromLocal8Bit(process.readAll());
        }
        password = passwordLine.match(output).captured(1);
        const QRegularExpressionMatch address
            = QRegularExpression(QStringLiteral("address: +127\\.0\\.0\\.1:(\\d+)")).match(output);
        const QRegularExpressionMatch number
            = QRegularExpression(QStringLiteral("display \\(:(\\d+)\\)")).match(output);
        if (!address.hasMatch() || !number.hasMatch())
            return false;
        port = address.captured(1).toInt();
        display = number.captured(1).toInt();
        // The game is started right after the address is printed.
        return QTest::qWaitFor(
            [this] {
                const QList<qint64> servers = children(process.processId(), "Xvnc");
                const QList<qint64> games = children(process.processId(), "morvane");
                server = servers.size() == 1 ? servers[0] : -1;
                game = games.size() == 1 ? games[0] : -1;
                return server > 0 && game > 0;
            },
            30000);
    }

    ~Run()
    {
        // Whatever a failed test left running: asked to stop first, so that
        // the script removes its files, then killed.
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished();
            }
        }
        for (qint64 pid : { game, server }) {
            if (pid > 0 && alive(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
    }
};

} // namespace

class TestRun : public QObject
{
    Q_OBJECT

private slots:
    void twoRunsAtOnce();
    void cookieOnNoCommandLine();
};

void TestRun::twoRunsAtOnce()
{
    // The user's own umask, which the game must write its files with.
    umask(022);
    auto first = std::make_unique<Run>();
    auto second = std::make_unique<Run>();
    QVERIFY2(first->start(), qPrintable(first->output));
    QVERIFY2(second->start(), qPrintable(second->output));
    QVERIFY(first->display != second->display);
    QVERIFY(first->port != second->port);
    QVERIFY(first->password != second->password);

    for (Run* run : { first.get(), second.get() }) {
        // The game runs on its own run's display.
        QCOMPARE(environmentValue(run->game, "DISPLAY"), ":" + QByteArray::number(run->display));
        // With the user's umask, not the run's private one.
        QCOMPARE(umaskOf(run->game), QByteArray("0022"));

        // The password file holds the printed password, and only this user
        // can read it or the directory it is in.
        const QStringList args = argumentsOf(run->server);
        const int at = args.indexOf(QStringLiteral("-PasswordFile"));
        QVERIFY(at > 0 && at + 1 < args.size());
        const QString passwordFile = args[at + 1];
        QProcess vncpasswd;
        vncpasswd.start(QStringLiteral("vncpasswd"), { QStringLiteral("-f") });
        vncpasswd.write(run->password.toLatin1() + '\n');
        vncpasswd.closeWriteChannel();
        QVERIFY(vncpasswd.waitForFinished());
        QFile file(passwordFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().toHex(), vncpasswd.readAllStandardOutput().toHex());
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(passwordFile).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        const QString privateDir = QFileInfo(passwordFile).absolutePath();
        QVERIFY(::stat(QFile::encodeName(privateDir).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        // The X display takes only clients with the run's cookie.
        const int authAt = args.indexOf(QStringLiteral("-auth"));
        QVERIFY(authAt > 0 && authAt + 1 < args.size());
        QVERIFY(QFileInfo(args[authAt + 1]).size() > 0);
        // An X client without the cookie is refused: the connection setup
        // (little-endian, protocol 11.0, no authorisation) gets "Failed" (0).
        QLocalSocket x;
        x.connectToServer(QStringLiteral("/tmp/.X11-unix/X%1").arg(run->display));
        QVERIFY(x.waitForConnected(10000));
        x.write(QByteArray("l\0\x0b\0\0\0\0\0\0\0\0\0", 12));
        QVERIFY(x.waitForBytesWritten(10000));
        while (x.bytesAvailable() < 1)
            QVERIFY(x.waitForReadyRead(10000));
        QCOMPARE(int(x.read(1)[0]), 0);

        // VNC on the loopback address only, X11 not on TCP at all.
        // (127.0.0.1, and ::1 beside it, in the kernel's notation.)
        const QStringList loopback
            = { QStringLiteral("0100007F"), QStringLiteral("00000000000000000000000001000000") };
        const QStringList vnc = listeners(run->port);
        QVERIFY(vnc.contains(loopback[0]));
        for (const QString& address : vnc)
            QVERIFY2(loopback.contains(address), qPrintable(address));
        QVERIFY(listeners(6000 + run->display).isEmpty());

        // A viewer is offered the password scheme alone, and one without
        // the password is refused.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(run->port));
        QVERIFY(socket.waitForConnected(10000));
        QByteArray version;
        QVERIFY(readExactly(socket, 12, &version));
        QCOMPARE(version, QByteArray("RFB 003.008\n"));
        socket.write("RFB 003.008\n");
        QByteArray count;
        QVERIFY(readExactly(socket, 1, &count));
        QByteArray types;
        QVERIFY(readExactly(socket, quint8(count[0]), &types));
        QCOMPARE(types.toHex(), QByteArray("02")); // VNC authentication, no "None" (01)
        socket.write(QByteArray(1, '\x02'));
        QByteArray challenge;
        QVERIFY(readExactly(socket, 16, &challenge));
        socket.write(QByteArray(16, '\0'));
        QByteArray result;
        QVERIFY(readExactly(socket, 4, &result));
        QVERIFY2(result != QByteArray(4, '\0'), "a wrong password was let in");
    }

    // Stopping one run ends its game and its server at once, removes its
    // private files, and leaves the other run alone.
    const QString firstDir = QFileInfo(
        argumentsOf(first->server).value(argumentsOf(first->server).indexOf("-PasswordFile") + 1))
                                 .absolutePath();
    QVERIFY(QFileInfo::exists(firstDir));
    first->process.terminate();
    QVERIFY(first->process.waitForFinished(5000));
    QVERIFY(!alive(first->game));
    QVERIFY(!alive(first->server));
    QVERIFY(!QFileInfo::exists(firstDir));
    QVERIFY(alive(second->game));
    QVERIFY(alive(second->server));
    second->process.terminate();
    QVERIFY(second->process.waitForFinished(5000));
    QVERIFY(!alive(second->game));
    QVERIFY(!alive(second->server));
}

void TestRun::cookieOnNoCommandLine()
{
    // Watched from before the script starts until the game runs: every
    // process the run starts on the way, xauth included, shows its command
    // line.
    // xauth lives a few milliseconds, which a busy machine can let the
    // watcher miss: here it first lingers, under the same command line, in
    // a stand-in that then becomes the real one.
    const QString xauth = QStandardPaths::findExecutable(QStringLiteral("xauth"));
    QVERIFY(!xauth.isEmpty());
    QTemporaryDir commands;
    QVERIFY(commands.isValid());
    QFile standIn(commands.filePath(QStringLiteral("xauth")));
    QVERIFY(standIn.open(QIODevice::WriteOnly));
    standIn.write("#!/bin/sh\nsleep 0.5\nexec " + QFile::encodeName(xauth) + " \"$@\"\n");
    standIn.close();
    QVERIFY(standIn.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    CommandLineWatcher watcher;
    Run run;
    QVERIFY2(run.start(commands.path()), qPrintable(run.output));
    const std::set<std::string>& seen = watcher.stop();

    const QStringList args = argumentsOf(run.server);
    const int authAt = args.indexOf(QStringLiteral("-auth"));
    QVERIFY(authAt > 0 && authAt + 1 < args.size());
    const QString authDir = QFileInfo(args[authAt + 1]).absolutePath();
    QList<QByteArray> cookies = cookiesIn(args[authAt + 1]);
    cookies << cookiesIn(authDir + QStringLiteral("/game.auth"));
    // The server's copy and the game's, one cookie.
    QCOMPARE(cookies.size(), 2);
    QCOMPARE(cookies[0].size(), 32);
    QCOMPARE(cookies[1], cookies[0]);
    const std::string lower = cookies[0].toStdString();
    const std::string upper = cookies[0].toUpper().toStdString();

    // The watcher saw the run's xauth calls, the stand-in's or the real one's.
    bool sawXauth = false;
    for (const std::string& line : seen) {
        sawXauth = sawXauth || line.find("xauth -q -f ") != std::string::npos;
        QVERIFY2(line.find(lower) == std::string::npos && line.find(upper) == std::string::npos,
            line.c_str());
    }
    QVERIFY2(sawXauth, "the watcher never saw xauth run");
}

QTEST_GUILESS_MAIN(TestRun)
#include "tst_run.moc"
