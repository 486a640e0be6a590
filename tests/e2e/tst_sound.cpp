// SPDX-License-Identifier: MIT
// End-to-end tests of the touch click: the real program taps on its board,
// heard (or not) through a private PulseAudio's null sink; and sound servers
// that fail it, which must cost the click and nothing else.
#include "harness.h"
#include "soundserver.h"

#include <QTest>

#include <memory>
#include <optional>

using e2e::Program;
using testing::Clock;
using testing::FakeSoundServer;
using testing::PulseServer;
using testing::SinkRecording;

namespace {

long long msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// Spread over the board, away from its edges.
const QList<QPoint> tapPoints { { 40, 40 }, { 200, 40 }, { 120, 120 }, { 40, 200 }, { 200, 200 },
    { 120, 40 } };

} // namespace

class TestSound : public QObject
{
    Q_OBJECT

    Program program;

    // Taps the board at each point in turn, half a second apart, and
    // returns when each tap began.
    QList<Clock::time_point> tap(const QList<QPoint>& points)
    {
        QList<Clock::time_point> at;
        for (const QPoint& p : points) {
            at.append(Clock::now());
            program.tapBoard(p);
            QTest::qWait(500);
        }
        return at;
    }

    // Brings the pointer over the board, which has the click connect, and
    // waits until the server holds the click (a private server holds no
    // other sample): the click is connected.
    bool clickConnected(const PulseServer& server)
    {
        const QPoint centre = program.boardRect().center();
        // Twice, so that one of them moves the pointer.
        Program::pointAt(centre);
        Program::pointAt(centre + QPoint(5, 5));
        return Program::waitFor([&] { return !server.samples().isEmpty(); });
    }

    // Taps the board at each point in turn, each once the sound of the one
    // before is over, and says whether each was heard (a loaded machine may
    // be slow to give it out); each tap's delay and peak is logged.
    bool eachHeard(
        const SinkRecording& recording, int threshold, const QList<QPoint>& points, QString* missed)
    {
        for (int i = 0; i < points.size(); ++i) {
            const Clock::time_point at = Clock::now();
            program.tapBoard(points[i]);
            const std::optional<SinkRecording::Sound> sound = recording.soundAfter(threshold, at);
            if (!sound) {
                *missed = QStringLiteral("tap %1 was not heard").arg(i + 1);
                return false;
            }
            qInfo("tap %d: heard %lld ms after it, peak %d", i + 1, msBetween(at, sound->at),
                sound->peak);
            QTest::qWait(60);
        }
        return true;
    }

    // After taps on a server that fails the click, the game plays on:
    // arrow keys move tiles, the menu opens, "Exit" ends it at once and
    // cleanly.
    void playsOnAndExits()
    {
        QVERIFY2(program.moveATile(), "the arrow keys move no tile");
        const auto menu = program.openMainMenu();
        QVERIFY2(menu.has_value(), "the menu does not open");
        program.keyToFocus({ "Escape" });
        QVERIFY(Program::waitFor([&] { return !program.popupShown(); }));
        tap({ tapPoints[0] });
        QVERIFY(program.choose(Program::Exit));
        // Ending waits for nothing of the sound server's.
        int code = -1;
        QVERIFY2(program.waitForExit(1000, &code), "still running a second after Exit");
        QCOMPARE(code, 0);
        QCOMPARE(program.errors(), QByteArray());
        QCOMPARE(program.output(), QByteArray());
    }

private slots:
    void cleanup() { program.kill(); }
    void everyTapIsHeard();
    void aServerThatComesLaterIsUsed();
    void serversThatFailCostTheClickOnly_data();
    void serversThatFailCostTheClickOnly();
};

void TestSound::everyTapIsHeard()
{
    PulseServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    SinkRecording recording(server);
    QVERIFY2(recording.start(&error), qPrintable(error));
    QVERIFY(program.start({ "PULSE_SERVER=" + server.address() }));

    // The noise: the sink while nothing is pressed.
    const Clock::time_point quiet = Clock::now();
    QTest::qWait(500);
    const int noise = recording.peak(quiet, Clock::now());
    const int threshold = noise + 1000;
    qInfo("noise: peak %d", noise);

    QVERIFY2(clickConnected(server), "the click is not on the sound server");
    QString missed;
    QVERIFY2(eachHeard(recording, threshold, tapPoints, &missed), qPrintable(missed));

    // "Touch Sounds" off: the menu's own presses still click, the taps after
    // it do not.
    Clock::time_point at = Clock::now();
    const std::optional<Program::Menu> menu = program.openMainMenu();
    QVERIFY2(menu.has_value(), "the menu does not open");
    QVERIFY2(recording.soundAfter(threshold, at), "the press that opened the menu was not heard");
    QTest::qWait(60);
    at = Clock::now();
    program.click(menu->items.value(Program::TouchSounds));
    const std::optional<SinkRecording::Sound> last = recording.soundAfter(threshold, at);
    QVERIFY2(last, "the press on the menu entry was not heard");
    QTest::qWait(60);
    const Clock::time_point off = last->at + std::chrono::milliseconds(60);
    tap(tapPoints);

    // And on again: its taps are heard, and they are all that came out since
    // the sound was switched off (the taps before would have come out first).
    QVERIFY(program.choose(Program::TouchSounds));
    QVERIFY(Program::waitFor([&] { return !program.popupShown(); }));
    QVERIFY2(eachHeard(recording, threshold, tapPoints.mid(0, 2), &missed), qPrintable(missed));
    const QList<SinkRecording::Sound> heard = recording.sounds(threshold, off, Clock::now());
    QVERIFY2(heard.size() == 2,
        qPrintable(
            QStringLiteral("%1 sounds since the sound was switched off, for 2 taps with it on")
                .arg(heard.size())));
    QCOMPARE(program.exitCleanly(), QString());
}

void TestSound::aServerThatComesLaterIsUsed()
{
    // The game starts while its session's server is not there yet.
    PulseServer server;
    QVERIFY(program.start({ "PULSE_SERVER=" + server.address() }));
    tap(tapPoints.mid(0, 2));
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    SinkRecording recording(server);
    QVERIFY2(recording.start(&error), qPrintable(error));
    // A later tap tries again and finds it.
    bool found = false;
    for (int i = 0; i < 20 && !found; ++i) {
        program.tapBoard(tapPoints[2]);
        found = Program::waitFor([&] { return !server.samples().isEmpty(); }, 1500);
    }
    QVERIFY2(found, "no tap found the server that came later");
    QString missed;
    QVERIFY2(eachHeard(recording, 1000, tapPoints, &missed), qPrintable(missed));
    QCOMPARE(program.exitCleanly(), QString());
}

void TestSound::serversThatFailCostTheClickOnly_data()
{
    QTest::addColumn<int>("mode"); // -1: a real server, killed while the game runs
    QTest::newRow("accepts and never answers") << int(FakeSoundServer::Silent);
    QTest::newRow("closes each connection at once") << int(FakeSoundServer::Closing);
    QTest::newRow("answers the handshake, then stalls") << int(FakeSoundServer::Stalling);
    QTest::newRow("killed while the game runs") << -1;
}

void TestSound::serversThatFailCostTheClickOnly()
{
    QFETCH(int, mode);
    QString error;
    std::unique_ptr<FakeSoundServer> fake;
    std::unique_ptr<PulseServer> real;
    if (mode >= 0) {
        fake = std::make_unique<FakeSoundServer>(FakeSoundServer::Mode(mode));
        QVERIFY2(fake->start(&error), qPrintable(error));
        QVERIFY(program.start({ "PULSE_SERVER=" + fake->address() }));
    } else {
        real = std::make_unique<PulseServer>();
        QVERIFY2(real->start(&error), qPrintable(error));
        SinkRecording recording(*real);
        QVERIFY2(recording.start(&error), qPrintable(error));
        QVERIFY(program.start({ "PULSE_SERVER=" + real->address() }));
        // Connected and heard first, so the game is connected when the
        // server dies.
        QVERIFY2(clickConnected(*real), "the click is not on the sound server");
        QString missed;
        QVERIFY2(eachHeard(recording, 1000, tapPoints.mid(0, 1), &missed), qPrintable(missed));
        recording.stop();
        real->kill();
    }
    // Taps, some while the first connection is still being tried, some
    // after it has been given up.
    tap(tapPoints);
    playsOnAndExits();
}

MORVANE_E2E_MAIN(TestSound)
#include "tst_sound.moc"
