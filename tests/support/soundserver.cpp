// SPDX-License-Identifier: MIT
// Sound servers for the touch click's tests (see soundserver.h).
#include "soundserver.h"

#include "childprocess.h"
#include "daemonprocess.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing {

// --- Sounds -----------------------------------------------------------------

bool parseWave(const QByteArray& b, Wave* w)
{
    // The size is tested first, so the reads at fixed offsets below, the last of them at 40 to 43,
    // stay inside the bytes.
    if (b.size() < 44 || !b.startsWith("RIFF") || b.mid(8, 8) != "WAVEfmt ")
        return false;
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    // The RIFF size counts what follows it, so it leaves out the first 8 bytes of the file.
    if (qFromLittleEndian<quint32>(p + 4) != quint32(b.size() - 8)
        || qFromLittleEndian<quint32>(p + 16) != 16 || b.mid(36, 4) != "data")
        return false;
    w->format = qFromLittleEndian<quint16>(p + 20);
    w->channels = qFromLittleEndian<quint16>(p + 22);
    w->rate = qFromLittleEndian<quint32>(p + 24);
    w->bits = qFromLittleEndian<quint16>(p + 34);
    const quint32 size = qFromLittleEndian<quint32>(p + 40);
    // The data must fill the file exactly after the 44-byte header and hold whole 2-byte samples;
    // the loop below relies on both to stay in bounds. On this failure the format fields of w are
    // already overwritten, its samples not.
    if (size != quint32(b.size() - 44) || size % 2 != 0)
        return false;
    w->samples.clear();
    for (quint32 i = 0; i < size; i += 2)
        w->samples.append(qFromLittleEndian<qint16>(p + 44 + i));
    return true;
}

QByteArray waveFile(const QList<qint16>& samples, quint32 rate)
{
    const auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto u16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    QByteArray data;
    for (qint16 s : samples)
        data += u16(quint16(s));
    // The RIFF size is the 44-byte header less its first 8 bytes, plus the data: two samples make
    // 4 bytes of data, a size of 40 and a file of 48 bytes. One channel of 2-byte samples gives
    // rate * 2 bytes a second and 2 bytes a frame.
    return "RIFF" + u32(quint32(36 + data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1)
        + u32(rate) + u32(rate * 2) + u16(2) + u16(16) + "data" + u32(quint32(data.size())) + data;
}

QList<qint16> tone(int hz, int ms, int amplitude)
{
    // At 48000 samples a second, 10 ms make 480 samples. The product is taken in int, so ms must
    // stay below about 44 seconds.
    const int count = PulseServer::rate * ms / 1000;
    QList<qint16> samples;
    for (int i = 0; i < count; ++i) {
        // Half a sine wave over the whole length: 0 at the first sample, 1 in the middle and
        // nearly 0 at the last, so neither end jumps.
        const double envelope = std::sin(M_PI * i / count);
        samples.append(
            qint16(amplitude * envelope * std::sin(2 * M_PI * hz * i / PulseServer::rate)));
    }
    return samples;
}

// --- The real server --------------------------------------------------------

PulseServer::PulseServer()
    : dir(QStringLiteral("/tmp/morvane-pulse-XXXXXX"))
{
}

PulseServer::~PulseServer()
{
    // This body runs before dir is destroyed, so the server is ended while the directory with its
    // socket and log still exists.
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
    // On a start after kill() both directories are there already; mkdir then fails and leaves them
    // as they are.
    mkdir(home.constData(), 0700);
    mkdir(runtime.constData(), 0700);
    // Without daemonizing, the spawned process is the server itself, so pid is the one to signal;
    // it also must not exit when it has no clients. The sink's name is what SinkRecording records
    // as click.monitor, and its rate and single channel are those of tone() and parec, so nothing
    // needs resampling.
    const QList<QByteArray> args { "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
        "--use-pid-file=no", "--realtime=no", "--high-priority=no", "--log-target=stderr",
        "--log-level=error", "-L",
        "module-null-sink sink_name=click norewinds=1 rate=" + QByteArray::number(rate)
            + " channels=1",
        "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socketPath().toLocal8Bit() };
    pid = spawn(args, dir.filePath(QStringLiteral("pulseaudio.log")).toLocal8Bit(),
        { "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + home,
            "DBUS_SESSION_BUS_ADDRESS=disabled:" });
    // The log is read into error before the process is ended, and the caller gets the server's own
    // words for the failure.
    if (pid < 0 || !waitForSocket(pid, socketPath())) {
        *error = QStringLiteral("pulseaudio did not start: ") + logOf(dir, "pulseaudio.log");
        end(pid);
        return false;
    }
    return true;
}

void PulseServer::kill()
{
    // SIGKILL cannot be caught, so the server has no chance to close its connections in order or
    // to tidy up.
    end(pid, SIGKILL);
}

void PulseServer::freeze()
{
    // The qualified name is needed: a plain freeze would find this member, which takes no
    // argument, and hide the function of the namespace.
    testing::freeze(pid);
}

void PulseServer::thaw()
{
    testing::thaw(pid);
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
    // A bound on the wait, since a frozen server would not answer pactl.
    options.timeoutMs = 20000;
    const ChildResult r = runChild(ProgramKind::System, QStringLiteral("pactl"), args, options);
    // A failed pactl gives an empty list, so clients() and samples() cannot tell a server that did
    // not answer from one that holds nothing.
    return r.succeeded() ? r.out.split('\n') : QList<QByteArray>();
}

} // namespace

QList<int> PulseServer::clients(const QString& applicationName) const
{
    // "Client #N", then its properties, one of them its application name.
    QList<int> found;
    int index = -1;
    // Compared with the whole trimmed line, quotes included, so a name that merely begins with
    // applicationName does not count.
    const QByteArray name = "application.name = \"" + applicationName.toUtf8() + '"';
    for (const QByteArray& line : listing(address(), "clients", false)) {
        // The index is remembered from the heading until the next one: after "Client #12", a
        // matching property line further down adds 12.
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
        // Splitting the output at line ends leaves an empty last line, which has only one field
        // and is passed over here.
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
    // Destroying a std::thread that is still joinable terminates the program, so the reader has to
    // be joined first.
    stop();
}

bool SinkRecording::start(QString* error)
{
    int fds[2];
    // Close-on-exec keeps the pipe out of other programs this process starts; one that held the
    // write end would keep the reader from ever seeing the end of the stream.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("no pipe");
        return false;
    }
    // Small blocks, so that each is placed in time closely.
    pid = spawn({ "parec", "--server=" + address.toLocal8Bit(), "--device=click.monitor",
                    "--format=s16le", "--rate=" + QByteArray::number(PulseServer::rate),
                    "--channels=1", "--latency-msec=5", "--raw" },
        "/dev/null", {}, fds[1]);
    // parec must be left as the only writer: with this copy open, read() would not return 0 when
    // parec ends, and stop() would wait in join for ever.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        *error = QStringLiteral("cannot start parec");
        return false;
    }
    // From here on the thread owns the read end and closes it when its loop is done.
    reader = std::thread(&SinkRecording::read, this, fds[0]);
    // Waits up to 500 times 20 ms, ten seconds. If nothing has come by then, the thread and parec
    // are left running until stop().
    for (int i = 0; i < 500 && !flowing; ++i)
        usleep(20000);
    if (!flowing)
        *error = QStringLiteral("parec records nothing");
    return flowing;
}

void SinkRecording::stop()
{
    // The order matters: ending parec closes the pipe's last write end, which lets the reader's
    // loop finish, and only then can join return.
    end(pid);
    if (reader.joinable())
        reader.join();
}

void SinkRecording::read(int fd)
{
    char buffer[4096];
    // Carries half a sample over to the next read: 101 bytes give 50 samples and leave one byte,
    // which becomes the start of the next block.
    QByteArray odd;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Taken straight after the read, before any copying or waiting for the lock could delay
        // it.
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
        // Set only after the block is stored, so blocks is not empty once start() returns true.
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
    // Held while f runs for every sample, so f must not call anything that takes the lock again,
    // and a slow f holds up the reader.
    std::lock_guard<std::mutex> hold(lock);
    for (const Block& b : blocks) {
        // A block is taken or left out as a whole by its arrival time, with both limits included.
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
        // The gap is measured from the last loud sample, not from the start of the sound: loud
        // blocks at 0, 30 and 90 ms give two sounds, as 30 follows by 30 ms but 90 by 60.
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
    const Clock::time_point until
        = Clock::now() + std::chrono::milliseconds(forBuiltProgram(patienceMs));
    for (;;) {
        // Looks before it tests the deadline, so sound already recorded is found at once. The
        // sound may still be going on, and its peak is then only the highest level so far.
        const QList<Sound> found = sounds(threshold, from, Clock::now());
        if (!found.isEmpty())
            return found.first();
        if (Clock::now() > until)
            return std::nullopt;
        // Keeps this thread's timers and sockets going, as what plays the sound may depend on
        // them.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        usleep(2000);
    }
}

QString SinkRecording::differenceFrom(const QList<qint16>& sound, Clock::time_point from) const
{
    // The first and the last sample above a level near silence.
    const auto span = [](const auto& samples) {
        // For 0, 0, 500, -300, 0 the span is 2 and 3. With no sample above the level it is the
        // size and -1.
        const auto above = [](qint16 s) { return std::abs(int(s)) > 100; };
        const auto first = std::find_if(samples.begin(), samples.end(), above);
        const auto last = std::find_if(samples.rbegin(), samples.rend(), above);
        return std::make_pair(
            qsizetype(first - samples.begin()), qsizetype(samples.rend() - last) - 1);
    };
    const auto [soundFirst, soundLast] = span(sound);
    if (!soundAfter(100, from))
        return QStringLiteral("nothing was heard");
    // Recorded until a tenth of a second after the sound's start.
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(patienceMs);
    std::vector<qint16> out;
    // Copies the recording anew each round until it reaches 4800 samples past the sound's length,
    // counted from the first loud one. A second playing that starts within that margin then moves
    // the last loud sample and shows in the comparison below.
    while ((out = samples(from, Clock::now())).size()
        <= size_t(span(out).first + sound.size() + PulseServer::rate / 10)) {
        if (Clock::now() > until)
            return QStringLiteral("the sink stopped giving out sound");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        usleep(2000);
    }
    const auto [outFirst, outLast] = span(out);
    qInfo("%lld samples from the first above silence to the last, %lld in the sound",
        qlonglong(outLast - outFirst + 1), qlonglong(soundLast - soundFirst + 1));
    // Equal distances mean that no samples were dropped, inserted or played again between the two
    // ends.
    if (outLast - outFirst != soundLast - soundFirst)
        return QStringLiteral("%1 samples from the first above silence to the last, for %2")
            .arg(outLast - outFirst + 1)
            .arg(soundLast - soundFirst + 1);
    // Sample by sample, from the first above silence on.
    int worst = 0;
    // Lines up the first loud samples of both. The wait above made out long enough for every index
    // used here.
    for (qsizetype i = soundFirst; i < sound.size(); ++i)
        worst = std::max(worst, std::abs(out[size_t(outFirst + i - soundFirst)] - sound[i]));
    if (worst > 64)
        return QStringLiteral("a sample %1 away from the sound's").arg(worst);
    return QString();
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
    // The server has to be up before parec can connect to its monitor. PULSE_SERVER is set only
    // when both run, so a failure leaves the environment as it was.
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
    // Indexed by Mode, so the order must be that of the enumerators.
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
    // Each mapping of a file is listed with its path, so a substring search finds the library. A
    // list that cannot be opened counts as not loaded.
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
