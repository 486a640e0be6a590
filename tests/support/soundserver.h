// SPDX-License-Identifier: MIT
// Sound servers for the tests and benchmarks of the touch click.
//
// PulseServer is a real, private PulseAudio: a null sink whose monitor is
// recorded (SinkRecording), and the native protocol on a UNIX socket in a
// temporary directory, which a client finds through PULSE_SERVER.
// FakeSoundServer listens on such a socket and misbehaves as a hung or
// broken server does (fakepulse.cpp). Wave reads and writes the sounds
// that are played.
#ifndef MORVANE_TESTS_SUPPORT_SOUNDSERVER_H
#define MORVANE_TESTS_SUPPORT_SOUNDSERVER_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace testing {

using Clock = std::chrono::steady_clock;

// A canonical PCM file: RIFF, a "fmt " chunk of 16 bytes, then "data".
struct Wave
{
    quint16 format = 0;
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    QList<qint16> samples;
};
// False when the bytes are not such a file of 16-bit samples, or any of its
// sizes is wrong.
bool parseWave(const QByteArray& bytes, Wave* wave);
// One channel of 16-bit samples at rate, as such a file.
QByteArray waveFile(const QList<qint16>& samples, quint32 rate);
// A tone of hz, ms long, its level rising and falling (no crackle), at the
// sink's rate.
QList<qint16> tone(int hz, int ms, int amplitude);

class PulseServer
{
public:
    // The sink's format.
    static constexpr int rate = 48000;

    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Where the server listens (and PULSE_SERVER's value for it); chosen
    // before the start, so that a client can be pointed at a server that
    // is not there yet.
    QString socketPath() const;
    QString address() const { return QStringLiteral("unix:") + socketPath(); }
    // Starts the server and returns once it answers; false with the reason
    // in error if it does not.
    bool start(QString* error);
    bool running() const { return pid > 0; }
    // Ends it at once, as a crash would: no goodbye to its clients.
    void kill();
    // Stops it where it stands, as a hung server is, and lets it go on.
    void freeze();
    void thaw();

    // What the server holds, as pactl lists it: the index of each client
    // connected under an application name (each connection has an index of
    // its own), and the names of the samples in its cache.
    QList<int> clients(const QString& applicationName) const;
    QStringList samples() const;

private:
    QTemporaryDir dir;
    pid_t pid = 0;
};

// The null sink's monitor, recorded by parec from start() to stop(). A thread
// of its own reads the samples as they come and notes when each block came,
// so that a sound can be placed in time against what the test did.
class SinkRecording
{
public:
    explicit SinkRecording(const PulseServer& server);
    ~SinkRecording();
    SinkRecording(const SinkRecording&) = delete;
    SinkRecording& operator=(const SinkRecording&) = delete;

    // Returns once samples come in.
    bool start(QString* error);
    void stop();

    // A stretch of sound above threshold: when its first loud sample came
    // out of the sink, and its peak.
    struct Sound
    {
        Clock::time_point at;
        int peak = 0;
    };
    // The sounds recorded between from and to (stretches less than 50 ms
    // apart count as one).
    QList<Sound> sounds(int threshold, Clock::time_point from, Clock::time_point to) const;
    // The first sound that comes out after from, waited for while this
    // thread's event loop runs, for up to patienceMs (a loaded machine can
    // be slow to give it out; ten times as long for a program under the
    // emulator, childprocess.h); nullopt when none came.
    static constexpr int patienceMs = 5000;
    std::optional<Sound> soundAfter(int threshold, Clock::time_point from) const;
    // The highest sample level between from and to: the noise, in a quiet
    // stretch.
    int peak(Clock::time_point from, Clock::time_point to) const;
    // The samples recorded between from and to, as the sink gave them out
    // (at PulseServer::rate).
    std::vector<qint16> samples(Clock::time_point from, Clock::time_point to) const;
    // Whether what came out after from is sound, once, as it stands (at the
    // sink's rate): waits for it and a tenth of a second after it, while
    // this thread's event loop runs. Empty when it is; otherwise how it is
    // not.
    QString differenceFrom(const QList<qint16>& sound, Clock::time_point from) const;

private:
    void read(int fd);
    struct Block
    {
        Clock::time_point end; // when its last sample came in
        std::vector<qint16> samples;
    };
    template <typename F> void forEach(Clock::time_point from, Clock::time_point to, F f) const;

    QString address;
    pid_t pid = 0;
    std::thread reader;
    mutable std::mutex lock;
    std::vector<Block> blocks;
    std::atomic<bool> flowing { false };
};

// A real server with its sink recorded, named by PULSE_SERVER for the
// connections that this process makes from then on.
struct RecordedServer
{
    PulseServer server;
    SinkRecording recording { server };
    // False, with the reason in error, when either does not start.
    bool start(QString* error);
};

// A server that takes connections on a socket and then fails its clients.
class FakeSoundServer
{
public:
    enum Mode {
        Silent, // accepts and never answers
        Closing, // closes each connection at once
        Stalling, // answers the client's handshake, then goes quiet
    };

    explicit FakeSoundServer(Mode mode);
    ~FakeSoundServer();
    FakeSoundServer(const FakeSoundServer&) = delete;
    FakeSoundServer& operator=(const FakeSoundServer&) = delete;

    bool start(QString* error);
    QString address() const { return QStringLiteral("unix:") + socketPath(); }
    QString socketPath() const;

private:
    Mode mode;
    QTemporaryDir dir;
    pid_t pid = 0;
};

// Whether a library whose file name holds name ("libpulse") is mapped into
// this process: the click loads the client library only once it connects.
bool libraryLoaded(const char* name);

} // namespace testing

#endif
