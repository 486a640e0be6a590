// SPDX-License-Identifier: MIT
// When the touch click connects: after the main window's first frame, once
// a pointer from the window system has come over the program's windows,
// while the sound is on; a press with no pointer before it connects by
// itself. A pointer that comes first has the click on the server before the
// press, which is heard through a private PulseAudio's null sink.
#include "soundserver.h"
#include "touchclick.h"
#include "touchsound.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using testing::Clock;
using testing::libraryLoaded;
using testing::RecordedServer;

namespace {

void noServer()
{
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
}

// Louder than this is the click; the null sink is otherwise silent.
constexpr int heard = 1000;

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
        // which connects.
        QTest::qWait(100);
        QCOMPARE(sound.click()->state(), TouchClick::Idle);
        QVERIFY(sound.press());
        QCOMPARE(sound.click()->state(), TouchClick::Connecting);
        QTRY_COMPARE(sound.click()->state(), TouchClick::Ready);
    }
    const Clock::time_point press = Clock::now();
    QVERIFY(sound.press());
    QVERIFY(pulse.recording.soundAfter(heard, press));
}

int main(int argc, char** argv)
{
    // No sound server unless a case starts one, whatever the machine has.
    noServer();
    QApplication app(argc, argv);
    TestTouchSound test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_touchsound.moc"
