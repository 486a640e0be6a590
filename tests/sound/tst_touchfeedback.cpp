// SPDX-License-Identifier: MIT
// Touch feedback through a real feedback daemon (feedbackd) on a private
// session bus, with a private store of the desktop's settings: the daemon
// found as it comes and goes and never started by us; the profile it
// applies to the program, the quieter of its own and the program's, read as
// the daemon reads it; the program's id as the daemon and its settings name
// it; a daemon that stalls; and whether the daemon's sound theme has a sound
// for a press, as the daemon finds it, heard through a private PulseAudio.
#include "feedbackdaemon.h"
#include "soundserver.h"
#include "touchfeedback.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <memory>

using testing::Clock;
using testing::FeedbackDaemon;
using testing::RecordedServer;
using testing::SessionBus;
using testing::SessionSettings;

namespace {

// The bus and the settings of the whole run: GIO reads where its settings
// are once per process.
SessionBus* bus = nullptr;
SessionSettings* settings = nullptr;

const QString appSchema
    = QStringLiteral("org.sigxcpu.feedbackd.application:/org/sigxcpu/feedbackd/application/%1/");

bool setApplicationProfile(const QString& settingsName, const QString& profile)
{
    return settings->set(appSchema.arg(settingsName), QStringLiteral("profile"), profile);
}

// Files under the data directory's sounds/: "PATH=TEXT" for a text file,
// "PATH" alone for a sound (a tone).
void writeSounds(const QStringList& files)
{
    const QString root = settings->dataDirectory() + QStringLiteral("/sounds/");
    for (const QString& entry : files) {
        const int eq = entry.indexOf(QLatin1Char('='));
        const QString path = root + (eq < 0 ? entry : entry.left(eq));
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(eq < 0
                ? testing::waveFile(testing::tone(880, 80, 8000), testing::PulseServer::rate)
                : entry.mid(eq + 1).replace(QLatin1String("\\n"), QLatin1String("\n")).toUtf8());
    }
}

} // namespace

class TestTouchFeedback : public QObject
{
    Q_OBJECT

    std::unique_ptr<FeedbackDaemon> daemon;

    // A daemon of the case's own; extra holds more of its environment.
    bool startDaemon(const QStringList& extra = {})
    {
        daemon = std::make_unique<FeedbackDaemon>(bus->address(), settings->environment() + extra);
        QString error;
        if (!daemon->start(&error))
            qWarning("%s", qPrintable(error));
        return daemon->running();
    }

    // Presses until the daemon has taken count of them from the program
    // (id) and its answer to the last has reached the program; a press made
    // while it has not answered the last one asks nothing, and it logs each
    // before it answers, so no press goes beyond count. A case may then
    // stall it with no press awaiting its answer (the answer can come well
    // after the log under the emulator).
    static bool pressUntilTaken(TouchFeedback& feedback, const FeedbackDaemon& daemon, int count,
        const QString& id = QStringLiteral("morvane"))
    {
        return QTest::qWaitFor([&] {
            if (daemon.presses(id) >= count)
                return !feedback.pressUnanswered();
            feedback.press();
            return false;
        });
    }

private slots:
    void init();
    void cleanup();
    void followsTheDaemon();
    void neverStartsTheDaemon();
    void theQuieterProfileHolds_data();
    void theQuieterProfileHolds();
    void profileChangesAreFollowed();
    void theApplicationIdNamesItsSettings_data();
    void theApplicationIdNamesItsSettings();
    void aStalledDaemonKeepsTheProfile();
    void theDaemonsSoundForAPress_data();
    void theDaemonsSoundForAPress();
};

void TestTouchFeedback::init()
{
    settings->clear();
    QGuiApplication::setDesktopFileName(QStringLiteral("morvane"));
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
}

void TestTouchFeedback::cleanup()
{
    daemon.reset();
}

void TestTouchFeedback::followsTheDaemon()
{
    TouchFeedback feedback;
    QCOMPARE(feedback.state(), TouchFeedback::Idle);
    // None at first: the bus says so.
    feedback.lookUp();
    QCOMPARE(feedback.state(), TouchFeedback::LookingUp);
    QTRY_COMPARE(feedback.state(), TouchFeedback::Absent);
    // One comes: presses go to it, under the program's id.
    QVERIFY(startDaemon());
    QTRY_COMPARE(feedback.state(), TouchFeedback::Present);
    QVERIFY(pressUntilTaken(feedback, *daemon, 1));
    // It goes away, and another one comes.
    daemon->kill();
    QTRY_COMPARE(feedback.state(), TouchFeedback::Absent);
    QVERIFY(startDaemon());
    QTRY_COMPARE(feedback.state(), TouchFeedback::Present);
    QVERIFY(pressUntilTaken(feedback, *daemon, 1));
}

// The bus of a machine that has the daemon installed starts it for anyone
// who asks for its name; the program asks no such thing.
void TestTouchFeedback::neverStartsTheDaemon()
{
    const QDBusConnection ours = QDBusConnection::sessionBus();
    QVERIFY(ours.interface()->activatableServiceNames().value().contains(FeedbackDaemon::name));
    TouchFeedback feedback;
    feedback.lookUp();
    QTRY_COMPARE(feedback.state(), TouchFeedback::Absent);
    for (int i = 0; i < 3; ++i)
        feedback.press();
    // The bus takes a connection's messages in order: once it has answered
    // this one, it has seen everything sent before it.
    QVERIFY(!ours.interface()->isServiceRegistered(FeedbackDaemon::name).value());
    QVERIFY2(!bus->log().contains(QStringLiteral("Activating")), qPrintable(bus->log()));
    QCOMPARE(feedback.state(), TouchFeedback::Absent);
}

void TestTouchFeedback::theQuieterProfileHolds_data()
{
    QTest::addColumn<QString>("everyProgram"); // the daemon's profile
    QTest::addColumn<QString>("thisProgram"); // the program's own setting
    QTest::addColumn<TouchFeedback::Profile>("applied");
    QTest::newRow("full, full") << "full"
                                << "full" << TouchFeedback::Full;
    QTest::newRow("quiet for all") << "quiet"
                                   << "full" << TouchFeedback::Quiet;
    QTest::newRow("silent for all") << "silent"
                                    << "full" << TouchFeedback::Silent;
    QTest::newRow("quiet for this program") << "full"
                                            << "quiet" << TouchFeedback::Quiet;
    QTest::newRow("silent for this program") << "full"
                                             << "silent" << TouchFeedback::Silent;
    QTest::newRow("quiet for all, silent for this one") << "quiet"
                                                        << "silent" << TouchFeedback::Silent;
    QTest::newRow("silent for all, quiet for this one") << "silent"
                                                        << "quiet" << TouchFeedback::Silent;
}

void TestTouchFeedback::theQuieterProfileHolds()
{
    QFETCH(QString, everyProgram);
    QFETCH(QString, thisProgram);
    QFETCH(TouchFeedback::Profile, applied);
    QVERIFY(setApplicationProfile(QStringLiteral("morvane"), thisProgram));
    QVERIFY(startDaemon());
    QVERIFY(daemon->setProfile(everyProgram));
    TouchFeedback feedback;
    feedback.lookUp();
    QTRY_COMPARE(feedback.state(), TouchFeedback::Present);
    QTRY_COMPARE(feedback.profile(), applied);
    // The daemon read the same setting for the program.
    QVERIFY(pressUntilTaken(feedback, *daemon, 1));
    QCOMPARE(daemon->applicationProfile(QStringLiteral("morvane")), thisProgram);
}

void TestTouchFeedback::profileChangesAreFollowed()
{
    QVERIFY(startDaemon());
    TouchFeedback feedback;
    QSignalSpy changes(&feedback, &TouchFeedback::profileChanged);
    feedback.lookUp();
    QTRY_COMPARE(feedback.state(), TouchFeedback::Present);
    QTRY_VERIFY(!changes.isEmpty()); // the daemon's answer
    QCOMPARE(feedback.profile(), TouchFeedback::Full);
    // The daemon's profile, as the phone's settings change it.
    changes.clear();
    QVERIFY(daemon->setProfile(QStringLiteral("quiet")));
    QTRY_VERIFY(!changes.isEmpty());
    QCOMPARE(feedback.profile(), TouchFeedback::Quiet);
    QVERIFY(daemon->setProfile(QStringLiteral("full")));
    QTRY_COMPARE(feedback.profile(), TouchFeedback::Full);
    // The program's own, as the phone's settings for it change it.
    QVERIFY(setApplicationProfile(QStringLiteral("morvane"), QStringLiteral("silent")));
    QTRY_COMPARE(feedback.profile(), TouchFeedback::Silent);
}

void TestTouchFeedback::theApplicationIdNamesItsSettings_data()
{
    QTest::addColumn<QString>("desktopFileName");
    QTest::addColumn<QString>("id"); // what the daemon is told
    QTest::addColumn<QString>("settingsName"); // where its settings are
    QTest::newRow("the game's") << "morvane"
                                << "morvane"
                                << "morvane";
    QTest::newRow("with the entry's suffix") << "morvane.desktop"
                                             << "morvane"
                                             << "morvane";
    QTest::newRow("dots, capitals, an underscore") << "org.Example.Touch_Game2"
                                                   << "org.Example.Touch_Game2"
                                                   << "org-example-touch-game2";
}

void TestTouchFeedback::theApplicationIdNamesItsSettings()
{
    QFETCH(QString, desktopFileName);
    QFETCH(QString, id);
    QFETCH(QString, settingsName);
    QGuiApplication::setDesktopFileName(desktopFileName);
    QCOMPARE(TouchFeedback::applicationId(), id);
    QCOMPARE(TouchFeedback::settingsName(id), settingsName.toUtf8());
    QVERIFY(setApplicationProfile(settingsName, QStringLiteral("silent")));
    QVERIFY(startDaemon());
    TouchFeedback feedback;
    feedback.lookUp();
    QTRY_COMPARE(feedback.state(), TouchFeedback::Present);
    QCOMPARE(feedback.profile(), TouchFeedback::Silent);
    QVERIFY(pressUntilTaken(feedback, *daemon, 1, id));
    QCOMPARE(daemon->applicationProfile(id), QStringLiteral("silent"));
}

// A stalled daemon answers nothing: the profile that was set stays, and
// the presses made meanwhile are not played out late, when it goes on.
void TestTouchFeedback::aStalledDaemonKeepsTheProfile()
{
    QVERIFY(startDaemon());
    QVERIFY(daemon->setProfile(QStringLiteral("silent")));
    TouchFeedback feedback;
    feedback.lookUp();
    QTRY_COMPARE(feedback.profile(), TouchFeedback::Silent);
    QVERIFY(pressUntilTaken(feedback, *daemon, 1));

    daemon->freeze();
    for (int i = 0; i < 5; ++i)
        feedback.press();
    QCOMPARE(feedback.state(), TouchFeedback::Present);
    QCOMPARE(feedback.profile(), TouchFeedback::Silent);
    // Found stalled: the bus knows it, it answers nothing, and the setting
    // it keeps its profile in stands in for it.
    TouchFeedback later;
    later.lookUp();
    QTRY_COMPARE(later.state(), TouchFeedback::Present);
    QCOMPARE(later.profile(), TouchFeedback::Silent);

    // Going on, it takes the one press that was sent while it stood still;
    // the next press comes after it, and nothing in between.
    daemon->thaw();
    QVERIFY(QTest::qWaitFor([&] { return daemon->presses(QStringLiteral("morvane")) >= 2; }));
    QVERIFY(pressUntilTaken(feedback, *daemon, 3));
    QCOMPARE(daemon->presses(QStringLiteral("morvane")), 3);
}

void TestTouchFeedback::theDaemonsSoundForAPress_data()
{
    QTest::addColumn<QString>("desktop"); // XDG_CURRENT_DESKTOP
    QTest::addColumn<QString>("theme"); // the desktop's sound theme
    QTest::addColumn<QStringList>("files"); // under sounds/ (see writeSounds)
    QTest::addColumn<bool>("sounds");
    const QString stereo = QStringLiteral(
        "[Sound Theme]\\nName=T\\nDirectories=stereo\\n\\n[stereo]\\nOutputProfile=stereo\\n");
    const QString mine = QStringLiteral("mine/index.theme=") + stereo;
    QTest::newRow("Debian's own theme") << "Phosh:GNOME"
                                        << "freedesktop" << QStringList() << false;
    QTest::newRow("a sound for the press")
        << "Phosh:GNOME"
        << "mine" << QStringList { mine, "mine/stereo/button-pressed.wav" } << true;
    QTest::newRow("a sound for any button")
        << "GNOME"
        << "mine" << QStringList { mine, "mine/stereo/button.wav" } << true;
    QTest::newRow("the press's sound turned off")
        << "GNOME"
        << "mine"
        << QStringList { mine,
               "mine/stereo/button-pressed.disabled=", "freedesktop/index.theme=" + stereo,
               "freedesktop/stereo/button-pressed.wav" }
        << false;
    QTest::newRow("inherited") << "GNOME"
                               << "mine"
                               << QStringList { QString(mine).replace(
                                                    "Name=T", "Name=T\\nInherits=other"),
                                      "other/index.theme=" + stereo,
                                      "other/stereo/button-pressed.wav" }
                               << true;
    QTest::newRow("from the freedesktop theme")
        << "GNOME"
        << "mine"
        << QStringList { mine, "freedesktop/index.theme=" + stereo,
               "freedesktop/stereo/button-pressed.wav" }
        << true;
    QTest::newRow("a theme without an index")
        << "GNOME"
        << "mine" << QStringList { "mine/stereo/button-pressed.wav" } << false;
    QTest::newRow("surround only")
        << "GNOME"
        << "mine"
        << QStringList { "mine/index.theme=[Sound Theme]\\nName=T\\nDirectories=surround\\n\\n"
                         "[surround]\\nOutputProfile=5.1\\n",
               "mine/surround/button-pressed.wav" }
        << false;
    QTest::newRow("the desktop's theme, not on GNOME")
        << "KDE"
        << "mine" << QStringList { mine, "mine/stereo/button-pressed.wav" } << false;
}

// The daemon plays its theme's sound for a press in the full profile, when
// the theme has one: then that sound is the press's click. Whether it has,
// the daemon tells by playing it or not.
void TestTouchFeedback::theDaemonsSoundForAPress()
{
    QFETCH(QString, desktop);
    QFETCH(QString, theme);
    QFETCH(QStringList, files);
    QFETCH(bool, sounds);
    writeSounds(files);
    QVERIFY(settings->set(
        QStringLiteral("org.gnome.desktop.sound"), QStringLiteral("theme-name"), theme));
    qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
    RecordedServer pulse;
    QString error;
    QVERIFY2(pulse.start(&error), qPrintable(error));
    QVERIFY(startDaemon(
        { "XDG_CURRENT_DESKTOP=" + desktop, "PULSE_SERVER=" + pulse.server.address() }));

    TouchFeedback feedback;
    feedback.lookUp();
    QTRY_COMPARE(feedback.state(), TouchFeedback::Present);
    const Clock::time_point press = Clock::now();
    QVERIFY(pressUntilTaken(feedback, *daemon, 1));
    // The daemon's log, where it says what it did, for a case that fails.
    const auto told = [&](bool held) {
        if (!held)
            qWarning("peak %d; %s", pulse.recording.peak(press, Clock::now()),
                qPrintable(daemon->log()));
        return held;
    };
    if (sounds) {
        QVERIFY2(told(bool(pulse.recording.soundAfter(1000, press))), "the daemon played nothing");
    } else {
        // It says why it played nothing.
        QVERIFY(told(QTest::qWaitFor(
            [&] {
                return daemon->log().contains(QStringLiteral("Failed to find sound"))
                    || daemon->log().contains(QStringLiteral("Sound disabled"));
            },
            20000)));
        QCOMPARE(pulse.recording.peak(press, Clock::now()), 0);
    }
    QCOMPARE(feedback.soundsThePress(), sounds);
}

int main(int argc, char** argv)
{
    // A bus and settings of the run's own, whatever the machine has; no
    // sound server unless a case starts one.
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    testing::PrivateSession session;
    QString error;
    if (!session.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    bus = &session.bus;
    settings = &session.settings;
    QGuiApplication app(argc, argv);
    TestTouchFeedback test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_touchfeedback.moc"
