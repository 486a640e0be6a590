// SPDX-License-Identifier: MIT
// When the touch click connects: after the main window's first frame, once
// a pointer from the window system has come over the program's windows,
// while the sound is on; a press with no pointer before it connects by
// itself. A pointer that comes first has the click on the server before the
// press, which is heard through a private PulseAudio's null sink. And what a
// press gives where a feedback daemon runs (a real feedbackd on the test's
// own session bus): the click or no sound, as the daemon's profile for the
// program has it, never twice.
#include "feedbackdaemon.h"
#include "soundserver.h"
#include "touchclick.h"
#include "touchfeedback.h"
#include "touchsound.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <memory>

using testing::Clock;
using testing::FeedbackDaemon;
using testing::libraryLoaded;
using testing::RecordedServer;

namespace {

void noServer()
{
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
}

// Louder than this is the click; the null sink is otherwise silent.
constexpr int heard = 1000;

// The run's own bus and settings.
testing::PrivateSession* session = nullptr;

QList<qint16> clickSamples()
{
    testing::Wave click;
    testing::parseWave(TouchClick::waveFile(), &click);
    return click.samples;
}

// A tone of the daemon's sound theme, for a press.
QList<qint16> themeSound()
{
    return testing::tone(660, 60, 6000);
}

// The program's main window, shown as the framework shows it: the sound
// told first, then the window on the screen, away from the pointer.
struct MainWindow
{
    explicit MainWindow(TouchSound& sound)
    {
        window.setGeometry(0, 0, 100, 100);
        QCursor::setPos(window.screen()->geometry().bottomRight());
        sound.windowShown();
        window.show();
    }
    QWidget window;

    // A mouse from the window system over the window; each time at another
    // place, as Qt drops a move to where the pointer was already.
    void pointAt()
    {
        static int moves = 0;
        QTest::mouseMove(window.windowHandle(), QPoint(20 + moves++ % 60, 20));
    }
};

} // namespace

class TestTouchSound : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { noServer(); }
    // First: every later case loads the client library into this process.
    void aKeyboardPlayerNeverLoadsTheLibrary();
    void waitsForTheFirstFrameAndAPointer();
    void onlyTheWindowSystemsPointerCounts_data();
    void onlyTheWindowSystemsPointerCounts();
    void switchedOffAndOn();
    void theClickIsHeard_data();
    void theClickIsHeard();
    void theDaemonsProfileDecides_data();
    void theDaemonsProfileDecides();
    void switchedOffTheDaemonHearsNothing();
};

// A player who never brings a pointer over the window never loads the
// sound library: not while playing, nor when the game ends.
void TestTouchSound::aKeyboardPlayerNeverLoadsTheLibrary()
{
    QVERIFY(!libraryLoaded("libpulse"));
    {
        TouchSound sound;
        MainWindow top(sound);
        QVERIFY(QTest::qWaitForWindowExposed(&top.window));
        QTest::keyClick(&top.window, Qt::Key_Left);
        QTest::qWait(100);
        QCOMPARE(sound.click()->state(), TouchClick::Idle);
    }
    QCoreApplication::processEvents();
    QVERIFY(!libraryLoaded("libpulse"));
}

void TestTouchSound::waitsForTheFirstFrameAndAPointer()
{
    // The sound server is not looked for before the main window's first
    // frame...
    TouchSound sound;
    QSignalSpy tries(sound.click(), &TouchClick::stateChanged);
    MainWindow top(sound);
    QCOMPARE(sound.click()->state(), TouchClick::Idle);
    QVERIFY(QTest::qWaitForWindowExposed(&top.window));
    // ...nor after it, while no pointer has come: keys alone never need it.
    QTest::keyClick(&top.window, Qt::Key_Left);
    QTest::qWait(100);
    QCOMPARE(sound.click()->state(), TouchClick::Idle);
    // A pointer over the window: before any press, the click connects; this
    // one has no server.
    top.pointAt();
    QTRY_COMPARE(sound.click()->state(), TouchClick::Failed);
    QCOMPARE(tries.first().first().value<TouchClick::State>(), TouchClick::Connecting);
    // The first press clicks, as far as a missing server lets it.
    QVERIFY(sound.press());
}

void TestTouchSound::onlyTheWindowSystemsPointerCounts_data()
{
    QTest::addColumn<bool>("fromTheWindowSystem");
    QTest::newRow("a mouse over the window") << true;
    QTest::newRow("enter and move events made by the program") << false;
}

// Qt sends enter and move events of its own to widgets that appear or move
// under a resting pointer: only those of the window system mean a pointer
// that may press.
void TestTouchSound::onlyTheWindowSystemsPointerCounts()
{
    QFETCH(bool, fromTheWindowSystem);
    TouchSound sound;
    QSignalSpy tries(sound.click(), &TouchClick::stateChanged);
    MainWindow top(sound);
    QVERIFY(QTest::qWaitForWindowExposed(&top.window));
    if (fromTheWindowSystem) {
        top.pointAt();
        QTRY_VERIFY(!tries.isEmpty());
        QCOMPARE(tries.first().first().value<TouchClick::State>(), TouchClick::Connecting);
    } else {
        QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
        QCoreApplication::sendEvent(&top.window, &enter);
        QMouseEvent move(QEvent::MouseMove, QPointF(30, 30), QPointF(30, 30), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&top.window, &move);
        QTest::qWait(100);
        QCOMPARE(tries.count(), 0);
    }
}

void TestTouchSound::switchedOffAndOn()
{
    TouchSound sound;
    QSignalSpy tries(sound.click(), &TouchClick::stateChanged);
    QVERIFY(sound.isEnabled());
    sound.setEnabled(false);
    MainWindow top(sound);
    QVERIFY(QTest::qWaitForWindowExposed(&top.window));
    // Off: a pointer connects nothing, a press asks for no click.
    top.pointAt();
    QVERIFY(!sound.press());
    QTest::qWait(100);
    QCOMPARE(tries.count(), 0);
    // On again: the pointer has come, so the click connects.
    sound.setEnabled(true);
    QTRY_VERIFY(!tries.isEmpty());
    QCOMPARE(tries.first().first().value<TouchClick::State>(), TouchClick::Connecting);
    QVERIFY(sound.press());
}

void TestTouchSound::theClickIsHeard_data()
{
    QTest::addColumn<bool>("pointerFirst");
    QTest::newRow("a pointer comes first") << true;
    QTest::newRow("a press comes first") << false;
}

void TestTouchSound::theClickIsHeard()
{
    QFETCH(bool, pointerFirst);
    RecordedServer pulse;
    QString error;
    QVERIFY2(pulse.start(&error), qPrintable(error));
    TouchSound sound;
    MainWindow top(sound);
    QVERIFY(QTest::qWaitForWindowExposed(&top.window));
    if (pointerFirst) {
        // The click on the server before any press, so that the first
        // press is heard.
        top.pointAt();
        QTRY_COMPARE(pulse.server.samples().size(), 1);
        QTRY_COMPARE(sound.click()->state(), TouchClick::Ready);
    } else {
        // A finger on a touch screen: no pointer before its first press,
        // which asks the bus for the feedback daemon, and connects the
        // click once the bus has said that none is there.
        QTest::qWait(100);
        QCOMPARE(sound.click()->state(), TouchClick::Idle);
        QSignalSpy tries(sound.click(), &TouchClick::stateChanged);
        QVERIFY(sound.press());
        QCOMPARE(sound.feedback()->state(), TouchFeedback::LookingUp);
        QTRY_COMPARE(sound.feedback()->state(), TouchFeedback::Absent);
        QTRY_COMPARE(sound.click()->state(), TouchClick::Ready);
        QCOMPARE(tries.first().first().value<TouchClick::State>(), TouchClick::Connecting);
    }
    const Clock::time_point press = Clock::now();
    QVERIFY(sound.press());
    QVERIFY(pulse.recording.soundAfter(heard, press));
}

void TestTouchSound::theDaemonsProfileDecides_data()
{
    QTest::addColumn<QString>("everyProgram"); // the daemon's profile
    QTest::addColumn<QString>("thisProgram"); // the program's own
    QTest::addColumn<bool>("themeSounds"); // the daemon's theme has a sound
    QTest::addColumn<bool>("pointerFirst");
    QTest::addColumn<QString>("heard"); // "click", "theme" or nothing
    QTest::newRow("full") << "full"
                          << "full" << false << true << "click";
    QTest::newRow("full, a press comes first") << "full"
                                               << "full" << false << false << "click";
    QTest::newRow("full, the theme has a sound for a press") << "full"
                                                             << "full" << true << true << "theme";
    QTest::newRow("quiet") << "quiet"
                           << "full" << false << true << "";
    QTest::newRow("quiet, a press comes first") << "quiet"
                                                << "full" << false << false << "";
    QTest::newRow("silent") << "silent"
                            << "full" << false << true << "";
    QTest::newRow("silent for the program") << "full"
                                            << "silent" << false << true << "";
}

// Each press reaches the daemon; the sink gives out one sound or none. In
// the quiet and silent profiles the click is never asked for, so nothing
// of the program's can come out of the sink later either.
void TestTouchSound::theDaemonsProfileDecides()
{
    QFETCH(QString, everyProgram);
    QFETCH(QString, thisProgram);
    QFETCH(bool, themeSounds);
    QFETCH(bool, pointerFirst);
    QFETCH(QString, heard);
    session->settings.clear();
    QVERIFY(session->settings.set(QStringLiteral("org.sigxcpu.feedbackd.application:"
                                                 "/org/sigxcpu/feedbackd/application/morvane/"),
        QStringLiteral("profile"), thisProgram));
    if (themeSounds) {
        const QString theme = session->settings.dataDirectory() + QStringLiteral("/sounds/mine/");
        QVERIFY(QDir().mkpath(theme + QStringLiteral("stereo")));
        QFile index(theme + QStringLiteral("index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write(
            "[Sound Theme]\nName=Mine\nDirectories=stereo\n\n[stereo]\nOutputProfile=stereo\n");
        QFile sound(theme + QStringLiteral("stereo/button-pressed.wav"));
        QVERIFY(sound.open(QIODevice::WriteOnly));
        sound.write(testing::waveFile(themeSound(), testing::PulseServer::rate));
        QVERIFY(session->settings.set(QStringLiteral("org.gnome.desktop.sound"),
            QStringLiteral("theme-name"), QStringLiteral("mine")));
    }
    RecordedServer pulse;
    QString error;
    QVERIFY2(pulse.start(&error), qPrintable(error));
    FeedbackDaemon daemon(session->bus.address(),
        session->settings.environment()
            + QStringList { QStringLiteral("XDG_CURRENT_DESKTOP=Phosh:GNOME"),
                "PULSE_SERVER=" + pulse.server.address() });
    QVERIFY2(daemon.start(&error), qPrintable(error));
    QVERIFY(daemon.setProfile(everyProgram));

    TouchSound sound;
    MainWindow top(sound);
    QVERIFY(QTest::qWaitForWindowExposed(&top.window));
    if (pointerFirst) {
        top.pointAt();
        QTRY_COMPARE(sound.feedback()->state(), TouchFeedback::Present);
        if (heard == QLatin1String("click"))
            QTRY_COMPARE(sound.click()->state(), TouchClick::Ready);
    }
    const Clock::time_point press = Clock::now();
    QVERIFY(sound.press());
    QTRY_COMPARE(daemon.presses(QStringLiteral("morvane")), 1);
    QCOMPARE(daemon.applicationProfile(QStringLiteral("morvane")), thisProgram);
    if (heard.isEmpty()) {
        QCOMPARE(sound.click()->state(), TouchClick::Idle);
        QCOMPARE(pulse.recording.peak(press, Clock::now()), 0);
        QVERIFY(pulse.server.samples().isEmpty());
    } else {
        const QString difference = pulse.recording.differenceFrom(
            heard == QLatin1String("click") ? clickSamples() : themeSound(), press);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // The daemon's sound alone: the click never went to the server.
        if (heard == QLatin1String("theme"))
            QVERIFY(pulse.server.samples().isEmpty());
    }
}

// Switched off, a press asks the daemon for nothing either.
void TestTouchSound::switchedOffTheDaemonHearsNothing()
{
    session->settings.clear();
    QString error;
    FeedbackDaemon daemon(session->bus.address(), session->settings.environment());
    QVERIFY2(daemon.start(&error), qPrintable(error));
    TouchSound sound;
    MainWindow top(sound);
    QVERIFY(QTest::qWaitForWindowExposed(&top.window));
    top.pointAt();
    QTRY_COMPARE(sound.feedback()->state(), TouchFeedback::Present);
    sound.setEnabled(false);
    QVERIFY(!sound.press());
    sound.setEnabled(true);
    QVERIFY(sound.press());
    // The daemon takes a client's calls in order: the press with the sound
    // on is the first it takes.
    QTRY_COMPARE(daemon.presses(QStringLiteral("morvane")), 1);
    QTRY_VERIFY(daemon.log().contains(QStringLiteral("finished")));
    QCOMPARE(daemon.presses(QStringLiteral("morvane")), 1);
}

int main(int argc, char** argv)
{
    // No sound server unless a case starts one, whatever the machine has;
    // a bus and settings of the run's own, with no feedback daemon unless
    // a case starts one.
    noServer();
    testing::PrivateSession privateSession;
    QString error;
    if (!privateSession.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    session = &privateSession;
    // A GNOME desktop, as Phosh is: the daemon's sound theme is the
    // desktop's.
    qputenv("XDG_CURRENT_DESKTOP", "Phosh:GNOME");
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("morvane"));
    TestTouchSound test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_touchsound.moc"
