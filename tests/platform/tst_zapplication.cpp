// SPDX-License-Identifier: MIT
// The application object: the touch click for each press while it is on,
// connected to the sound server after the main window's first frame, and
// the main window shown. (The click heard through a real server: here for
// touch taps, tst_touchclick and the end-to-end tst_sound.)
#include "soundserver.h"
#include "touchclick.h"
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

} // namespace

class TestZApplication : public QObject
{
    Q_OBJECT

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

// Before any case runs, whichever cases are chosen: nothing has switched the
// sound, shown a window, pointed or pressed yet.
void TestZApplication::initTestCase()
{
    // The sound server is not looked for before the main window's first
    // frame...
    TouchClick* click = app()->touchClick();
    QSignalSpy tries(click, &TouchClick::stateChanged);
    CountsPresses top;
    top.setGeometry(0, 0, 100, 100);
    // (a window that appears under the pointer has it over it)
    QCursor::setPos(top.screen()->geometry().bottomRight());
    app()->showMainWidget(&top);
    QCOMPARE(click->state(), TouchClick::Idle);
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    // ...nor after it, while no pointer has come: keys alone never need it.
    QTest::keyClick(&top, Qt::Key_Left);
    QTest::qWait(100);
    QCOMPARE(click->state(), TouchClick::Idle);
    // A pointer over the window: before any press, the click connects; this
    // one has no server.
    QTest::mouseMove(top.windowHandle(), QPoint(20, 20));
    QTRY_COMPARE(click->state(), TouchClick::Failed);
    QCOMPARE(tries.first().first().value<TouchClick::State>(), TouchClick::Connecting);
    QCOMPARE(top.presses, 0);

    // The first press clicks, as far as a missing server lets it.
    QSignalSpy clicks(app(), &ZApplication::touchClicked);
    QTest::mouseClick(&top, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(clicks.count(), 1);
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
    QTest::mouseClick(&top, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(clicks.count(), 1);
}

// A finger on a phone's touch screen: a touch event, which Qt turns into a
// mouse press for the widgets that take no touches (a soft key, the board).
// Each tap presses once and clicks once, not once for the touch and again
// for the press made of it: counted at the click's trigger, and heard
// through a real sound server's sink, one sound for each tap.
void TestZApplication::touchTapsClickOnce()
{
    using testing::Clock;
    static QPointingDevice* const finger
        = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    testing::PulseServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    testing::SinkRecording recording(server);
    QVERIFY2(recording.start(&error), qPrintable(error));
    qputenv("PULSE_SERVER", server.address().toLocal8Bit());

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
    // The click found no server before; a press after its pause finds
    // this one.
    QTest::qWait(1100);
    tap(board, QPoint(120, 120));
    QTRY_COMPARE(app()->touchClick()->state(), TouchClick::Ready);
    QTest::qWait(400);

    QSignalSpy clicks(app(), &ZApplication::touchClicked);
    QSignalSpy reset(bar->getMidBtn(), &QPushButton::clicked);
    const int pressesBefore = board->presses;
    const Clock::time_point from = Clock::now();
    const auto tapHeard = [&](QWidget* w, QPoint at) {
        const Clock::time_point t = Clock::now();
        tap(w, at);
        QTest::qWait(400);
        return recording.sounds(heard, t, t + std::chrono::milliseconds(300)).size();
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
    QCOMPARE(recording.sounds(heard, from, Clock::now()).size(), 3);
    qunsetenv("PULSE_SERVER");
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
    // No sound server, whatever the machine has.
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    ZApplication application(argc, argv, ZApplication::GuiClient);
    TestZApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_zapplication.moc"
