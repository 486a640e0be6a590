// SPDX-License-Identifier: MIT
// Sound servers for the touch click's tests (see soundserver.h).
#include "soundserver.h"

#include "childprocess.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing {

namespace {

// Starts args with stdout on outFd (or the log file), stderr on the log
// file, stdin on /dev/null. A plain fork, unlike childprocess.h, so that the
// child dies with this process: a sound server left behind by a crashed
// test would run for ever.
pid_t spawn(const QList<QByteArray>& args, const QByteArray& log, const QList<QByteArray>& env,
    int outFd = -1)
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

// A stopped process ends only once it goes on.
void end(pid_t& pid, int signal = SIGTERM)
{
    if (pid > 0 && ::kill(pid, signal) == 0) {
        ::kill(pid, SIGCONT);
        waitpid(pid, nullptr, 0);
    }
    pid = 0;
}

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

// Waits up to 20 s for a process to listen on path; false if it ended or
// did not.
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

} // namespace

// --- The real server --------------------------------------------------------

PulseServer::PulseServer()
    : dir(QStringLiteral("/tmp/morvane-pulse-XXXXXX"))
{
}

PulseServer::~PulseServer()
{
    end(pid);
}

QString PulseServer::socketPath() const
{
    return dir.filePath(QStringLiteral("native"));
}

bool PulseServer::start(QString* error)
{
    if (!dir.isValid()) {
        *error = QStringLiteral("no temporary directory");
        return false;
    }
    // Its own home and runtime directory, and nothing of the machine's or
    // the session's: no default script (-n), only the two modules.
    const QByteArray home = dir.filePath(QStringLiteral("home")).toLocal8Bit();
    const QByteArray runtime = dir.filePath(QStringLiteral("runtime")).toLocal8Bit();
    mkdir(home.constData(), 0700);
    mkdir(runtime.constData(), 0700);
    const QList<QByteArray> args { "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
        "--use-pid-file=no", "--realtime=no", "--high-priority=no", "--log-target=stderr",
        "--log-level=error", "-L",
        "module-null-sink sink_name=click norewinds=1 rate=" + QByteArray::number(rate)
            + " channels=1",
        "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socketPath().toLocal8Bit() };
    pid = spawn(args, dir.filePath(QStringLiteral("pulseaudio.log")).toLocal8Bit(),
        { "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + home,
            "DBUS_SESSION_BUS_ADDRESS=disabled:" });
    if (pid < 0 || !waitForSocket(pid, socketPath())) {
        *error = QStringLiteral("pulseaudio did not start: ") + logOf(dir, "pulseaudio.log");
        end(pid);
        return false;
    }
    return true;
}

void PulseServer::kill()
{
    end(pid, SIGKILL);
}

// (A pid of 0 would signal this process's whole group.)
void PulseServer::freeze()
{
    if (pid > 0)
        ::kill(pid, SIGSTOP);
}

void PulseServer::thaw()
{
    if (pid > 0)
        ::kill(pid, SIGCONT);
}

namespace {

// pactl's listing of one kind of object on the server, line by line.
QList<QByteArray> listing(const QString& address, const char* kind, bool brief)
{
    QStringList args { QStringLiteral("--server=") + address, QStringLiteral("list") };
    if (brief)
        args << QStringLiteral("short");
    args << QString::fromLatin1(kind);
    ChildOptions options;
    options.timeoutMs = 20000;
    const ChildResult r = runChild(ProgramKind::System, QStringLiteral("pactl"), args, options);
    return r.succeeded() ? r.out.split('\n') : QList<QByteArray>();
}

} // namespace

QList<int> PulseServer::clients(const QString& applicationName) const
{
    // "Client #N", then its properties, one of them its application name.
    QList<int> found;
    int index = -1;
    const QByteArray name = "application.name = \"" + applicationName.toUtf8() + '"';
    for (const QByteArray& line : listing(address(), "clients", false)) {
        if (line.startsWith("Client #"))
            index = line.mid(8).toInt();
        else if (line.trimmed() == name && index >= 0)
            found.append(index);
    }
    return found;
}

QStringList PulseServer::samples() const
{
    // "INDEX<tab>NAME<tab>FORMAT<tab>SECONDS"
    QStringList names;
    for (const QByteArray& line : listing(address(), "samples", true)) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() > 1)
            names.append(QString::fromUtf8(fields[1]));
    }
    return names;
}

// --- Recording the sink -----------------------------------------------------

SinkRecording::SinkRecording(const PulseServer& server)
    : address(server.address())
{
}

SinkRecording::~SinkRecording()
{
    stop();
}

bool SinkRecording::start(QString* error)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("no pipe");
        return false;
    }
    // Small blocks, so that each is placed in time closely.
    pid = spawn({ "parec", "--server=" + address.toLocal8Bit(), "--device=click.monitor",
                    "--format=s16le", "--rate=" + QByteArray::number(PulseServer::rate),
                    "--channels=1", "--latency-msec=5", "--raw" },
        "/dev/null", {}, fds[1]);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        *error = QStringLiteral("cannot start parec");
        return false;
    }
    reader = std::thread(&SinkRecording::read, this, fds[0]);
    for (int i = 0; i < 500 && !flowing; ++i)
        usleep(20000);
    if (!flowing)
        *error = QStringLiteral("parec records nothing");
    return flowing;
}

void SinkRecording::stop()
{
    end(pid);
    if (reader.joinable())
        reader.join();
}

void SinkRecording::read(int fd)
{
    char buffer[4096];
    QByteArray odd;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const Clock::time_point now = Clock::now();
        odd.append(buffer, int(n));
        Block block { now, {} };
        const int count = int(odd.size() / 2);
        block.samples.resize(size_t(count));
        memcpy(block.samples.data(), odd.constData(), size_t(count) * 2);
        odd.remove(0, count * 2);
        {
            std::lock_guard<std::mutex> hold(lock);
            blocks.push_back(std::move(block));
        }
        flowing = true;
    }
    close(fd);
}

// A block comes out of the sink all at once, rendered ahead of its time
// by up to the sink's latency: each of its samples counts as given out when
// the block came, which no sample of it can precede.
template <typename F>
void SinkRecording::forEach(Clock::time_point from, Clock::time_point to, F f) const
{
    std::lock_guard<std::mutex> hold(lock);
    for (const Block& b : blocks) {
        if (b.end < from || b.end > to)
            continue;
        for (qint16 sample : b.samples)
            f(b.end, sample);
    }
}

QList<SinkRecording::Sound> SinkRecording::sounds(
    int threshold, Clock::time_point from, Clock::time_point to) const
{
    QList<Sound> found;
    Clock::time_point last {};
    forEach(from, to, [&](Clock::time_point at, qint16 sample) {
        const int level = std::abs(int(sample));
        if (level <= threshold)
            return;
        if (found.isEmpty() || at - last > std::chrono::milliseconds(50))
            found.append({ at, level });
        found.last().peak = std::max(found.last().peak, level);
        last = at;
    });
    return found;
}

std::vector<qint16> SinkRecording::samples(Clock::time_point from, Clock::time_point to) const
{
    std::vector<qint16> all;
    forEach(from, to, [&](Clock::time_point, qint16 sample) { all.push_back(sample); });
    return all;
}

std::optional<SinkRecording::Sound> SinkRecording::soundAfter(
    int threshold, Clock::time_point from) const
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(patienceMs);
    for (;;) {
        const QList<Sound> found = sounds(threshold, from, Clock::now());
        if (!found.isEmpty())
            return found.first();
        if (Clock::now() > until)
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        usleep(2000);
    }
}

int SinkRecording::peak(Clock::time_point from, Clock::time_point to) const
{
    int highest = 0;
    forEach(from, to, [&](Clock::time_point, qint16 sample) {
        highest = std::max(highest, std::abs(int(sample)));
    });
    return highest;
}

bool RecordedServer::start(QString* error)
{
    if (!server.start(error) || !recording.start(error))
        return false;
    qputenv("PULSE_SERVER", server.address().toLocal8Bit());
    return true;
}

// --- The fake servers -------------------------------------------------------

FakeSoundServer::FakeSoundServer(Mode mode)
    : mode(mode)
    , dir(QStringLiteral("/tmp/morvane-fakepulse-XXXXXX"))
{
}

FakeSoundServer::~FakeSoundServer()
{
    end(pid);
}

QString FakeSoundServer::socketPath() const
{
    return dir.filePath(QStringLiteral("native"));
}

bool FakeSoundServer::start(QString* error)
{
    static const char* const names[] = { "silent", "closing", "stalling" };
    // A program of this build: through the emulator when the tests run
    // under one.
    QList<QByteArray> args;
    for (const QString& word : testEmulator())
        args << word.toLocal8Bit();
    args << MORVANE_FAKEPULSE << names[mode] << socketPath().toLocal8Bit();
    pid = spawn(args, dir.filePath(QStringLiteral("fakepulse.log")).toLocal8Bit(), {});
    if (!dir.isValid() || pid < 0 || !waitForSocket(pid, socketPath())) {
        *error = QStringLiteral("fakepulse did not start: ") + logOf(dir, "fakepulse.log");
        return false;
    }
    return true;
}

bool libraryLoaded(const char* name)
{
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    char line[4096];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps))
        found = std::strstr(line, name) != nullptr;
    std::fclose(maps);
    return found;
}

} // namespace testing
