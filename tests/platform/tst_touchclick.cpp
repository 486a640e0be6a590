// SPDX-License-Identifier: MIT
// The touch click: our own short, soft sound, as made by its script, put on
// a real sound server and heard from its sink at each play; and servers that
// are missing, come late, fail or go away.
#include "childprocess.h"
#include "soundserver.h"
#include "touchclick.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstdlib>

namespace {

QByteArray resourceBytes()
{
    return TouchClick::waveFile();
}

struct Wave
{
    quint16 format = 0;
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    QList<qint16> samples;
};

// A canonical PCM file: RIFF, "fmt " of 16 bytes, then "data".
bool parseWave(const QByteArray& b, Wave* w)
{
    if (b.size() < 44 || !b.startsWith("RIFF") || b.mid(8, 8) != "WAVEfmt ")
        return false;
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    if (qFromLittleEndian<quint32>(p + 4) != quint32(b.size() - 8)
        || qFromLittleEndian<quint32>(p + 16) != 16 || b.mid(36, 4) != "data")
        return false;
    w->format = qFromLittleEndian<quint16>(p + 20);
    w->channels = qFromLittleEndian<quint16>(p + 22);
    w->rate = qFromLittleEndian<quint32>(p + 24);
    w->bits = qFromLittleEndian<quint16>(p + 34);
    const quint32 size = qFromLittleEndian<quint32>(p + 40);
    if (size != quint32(b.size() - 44) || size % 2 != 0)
        return false;
    for (quint32 i = 0; i < size; i += 2)
        w->samples.append(qFromLittleEndian<qint16>(p + 44 + i));
    return true;
}

using testing::Clock;
using testing::FakeSoundServer;
using testing::PulseServer;
using testing::SinkRecording;

// Louder than this is the click; the null sink is otherwise silent.
constexpr int heard = 1000;

// The click's connection goes through the server named here, as a player's
// session names its own.
void useServer(const QString& address)
{
    qputenv("PULSE_SERVER", address.toLocal8Bit());
}

// Plays the click and says whether the sink gave it out within 300 ms.
bool playIsHeard(TouchClick& click, const SinkRecording& recording)
{
    const Clock::time_point press = Clock::now();
    click.play();
    QTest::qWait(400);
    const QList<SinkRecording::Sound> sounds
        = recording.sounds(heard, press, press + std::chrono::milliseconds(300));
    for (auto x : recording.sounds(heard, press, Clock::now()))
        qInfo() << "sound"
                << std::chrono::duration_cast<std::chrono::milliseconds>(x.at - press).count()
                << x.peak;
    return !sounds.isEmpty();
}

} // namespace

class TestTouchClick : public QObject
{
    Q_OBJECT

private slots:
    void aShortSoftClick();
    void madeByItsScript();
    void eachPlayIsHeard();
    void serversThatFailCostTheClickOnly_data();
    void serversThatFailCostTheClickOnly();
    void aServerThatComesLaterIsUsed();
    void aServerThatDiesIsLeft();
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
    PulseServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    SinkRecording recording(server);
    QVERIFY2(recording.start(&error), qPrintable(error));
    useServer(server.address());

    TouchClick click;
    QCOMPARE(click.state(), TouchClick::Idle);
    click.connectToServer();
    QCOMPARE(click.state(), TouchClick::Connecting);
    QTRY_COMPARE(click.state(), TouchClick::Ready);
    // Nothing sounds until a play.
    const Clock::time_point quiet = Clock::now();
    QTest::qWait(300);
    QCOMPARE(recording.peak(quiet, Clock::now()), 0);
    // Each play is heard, also one right after another.
    for (int i = 0; i < 5; ++i)
        QVERIFY2(playIsHeard(click, recording), qPrintable(QString::number(i)));
    const Clock::time_point twice = Clock::now();
    click.play();
    QTest::qWait(80);
    click.play();
    QTest::qWait(400);
    QCOMPARE(recording.sounds(heard, twice, Clock::now()).size(), 2);
    QCOMPARE(click.state(), TouchClick::Ready);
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
    // Each call returns having only started the work...
    click.connectToServer();
    click.play();
    click.play();
    // (a missing server may be known at once)
    QVERIFY(click.state() == TouchClick::Connecting || mode < 0);
    // ...which ends in a failure, within the time limit.
    QTRY_COMPARE_WITH_TIMEOUT(click.state(), TouchClick::Failed, TouchClick::timeoutMs + 2000);
    QCOMPARE(states.count(), mode < 0 ? states.count() : 2);
    // A press right after it does not try again at once; a later one does.
    states.clear();
    click.play();
    QCOMPARE(click.state(), TouchClick::Failed);
    QTest::qWait(1100);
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
    QTest::qWait(1100);
    // The press that finds the server gets its click, the next ones too.
    QVERIFY(playIsHeard(click, recording));
    QCOMPARE(click.state(), TouchClick::Ready);
    QVERIFY(playIsHeard(click, recording));
}

void TestTouchClick::aServerThatDiesIsLeft()
{
    auto server = std::make_unique<PulseServer>();
    QString error;
    QVERIFY2(server->start(&error), qPrintable(error));
    useServer(server->address());
    TouchClick click;
    click.connectToServer();
    QTRY_COMPARE(click.state(), TouchClick::Ready);
    server->kill();
    QTRY_COMPARE(click.state(), TouchClick::Failed);
    click.play();
    // A new server in its place is found by a later press.
    PulseServer next;
    QVERIFY2(next.start(&error), qPrintable(error));
    SinkRecording recording(next);
    QVERIFY2(recording.start(&error), qPrintable(error));
    useServer(next.address());
    QTest::qWait(1100);
    QVERIFY(playIsHeard(click, recording));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestTouchClick test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_touchclick.moc"
