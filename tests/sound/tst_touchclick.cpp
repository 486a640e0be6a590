// SPDX-License-Identifier: MIT
// The touch click: our own short, soft sound, as made by its script, put on
// a real sound server and heard from its sink at each play, as the file has
// it; and servers that are missing, come late, fail, stall or go away.
#include "childprocess.h"
#include "soundserver.h"
#include "touchclick.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

QByteArray resourceBytes()
{
    return TouchClick::waveFile();
}

using testing::Clock;
using testing::FakeSoundServer;
using testing::parseWave;
using testing::PulseServer;
using testing::RecordedServer;
using testing::SinkRecording;
using testing::Wave;

// Louder than this is the click; the null sink is otherwise silent.
constexpr int heard = 1000;

// The click's connection goes through the server named here, as a player's
// session names its own.
void useServer(const QString& address)
{
    qputenv("PULSE_SERVER", address.toLocal8Bit());
}

// The click's connections on the server: the name it gives the library.
QList<int> clickConnections(const PulseServer& server)
{
    return server.clients(QStringLiteral("Morvane"));
}

// A click connected to a private server whose sink is recorded.
struct ConnectedClick
{
    RecordedServer pulse;
    TouchClick click;

    bool start(QString* error)
    {
        if (!pulse.start(error))
            return false;
        click.connectToServer();
        if (QTest::qWaitFor([&] { return click.state() == TouchClick::Ready; }))
            return true;
        *error = QStringLiteral("the click did not connect");
        return false;
    }
};

// Whether the sink gives out a sound after from; returns once that sound
// is over, so that the next one is told apart from it.
bool heardAfter(const SinkRecording& recording, Clock::time_point from)
{
    const std::optional<SinkRecording::Sound> sound = recording.soundAfter(heard, from);
    if (!sound)
        return false;
    qInfo("heard %lld ms after the play, peak %d",
        qlonglong(std::chrono::duration_cast<std::chrono::milliseconds>(sound->at - from).count()),
        sound->peak);
    while (Clock::now() < sound->at + std::chrono::milliseconds(60))
        QTest::qWait(10);
    return true;
}

bool playIsHeard(TouchClick& click, const SinkRecording& recording)
{
    const Clock::time_point press = Clock::now();
    click.play();
    return heardAfter(recording, press);
}

// A press that finds a server to connect to: it connects, and is heard when
// the connection came within the time a press waits for it; the next press
// is heard in any case.
void pressFindsTheServer(TouchClick& click, const SinkRecording& recording)
{
    QElapsedTimer sincePress;
    qint64 readyAfter = -1;
    const QMetaObject::Connection watch
        = QObject::connect(&click, &TouchClick::stateChanged, [&](TouchClick::State state) {
              if (state == TouchClick::Ready)
                  readyAfter = sincePress.elapsed();
          });
    const Clock::time_point press = Clock::now();
    sincePress.start();
    click.play();
    QCOMPARE(click.state(), TouchClick::Connecting);
    QTRY_COMPARE_WITH_TIMEOUT(click.state(), TouchClick::Ready, TouchClick::timeoutMs);
    QObject::disconnect(watch);
    qInfo() << "connected" << readyAfter << "ms after the press";
    if (readyAfter < TouchClick::lateMs - 5)
        QVERIFY2(heardAfter(recording, press), "the press that connected was not heard");
    QVERIFY(playIsHeard(click, recording));
}

} // namespace

class TestTouchClick : public QObject
{
    Q_OBJECT

private slots:
    void aShortSoftClick();
    void madeByItsScript();
    void eachPlayIsHeard();
    void theSinkGivesOutTheFile();
    void aPauseKeepsTheConnection();
    void serversThatFailCostTheClickOnly_data();
    void serversThatFailCostTheClickOnly();
    void aServerThatComesLaterIsUsed();
    void aServerThatGoesAwayIsLeft_data();
    void aServerThatGoesAwayIsLeft();
};

void TestTouchClick::aShortSoftClick()
{
    Wave w;
    QVERIFY(parseWave(resourceBytes(), &w));
    QCOMPARE(w.format, quint16(1)); // PCM
    QCOMPARE(w.channels, quint16(1));
    QCOMPARE(w.bits, quint16(16));
    // A few milliseconds.
    const double ms = 1000.0 * w.samples.size() / w.rate;
    QVERIFY2(ms >= 2 && ms <= 15, qPrintable(QString::number(ms)));
    // Soft: well below full scale; and it starts and ends in silence, so
    // that it does not crackle.
    int peak = 0;
    for (qint16 s : w.samples)
        peak = qMax(peak, std::abs(int(s)));
    QVERIFY2(peak > 1000 && peak <= 32767 / 2, qPrintable(QString::number(peak)));
    QCOMPARE(w.samples.first(), qint16(0));
    QCOMPARE(w.samples.last(), qint16(0));
}

void TestTouchClick::madeByItsScript()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath("click.wav");
    ChildOptions options;
    options.timeoutMs = 30000;
    const ChildResult script
        = runChild(ProgramKind::System, QStringLiteral(MAKE_CLICK), { out }, options);
    QVERIFY2(script.succeeded(), qPrintable(script.error + QString::fromLocal8Bit(script.err)));
    QFile made(out);
    QVERIFY(made.open(QIODevice::ReadOnly));
    QCOMPARE(made.readAll(), resourceBytes());
}

void TestTouchClick::eachPlayIsHeard()
{
    RecordedServer pulse;
    QString error;
    QVERIFY2(pulse.start(&error), qPrintable(error));

    TouchClick click;
    QCOMPARE(click.state(), TouchClick::Idle);
    click.connectToServer();
    QCOMPARE(click.state(), TouchClick::Connecting);
    QTRY_COMPARE(click.state(), TouchClick::Ready);
    // Nothing sounds until a play.
    const Clock::time_point quiet = Clock::now();
    QTest::qWait(300);
    QCOMPARE(pulse.recording.peak(quiet, Clock::now()), 0);
    // Each play is heard, also one right after the sound of another.
    for (int i = 0; i < 7; ++i)
        QVERIFY2(playIsHeard(click, pulse.recording), qPrintable(QString::number(i)));
    QCOMPARE(click.state(), TouchClick::Ready);
}

// The sink plays at the file's rate, so what comes out of it is the file's
// samples as they stand: a click read at another rate would come out at
// another pitch and length.
void TestTouchClick::theSinkGivesOutTheFile()
{
    Wave file;
    QVERIFY(parseWave(resourceBytes(), &file));
    QCOMPARE(file.rate, quint32(PulseServer::rate));
    ConnectedClick connected;
    QString error;
    QVERIFY2(connected.start(&error), qPrintable(error));
    TouchClick& click = connected.click;
    const RecordedServer& pulse = connected.pulse;

    const Clock::time_point press = Clock::now();
    click.play();
    const QString difference = pulse.recording.differenceFrom(file.samples, press);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Answered plays leave the connection as it is, however long the pause
// after them: a play counted as unanswered would have it given up after the
// time limit and made again.
void TestTouchClick::aPauseKeepsTheConnection()
{
    ConnectedClick connected;
    QString error;
    QVERIFY2(connected.start(&error), qPrintable(error));
    TouchClick& click = connected.click;
    const RecordedServer& pulse = connected.pulse;
    const QList<int> connection = clickConnections(pulse.server);
    QCOMPARE(connection.size(), 1);

    QSignalSpy states(&click, &TouchClick::stateChanged);
    QVERIFY(playIsHeard(click, pulse.recording));
    QVERIFY(playIsHeard(click, pulse.recording));
    // Past the time limit, counted from the plays' answers (which came
    // before their sound did).
    QTest::qWait(TouchClick::timeoutMs + 2000);
    QCOMPARE(states.count(), 0);
    QCOMPARE(clickConnections(pulse.server), connection);
    QVERIFY(playIsHeard(click, pulse.recording));
    QCOMPARE(clickConnections(pulse.server), connection);
    QCOMPARE(states.count(), 0);
}

void TestTouchClick::serversThatFailCostTheClickOnly_data()
{
    QTest::addColumn<int>("mode"); // -1: no server at all
    QTest::newRow("none") << -1;
    QTest::newRow("accepts and never answers") << int(FakeSoundServer::Silent);
    QTest::newRow("closes at once") << int(FakeSoundServer::Closing);
    QTest::newRow("answers the handshake, then stalls") << int(FakeSoundServer::Stalling);
}

void TestTouchClick::serversThatFailCostTheClickOnly()
{
    QFETCH(int, mode);
    std::unique_ptr<FakeSoundServer> fake;
    if (mode < 0) {
        useServer(QStringLiteral("unix:/nonexistent/pulse/native"));
    } else {
        fake = std::make_unique<FakeSoundServer>(FakeSoundServer::Mode(mode));
        QString error;
        QVERIFY2(fake->start(&error), qPrintable(error));
        useServer(fake->address());
    }
    TouchClick click;
    QSignalSpy states(&click, &TouchClick::stateChanged);
    QElapsedTimer sinceFailed;
    connect(&click, &TouchClick::stateChanged, this, [&](TouchClick::State state) {
        if (state == TouchClick::Failed)
            sinceFailed.start();
    });
    // Each call returns having only started the work...
    click.connectToServer();
    click.play();
    click.play();
    // (a missing server may be known at once)
    QVERIFY(click.state() == TouchClick::Connecting || mode < 0);
    // ...which ends in a failure, within the time limit.
    QTRY_COMPARE_WITH_TIMEOUT(click.state(), TouchClick::Failed, TouchClick::timeoutMs + 2000);
    QCOMPARE(states.count(), mode < 0 ? states.count() : 2);
    // A press right after it does not try again at once; one after the
    // retry time does. (The failure began that time before it was seen.)
    states.clear();
    click.play();
    if (sinceFailed.elapsed() + 10 < TouchClick::retryMs)
        QCOMPARE(click.state(), TouchClick::Failed);
    QTest::qWait(TouchClick::retryMs);
    states.clear();
    click.play();
    QTRY_COMPARE(states.count(), 2);
    QCOMPARE(states.first().first().value<TouchClick::State>(), TouchClick::Connecting);
    QTRY_COMPARE_WITH_TIMEOUT(click.state(), TouchClick::Failed, TouchClick::timeoutMs + 2000);
}

void TestTouchClick::aServerThatComesLaterIsUsed()
{
    PulseServer server;
    useServer(server.address());
    TouchClick click;
    click.connectToServer();
    QTRY_COMPARE(click.state(), TouchClick::Failed);
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    SinkRecording recording(server);
    QVERIFY2(recording.start(&error), qPrintable(error));
    QTest::qWait(TouchClick::retryMs);
    // The press that finds the server connects, the next ones are heard.
    pressFindsTheServer(click, recording);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(playIsHeard(click, recording));
}

void TestTouchClick::aServerThatGoesAwayIsLeft_data()
{
    QTest::addColumn<bool>("killed"); // false: stopped, no longer answering
    QTest::newRow("killed") << true;
    QTest::newRow("stops answering") << false;
}

void TestTouchClick::aServerThatGoesAwayIsLeft()
{
    QFETCH(bool, killed);
    auto server = std::make_unique<PulseServer>();
    QString error;
    QVERIFY2(server->start(&error), qPrintable(error));
    useServer(server->address());
    TouchClick click;
    click.connectToServer();
    QTRY_COMPARE(click.state(), TouchClick::Ready);
    if (killed) {
        server->kill();
        QTRY_COMPARE(click.state(), TouchClick::Failed);
        click.play();
        // A new server in its place is found by a later press.
        server = std::make_unique<PulseServer>();
        QVERIFY2(server->start(&error), qPrintable(error));
        useServer(server->address());
    } else {
        // A play that is not answered within the time limit gives it up.
        server->freeze();
        click.play();
        QTRY_COMPARE_WITH_TIMEOUT(click.state(), TouchClick::Failed, TouchClick::timeoutMs + 2000);
        // Once it answers again, a later press finds it.
        server->thaw();
    }
    SinkRecording recording(*server);
    QVERIFY2(recording.start(&error), qPrintable(error));
    QTest::qWait(TouchClick::retryMs);
    pressFindsTheServer(click, recording);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestTouchClick test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_touchclick.moc"
