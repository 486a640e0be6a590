// SPDX-License-Identifier: MIT
// The main-window base: a phone screen split into title bar, content and
// soft-key areas, parts that are sized the moment they are handed over, and
// the scale the screen is shown at, published for the parts and popups.
#include "screenscale.h"
#include "zmainwidget.h"

#include <QLabel>
#include <QMenu>
#include <QTest>

namespace {

// Keeps the size it had at its first paint, as the board view's back buffer
// does.
class FirstPaintSize : public QWidget
{
public:
    using QWidget::QWidget;
    QSize atFirstPaint;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (paints++ == 0)
            atFirstPaint = size();
    }
};

// A part that paints its whole area, in a colour of its own.
QWidget* filledPart(QWidget* parent)
{
    auto* part = new QWidget(parent);
    QPalette pal = part->palette();
    pal.setColor(QPalette::Window, QColor(0x4a, 0x5a, 0x6e));
    part->setPalette(pal);
    part->setAutoFillBackground(true);
    return part;
}

} // namespace

class TestZMainWidget : public QObject
{
    Q_OBJECT

private slots:
    void phoneScreenAtFirst();
    void partsFillTheirAreas();
    void screenScalesToTheWindow_data();
    void screenScalesToTheWindow();
    void openingSize_data();
    void openingSize();
    void contentHasItsSizeAtTheFirstPaint_data();
    void contentHasItsSizeAtTheFirstPaint();
    void replacingAPart();
};

// The phone's screen at first, at scale 1; the user may make it larger, never
// smaller.
void TestZMainWidget::phoneScreenAtFirst()
{
    ZMainWidget w(false, nullptr, "screen", Qt::WindowFlags());
    QCOMPARE(w.objectName(), QString("screen"));
    QCOMPARE(w.size(), QSize(240, 320));
    QCOMPARE(w.minimumSize(), QSize(240, 320));
    QVERIFY(w.maximumWidth() > 240 * 4 && w.maximumHeight() > 320 * 4);
    QCOMPARE(w.scale(), 1.0);
    QCOMPARE(screenScaleOf(&w), 1.0);
    QCOMPARE(w.screenRect(), QRect(0, 0, 240, 320));
    QVERIFY(w.isWindow());
    QVERIFY(!w.getTitleBarWidget() && !w.getContentWidget() && !w.getCSTWidget());
}

// The title bar on top, the soft keys at the bottom, the content between.
const QRect titleArea(0, 0, 240, 28);
const QRect contentArea(0, 28, 240, 320 - 28 - ZMainWidget::cstHeight);
const QRect cstArea(0, 320 - ZMainWidget::cstHeight, 240, ZMainWidget::cstHeight);

QRect placeIn(const QWidget* part, const QWidget* window)
{
    return QRect(part->mapTo(window, QPoint(0, 0)), part->size());
}

void TestZMainWidget::partsFillTheirAreas()
{
    ZMainWidget w(false, nullptr, nullptr, Qt::WindowFlags());
    auto* title = new QLabel(&w);
    auto* content = new QWidget(&w);
    auto* cst = new QWidget(&w);
    w.setTitleBarWidget(title);
    w.setContentWidget(content);
    w.setCSTWidget(cst);
    QCOMPARE(w.getTitleBarWidget(), title);
    QCOMPARE(w.getContentWidget(), content);
    QCOMPARE(w.getCSTWidget(), cst);
    // Still in the window's object tree, wherever the window keeps it.
    for (QWidget* part : { static_cast<QWidget*>(title), content, cst })
        QVERIFY(w.isAncestorOf(part));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(placeIn(title, &w), titleArea);
    QCOMPARE(placeIn(content, &w), contentArea);
    QCOMPARE(placeIn(cst, &w), cstArea);
    // Room for the 4 x 4 board of 48-pixel tiles on a 53-pixel pitch.
    QVERIFY(content->height() >= 4 + 3 * 53 + 48 + 4);
    QVERIFY(title->isVisible() && content->isVisible() && cst->isVisible());
}

void TestZMainWidget::screenScalesToTheWindow_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("title");
    QTest::addColumn<QRect>("content");
    QTest::addColumn<QRect>("cst");

    // The areas' edges on the phone (0, 28, 286, 320 down; 0, 240 across)
    // times the scale, rounded, from the screen's corner.
    QTest::newRow("240 x 320, the phone's own")
        << QSize(240, 320) << 1.0 << QRect(0, 0, 240, 320) << QRect(0, 0, 240, 28)
        << QRect(0, 28, 240, 258) << QRect(0, 286, 240, 34);
    QTest::newRow("300 x 400, 1.25")
        << QSize(300, 400) << 1.25 << QRect(0, 0, 300, 400) << QRect(0, 0, 300, 35)
        << QRect(0, 35, 300, 323) << QRect(0, 358, 300, 42);
    QTest::newRow("360 x 480, 1.5")
        << QSize(360, 480) << 1.5 << QRect(0, 0, 360, 480) << QRect(0, 0, 360, 42)
        << QRect(0, 42, 360, 387) << QRect(0, 429, 360, 51);
    QTest::newRow("480 x 640, 2") << QSize(480, 640) << 2.0 << QRect(0, 0, 480, 640)
                                  << QRect(0, 0, 480, 56) << QRect(0, 56, 480, 516)
                                  << QRect(0, 572, 480, 68);
    QTest::newRow("720 x 960, 3") << QSize(720, 960) << 3.0 << QRect(0, 0, 720, 960)
                                  << QRect(0, 0, 720, 84) << QRect(0, 84, 720, 774)
                                  << QRect(0, 858, 720, 102);
    QTest::newRow("1080 x 1440, 4.5")
        << QSize(1080, 1440) << 4.5 << QRect(0, 0, 1080, 1440) << QRect(0, 0, 1080, 126)
        << QRect(0, 126, 1080, 1161) << QRect(0, 1287, 1080, 153);
    // A phone's 360 x 720: the width decides, the screen is centred in the
    // height.
    QTest::newRow("360 x 720, taller")
        << QSize(360, 720) << 1.5 << QRect(0, 120, 360, 480) << QRect(0, 120, 360, 42)
        << QRect(0, 162, 360, 387) << QRect(0, 549, 360, 51);
    // The height decides, 500 / 320; the screen is centred in the width.
    QTest::newRow("700 x 500, wider")
        << QSize(700, 500) << 1.5625 << QRect(162, 0, 375, 500) << QRect(162, 0, 375, 44)
        << QRect(162, 44, 375, 403) << QRect(162, 447, 375, 53);
}

// The window made larger shows the phone's screen at one scale, the largest
// that fits, centred, in a margin of the frame's colour; made the phone's
// size again, it is the phone's screen again.
void TestZMainWidget::screenScalesToTheWindow()
{
    QFETCH(QSize, window);
    QFETCH(qreal, scale);
    QFETCH(QRect, screen);
    QFETCH(QRect, title);
    QFETCH(QRect, content);
    QFETCH(QRect, cst);

    ZMainWidget w(false, nullptr, nullptr, Qt::WindowFlags());
    auto* titleLabel = new QLabel(&w);
    auto* board = new QWidget(&w);
    auto* bar = filledPart(&w);
    auto* menu = new QMenu(board);
    w.setTitleBarWidget(titleLabel);
    w.setContentWidget(board);
    w.setCSTWidget(bar);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(window);
    QTRY_COMPARE(w.size(), window);

    QCOMPARE(w.scale(), scale);
    QCOMPARE(w.screenRect(), screen);
    QCOMPARE(placeIn(titleLabel, &w), title);
    QCOMPARE(placeIn(board, &w), content);
    QCOMPARE(placeIn(bar, &w), cst);
    // Published for the parts, and for the popups that belong to the window.
    for (const QWidget* part : QList<const QWidget*> { titleLabel, board, bar, menu })
        QCOMPARE(screenScaleOf(part), scale);

    // The margin, where there is one, in the frame's colour; the screen's
    // corners are the title bar's and the soft-key bar's.
    const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), window);
    const QRgb frame = qRgb(0x1f, 0x29, 0x35);
    if (screen.left() > 0) {
        QCOMPARE(shown.pixel(screen.left() - 1, screen.center().y()), frame);
        QCOMPARE(shown.pixel(0, 0), frame);
        QCOMPARE(shown.pixel(screen.right() + 1, screen.center().y()), frame);
        QCOMPARE(shown.pixel(window.width() - 1, window.height() - 1), frame);
    }
    if (screen.top() > 0) {
        QCOMPARE(shown.pixel(screen.center().x(), screen.top() - 1), frame);
        QCOMPARE(shown.pixel(0, 0), frame);
        QCOMPARE(shown.pixel(screen.center().x(), screen.bottom() + 1), frame);
        QCOMPARE(shown.pixel(window.width() - 1, window.height() - 1), frame);
    }
    QVERIFY(shown.pixel(screen.topLeft()) != frame);
    QVERIFY(shown.pixel(screen.bottomRight()) != frame);

    w.resize(240, 320);
    QTRY_COMPARE(w.size(), QSize(240, 320));
    QCOMPARE(w.scale(), 1.0);
    QCOMPARE(screenScaleOf(board), 1.0);
    QCOMPARE(screenScaleOf(menu), 1.0);
    QCOMPARE(placeIn(titleLabel, &w), titleArea);
    QCOMPARE(placeIn(board, &w), contentArea);
    QCOMPARE(placeIn(bar, &w), cstArea);
}

void TestZMainWidget::openingSize_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("opening");
    const QMargins none;
    // A title bar and borders, as a desktop's window manager draws them.
    const QMargins framed(4, 40, 4, 4);
    const QSize phone(240, 320);
    QTest::newRow("240 x 320 itself") << phone << phone << none << phone;
    QTest::newRow("smaller than the phone") << QSize(200, 200) << QSize(200, 200) << none << phone;
    QTest::newRow("640 x 480") << QSize(640, 480) << QSize(640, 480) << framed << phone;
    QTest::newRow("800 x 600") << QSize(800, 600) << QSize(800, 600) << framed << phone;
    // Below 1080 lines, half steps: one and a half times the phone.
    QTest::newRow("1366 x 768") << QSize(1366, 768) << QSize(1366, 768) << framed
                                << QSize(360, 480);
    QTest::newRow("1366 x 768, a panel")
        << QSize(1366, 768) << QSize(1366, 741) << framed << QSize(360, 480);
    QTest::newRow("1280 x 1024") << QSize(1280, 1024) << QSize(1280, 1024) << framed
                                 << QSize(480, 640);
    // From 1080 lines on, whole multiples only.
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << QSize(1920, 1080) << framed
                                 << QSize(480, 640);
    QTest::newRow("1920 x 1080, a panel")
        << QSize(1920, 1080) << QSize(1920, 1053) << framed << QSize(480, 640);
    QTest::newRow("1920 x 1080, panels taking half")
        << QSize(1920, 1080) << QSize(1920, 540) << framed << phone;
    QTest::newRow("1920 x 1200") << QSize(1920, 1200) << QSize(1920, 1200) << framed
                                 << QSize(480, 640);
    QTest::newRow("2560 x 1439") << QSize(2560, 1439) << QSize(2560, 1439) << framed
                                 << QSize(480, 640);
    QTest::newRow("2560 x 1440") << QSize(2560, 1440) << QSize(2560, 1440) << framed
                                 << QSize(720, 960);
    QTest::newRow("2560 x 1440, a panel")
        << QSize(2560, 1440) << QSize(2560, 1400) << framed << QSize(720, 960);
    QTest::newRow("3840 x 2160") << QSize(3840, 2160) << QSize(3840, 2160) << framed
                                 << QSize(960, 1280);
    // A phone's screen: 720 x 1440 pixels, at its compositor's scale 1 and
    // 2; the compositor then gives the window the whole width anyway.
    QTest::newRow("720 x 1440 phone")
        << QSize(720, 1440) << QSize(720, 1440) << none << QSize(720, 960);
    QTest::newRow("720 x 1440 phone, framed")
        << QSize(720, 1440) << QSize(720, 1440) << framed << QSize(480, 640);
    QTest::newRow("720 x 1440 phone at scale 2, its bars")
        << QSize(360, 720) << QSize(360, 660) << none << QSize(360, 480);
}

// Two thirds of the screen's height at most, whole multiples from 1080 lines
// on, the frame inside the available area, at least the phone's screen.
void TestZMainWidget::openingSize()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, available);
    QFETCH(QMargins, frame);
    QFETCH(QSize, opening);
    QCOMPARE(ZMainWidget::openingSize(screen, available, frame), opening);
}

void TestZMainWidget::contentHasItsSizeAtTheFirstPaint_data()
{
    QTest::addColumn<bool>("showFirst");
    QTest::newRow("set, then shown") << false;
    QTest::newRow("shown, then set") << true;
}

void TestZMainWidget::contentHasItsSizeAtTheFirstPaint()
{
    QFETCH(bool, showFirst);
    ZMainWidget w(false, nullptr, nullptr, Qt::WindowFlags());
    if (showFirst) {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    auto* content = new FirstPaintSize(&w);
    w.setContentWidget(content);
    QCOMPARE(content->size(), contentArea.size());
    if (!showFirst)
        w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(content->paints > 0);
    QCOMPARE(content->atFirstPaint, contentArea.size());
}

void TestZMainWidget::replacingAPart()
{
    ZMainWidget w(false, nullptr, nullptr, Qt::WindowFlags());
    auto* first = new QLabel("first", &w);
    auto* second = new QLabel("second", &w);
    w.setTitleBarWidget(first);
    w.setTitleBarWidget(second);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.getTitleBarWidget(), second);
    QVERIFY(second->isVisible());
    QVERIFY(!first->isVisible());
    QVERIFY(w.isAncestorOf(first)); // still owned by the window
}

QTEST_MAIN(TestZMainWidget)
#include "tst_zmainwidget.moc"
