// SPDX-License-Identifier: MIT
// End-to-end tests of the touch click: the real program taps on its board,
// heard (or not) through a private PulseAudio's null sink; and sound servers
// that fail it, which must cost the click and nothing else. With a real
// feedback daemon (feedbackd) on the run's session bus: each tap goes to
// it, and the profile it applies to the game decides whether the click is
// heard; a daemon that stalls or goes away costs no move and no click.
#include "feedbackdaemon.h"
#include "harness.h"
#include "soundserver.h"

#include <QFile>
#include <QTest>

#include <memory>
#include <optional>

using e2e::Program;
using testing::Clock;
using testing::FakeSoundServer;
using testing::FeedbackDaemon;
using testing::PulseServer;
using testing::SessionBus;
using testing::SessionSettings;
using testing::SinkRecording;

namespace {

long long msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// Spread over the board, away from its edges.
const QList<QPoint> tapPoints { { 40, 40 }, { 200, 40 }, { 120, 120 }, { 40, 200 }, { 200, 200 },
    { 120, 40 } };

// The middles of the board's edges: taps that move up, down, left, right.
const QList<QPoint> movingTaps { { 120, 10 }, { 120, 250 }, { 10, 129 }, { 230, 129 } };

// The session bus of the run (the harness's), where the daemon runs.
QString sessionBus()
{
    return qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
}

QList<qint16> clickSamples()
{
    QFile file(QStringLiteral(MORVANE_SOURCE_DIR "/sound/sounds/click.wav"));
    testing::Wave click;
    if (file.open(QIODevice::ReadOnly))
        testing::parseWave(file.readAll(), &click);
    return click.samples;
}

const QString gameId = QStringLiteral("morvane");

// A sound server, its sink recorded, and a feedback daemon on the run's
// bus, with the settings that they and the game share.
struct FeedbackSession
{
    SessionSettings settings;
    PulseServer server;
    SinkRecording recording { server };
    std::unique_ptr<FeedbackDaemon> daemon;

    // The game's environment, and the daemon's.
    QStringList environment() const
    {
        return settings.environment() + QStringList { "PULSE_SERVER=" + server.address() };
    }
    bool start(QString* error)
    {
        if (!server.start(error) || !recording.start(error))
            return false;
        daemon = std::make_unique<FeedbackDaemon>(sessionBus(), environment());
        return daemon->start(error);
    }
};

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

    // Each tap heard as the click alone, once: the sink gives out the
    // click's samples as they stand, which a second sound beside it would
    // change.
    bool eachHeardOnce(const SinkRecording& recording, const QList<QPoint>& points, QString* why)
    {
        const QList<qint16> click = clickSamples();
        for (int i = 0; i < points.size(); ++i) {
            const Clock::time_point at = Clock::now();
            program.tapBoard(points[i]);
            const QString difference = recording.differenceFrom(click, at);
            if (!difference.isEmpty()) {
                *why = QStringLiteral("tap %1: %2").arg(i + 1).arg(difference);
                return false;
            }
        }
        return true;
    }

    // Taps at the edges' middles until one moves a tile.
    bool tapsMoveTiles()
    {
        for (const QPoint& p : movingTaps) {
            const QList<int> before = program.shownBoard();
            program.tapBoard(p);
            if (Program::waitFor([&] { return program.shownBoard() != before; }, 2000))
                return true;
        }
        return false;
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
    void cleanup() { program.stop(); }
    void everyTapIsHeard();
    void aServerThatComesLaterIsUsed();
    void serversThatFailCostTheClickOnly_data();
    void serversThatFailCostTheClickOnly();
    void everyTapGoesToTheDaemon();
    void quietAndSilentGiveNoSound_data();
    void quietAndSilentGiveNoSound();
    void daemonsThatFailCostNoMoveAndNoClick_data();
    void daemonsThatFailCostNoMoveAndNoClick();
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
    program.stop();
    // The feedback daemon is installed here, and can be started on demand:
    // the game started none.
    QVERIFY(!SessionBus::hasOwner(sessionBus(), FeedbackDaemon::name));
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
    program.stop();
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
        QVERIFY(program.start({ "PULSE_SERVER=" + fake->address() }, Program::Ending::OwnExit));
    } else {
        real = std::make_unique<PulseServer>();
        QVERIFY2(real->start(&error), qPrintable(error));
        SinkRecording recording(*real);
        QVERIFY2(recording.start(&error), qPrintable(error));
        QVERIFY(program.start({ "PULSE_SERVER=" + real->address() }, Program::Ending::OwnExit));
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

// The daemon's full profile: each tap goes to the daemon and is heard once,
// as our click (Debian's sound theme has no sound of its own for a press);
// with "Touch Sounds" off, a tap gives neither.
void TestSound::everyTapGoesToTheDaemon()
{
    FeedbackSession session;
    QString error;
    QVERIFY2(session.start(&error), qPrintable(error));
    QVERIFY(program.start(session.environment()));
    const PulseServer& server = session.server;
    const SinkRecording& recording = session.recording;
    const FeedbackDaemon& daemon = *session.daemon;

    QVERIFY2(clickConnected(server), "the click is not on the sound server");
    QString why;
    QVERIFY2(eachHeardOnce(recording, tapPoints, &why), qPrintable(why));
    QVERIFY(Program::waitFor([&] { return daemon.presses(gameId) == tapPoints.size(); }));
    QCOMPARE(daemon.applicationProfile(gameId), QStringLiteral("full"));
    QVERIFY2(daemon.log().contains(QStringLiteral("Failed to find sound 'button-pressed'")),
        "the daemon's sound theme has a sound for a press here");

    // Off with the menu, whose two presses go to the daemon (the sound is
    // switched off after them); the taps after it do not, nor do the two
    // presses that switch it on again; the taps after those do.
    QVERIFY(program.choose(Program::TouchSounds));
    QVERIFY(Program::waitFor([&] { return !program.popupShown(); }));
    tap(tapPoints.mid(0, 3));
    QVERIFY(program.choose(Program::TouchSounds));
    QVERIFY(Program::waitFor([&] { return !program.popupShown(); }));
    const int before = tapPoints.size() + 2;
    QVERIFY2(eachHeardOnce(recording, tapPoints.mid(0, 2), &why), qPrintable(why));
    QVERIFY(Program::waitFor([&] { return daemon.presses(gameId) >= before + 2; }));
    QCOMPARE(daemon.presses(gameId), before + 2);
    program.stop();
}

void TestSound::quietAndSilentGiveNoSound_data()
{
    QTest::addColumn<QString>("everyProgram"); // the daemon's profile
    QTest::addColumn<QString>("thisProgram"); // the game's own, in the settings
    QTest::newRow("quiet") << "quiet"
                           << "full";
    QTest::newRow("silent") << "silent"
                            << "full";
    QTest::newRow("silent for the game") << "full"
                                         << "silent";
}

// The daemon takes every tap and the sink stays silent: the click never
// goes to the sound server, so nothing of the game's can come out later.
// Back to full, the taps are heard.
void TestSound::quietAndSilentGiveNoSound()
{
    QFETCH(QString, everyProgram);
    QFETCH(QString, thisProgram);
    FeedbackSession session;
    const SessionSettings& settings = session.settings;
    QVERIFY(settings.set(QStringLiteral("org.sigxcpu.feedbackd.application:"
                                        "/org/sigxcpu/feedbackd/application/morvane/"),
        QStringLiteral("profile"), thisProgram));
    QString error;
    QVERIFY2(session.start(&error), qPrintable(error));
    FeedbackDaemon& daemon = *session.daemon;
    QVERIFY(daemon.setProfile(everyProgram));
    QVERIFY(program.start(session.environment()));
    const PulseServer& server = session.server;
    const SinkRecording& recording = session.recording;

    const Clock::time_point from = Clock::now();
    const QPoint centre = program.boardRect().center();
    Program::pointAt(centre);
    Program::pointAt(centre + QPoint(5, 5));
    tap(tapPoints);
    QVERIFY(Program::waitFor([&] { return daemon.presses(gameId) == tapPoints.size(); }));
    QCOMPARE(daemon.applicationProfile(gameId), thisProgram);
    QCOMPARE(recording.peak(from, Clock::now()), 0);
    QVERIFY(server.samples().isEmpty());
    QVERIFY(server.clients(QStringLiteral("Morvane")).isEmpty());

    // The phone set back to full, while the game runs.
    if (thisProgram != QLatin1String("full"))
        QVERIFY(settings.set(QStringLiteral("org.sigxcpu.feedbackd.application:"
                                            "/org/sigxcpu/feedbackd/application/morvane/"),
            QStringLiteral("profile"), QStringLiteral("full")));
    QVERIFY(daemon.setProfile(QStringLiteral("full")));
    // The first tap may find the click still connecting, and the click of a
    // tap whose connection came up too late for it is dropped, not played
    // late: taps until one is heard. Its click is out of the sink before the
    // taps that are counted (the server holds it before the sink gives it
    // out, and under the emulator the next tap may come while it does).
    QVERIFY2(Program::waitFor([&] {
        const Clock::time_point at = Clock::now();
        program.tapBoard(tapPoints[2]);
        return Program::waitFor(
            [&] { return !recording.sounds(100, at, Clock::now()).isEmpty(); }, 1500);
    }),
        "no tap was heard once the phone was set back to full");
    QVERIFY(!server.samples().isEmpty());
    QTest::qWait(60);
    QString why;
    QVERIFY2(eachHeardOnce(recording, tapPoints, &why), qPrintable(why));
    program.stop();
}

void TestSound::daemonsThatFailCostNoMoveAndNoClick_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("stalled before the game starts") << "stalled";
    QTest::newRow("stalls while the game runs") << "stalls";
    QTest::newRow("killed while the game runs") << "killed";
}

// The daemon's full profile, then a daemon that answers nothing or is gone:
// taps and keys still move tiles, each tap is still heard (the profile last
// known stays: here the click), Exit ends the game at once.
void TestSound::daemonsThatFailCostNoMoveAndNoClick()
{
    QFETCH(QString, failure);
    FeedbackSession session;
    QString error;
    QVERIFY2(session.start(&error), qPrintable(error));
    FeedbackDaemon& daemon = *session.daemon;
    if (failure == QLatin1String("stalled"))
        daemon.freeze();
    QVERIFY(program.start(session.environment(), Program::Ending::OwnExit));
    const PulseServer& server = session.server;
    const SinkRecording& recording = session.recording;
    QVERIFY2(clickConnected(server), "the click is not on the sound server");
    QString why;
    QVERIFY2(eachHeardOnce(recording, tapPoints.mid(0, 2), &why), qPrintable(why));
    if (failure == QLatin1String("stalls"))
        daemon.freeze();
    else if (failure == QLatin1String("killed"))
        daemon.kill();
    QVERIFY2(eachHeardOnce(recording, tapPoints, &why), qPrintable(why));
    QVERIFY2(tapsMoveTiles(), "no tap moves a tile");
    playsOnAndExits();
}

MORVANE_E2E_MAIN(TestSound)
#include "tst_sound.moc"
