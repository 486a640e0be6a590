// SPDX-License-Identifier: MIT
// The application object: the touch click for each press while it is on,
// heard through a private PulseAudio's null sink, and the main window shown.
// (When the click connects: tests/sound; the program's taps heard: the
// end-to-end tst_sound.)
#include "soundserver.h"
#include "utilcst.h"
#include "zapplication.h"
#include "zpushbutton.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// Counts the presses it gets; one that ignores them passes each on to its
// parent, as a widget that does not handle presses does.
class CountsPresses : public QWidget
{
public:
    explicit CountsPresses(QWidget* parent = nullptr, bool ignores = false)
        : QWidget(parent)
        , ignores(ignores)
    {
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        ++presses;
        e->setAccepted(!ignores);
    }

private:
    bool ignores;
};

ZApplication* app()
{
    return qobject_cast<ZApplication*>(qApp);
}

// Louder than this is the click; the null sink is otherwise silent.
constexpr int heard = 1000;

using testing::Clock;

} // namespace

class TestZApplication : public QObject
{
    Q_OBJECT

    testing::RecordedServer pulse;

private slots:
    void initTestCase();
    void oneClickPerPress_data();
    void oneClickPerPress();
    void pressThroughTheWindow();
    void releasesAndMovesGiveNoClick();
    void switchedOffAndOn();
    void touchTapsClickOnce();
    void showMainWidget();
};

// Before any case runs, whichever cases are chosen: nothing has shown a
// window, pointed or pressed yet.
void TestZApplication::initTestCase()
{
    QString error;
    QVERIFY2(pulse.start(&error), qPrintable(error));
    // The main window shown and painted, then a pointer over it: the click
    // goes onto the sound server before any press...
    CountsPresses top;
    top.setGeometry(0, 0, 100, 100);
    QCursor::setPos(top.screen()->geometry().bottomRight());
    app()->showMainWidget(&top);
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    QTest::mouseMove(top.windowHandle(), QPoint(20, 20));
    QTRY_COMPARE(pulse.server.samples().size(), 1);
    QCOMPARE(top.presses, 0);
    // ...and the first press is heard.
    QSignalSpy clicks(app(), &ZApplication::touchClicked);
    const Clock::time_point press = Clock::now();
    QTest::mouseClick(&top, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(clicks.count(), 1);
    QVERIFY(pulse.recording.soundAfter(heard, press));
}

void TestZApplication::oneClickPerPress_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("left") << int(Qt::LeftButton);
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
}

void TestZApplication::oneClickPerPress()
{
    QFETCH(int, button);
    // The press goes to the child, which passes it to its parent: two
    // deliveries of one press, one click.
    CountsPresses top;
    top.resize(100, 100);
    auto* child = new CountsPresses(&top, true);
    child->setGeometry(10, 10, 50, 50);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    QSignalSpy clicks(app(), &ZApplication::touchClicked);
    QTest::mouseClick(child, Qt::MouseButton(button), {}, QPoint(5, 5));
    QCOMPARE(child->presses, 1);
    QCOMPARE(top.presses, 1);
    QCOMPARE(clicks.count(), 1);
    QTest::mouseClick(child, Qt::MouseButton(button), {}, QPoint(6, 6));
    QTest::mouseClick(&top, Qt::MouseButton(button), {}, QPoint(90, 90));
    QCOMPARE(clicks.count(), 3);
}

void TestZApplication::pressThroughTheWindow()
{
    // A real press arrives at the window first and then at the widget.
    CountsPresses top;
    top.resize(100, 100);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    QSignalSpy clicks(app(), &ZApplication::touchClicked);
    QTest::mousePress(top.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(top.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(top.presses, 1);
    QCOMPARE(clicks.count(), 1);
}

void TestZApplication::releasesAndMovesGiveNoClick()
{
    CountsPresses top;
    top.resize(100, 100);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    QTest::mousePress(&top, Qt::LeftButton, {}, QPoint(20, 20));
    QSignalSpy clicks(app(), &ZApplication::touchClicked);
    QTest::mouseMove(&top, QPoint(30, 30));
    QTest::mouseRelease(&top, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::keyClick(&top, Qt::Key_Left);
    QCOMPARE(clicks.count(), 0);
}

void TestZApplication::switchedOffAndOn()
{
    CountsPresses top;
    top.resize(100, 100);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    QSignalSpy clicks(app(), &ZApplication::touchClicked);

    app()->enableTouchSound(false);
    QTest::mouseClick(&top, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(&top, Qt::LeftButton, {}, QPoint(30, 20));
    QCOMPARE(top.presses, 2); // the presses themselves still arrive
    QCOMPARE(clicks.count(), 0);

    app()->enableTouchSound(true);
    const Clock::time_point press = Clock::now();
    QTest::mouseClick(&top, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(clicks.count(), 1);
    // Out of the sink before the next case listens: a slow machine (the
    // emulator) may play it late enough for that case to hear it as its own.
    QVERIFY(pulse.recording.soundAfter(heard, press));
}

// A finger on a phone's touch screen: a touch event, which Qt turns into a
// mouse press for the widgets that take no touches (a soft key, the board).
// Each tap presses once and clicks once, not once for the touch and again
// for the press made of it: counted at the click's trigger, and heard
// through a real sound server's sink, one sound for each tap.
void TestZApplication::touchTapsClickOnce()
{
    static QPointingDevice* const finger
        = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    QWidget top;
    top.resize(240, 320);
    auto* board = new CountsPresses(&top);
    board->setGeometry(0, 0, 240, 320 - UTIL_CST::barHeight);
    auto* bar = new UTIL_CST(&top, "Reset", "CST_Menu", "CST_Exit");
    bar->move(0, 320 - UTIL_CST::barHeight);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    const auto tap = [&](QWidget* w, QPoint at) {
        QTest::touchEvent(&top, finger).press(0, w->mapTo(&top, at), &top);
        QTest::touchEvent(&top, finger).release(0, w->mapTo(&top, at), &top);
    };

    QSignalSpy clicks(app(), &ZApplication::touchClicked);
    QSignalSpy reset(bar->getMidBtn(), &QPushButton::clicked);
    const int pressesBefore = board->presses;
    const Clock::time_point from = Clock::now();
    // The sounds of one tap, once the first is out and over.
    const auto tapHeard = [&](QWidget* w, QPoint at) {
        const Clock::time_point t = Clock::now();
        tap(w, at);
        const std::optional<testing::SinkRecording::Sound> sound
            = pulse.recording.soundAfter(heard, t);
        if (!sound)
            return qsizetype(0);
        QTest::qWait(60);
        return pulse.recording.sounds(heard, t, Clock::now()).size();
    };
    QCOMPARE(tapHeard(bar->getMidBtn(), bar->getMidBtn()->rect().center()), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(board->presses, pressesBefore);
    QCOMPARE(clicks.count(), 1);

    QCOMPARE(tapHeard(board, QPoint(120, 10)), 1);
    QCOMPARE(tapHeard(board, QPoint(10, 120)), 1);
    QCOMPARE(board->presses, pressesBefore + 2);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(clicks.count(), 3);
    QCOMPARE(pulse.recording.sounds(heard, from, Clock::now()).size(), 3);
}

void TestZApplication::showMainWidget()
{
    QWidget w;
    QVERIFY(!w.isVisible());
    app()->showMainWidget(&w);
    QVERIFY(w.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

int main(int argc, char** argv)
{
    // The test's own sound server only (initTestCase), whatever the
    // machine has.
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    ZApplication application(argc, argv, ZApplication::GuiClient);
    TestZApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_zapplication.moc"
