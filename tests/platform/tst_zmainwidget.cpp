// SPDX-License-Identifier: MIT
// The main-window base: a fixed phone screen split into title bar, content
// and soft-key areas, and parts that are sized the moment they are handed
// over.
#include "utilcst.h"
#include "zmainwidget.h"

#include <QLabel>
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

} // namespace

class TestZMainWidget : public QObject
{
    Q_OBJECT

private slots:
    void fixedPhoneScreen();
    void partsFillTheirAreas();
    void contentHasItsSizeAtTheFirstPaint_data();
    void contentHasItsSizeAtTheFirstPaint();
    void replacingAPart();
};

void TestZMainWidget::fixedPhoneScreen()
{
    ZMainWidget w(false, nullptr, "screen", Qt::WindowFlags());
    QCOMPARE(w.objectName(), QString("screen"));
    QCOMPARE(w.size(), QSize(240, 320));
    QCOMPARE(w.minimumSize(), QSize(240, 320));
    QCOMPARE(w.maximumSize(), QSize(240, 320));
    QVERIFY(w.isWindow());
    QVERIFY(!w.getTitleBarWidget() && !w.getContentWidget() && !w.getCSTWidget());
}

// The title bar on top, the soft keys at the bottom, the content between.
const QRect titleArea(0, 0, 240, 28);
const QRect contentArea(0, 28, 240, 320 - 28 - UTIL_CST::barHeight);
const QRect cstArea(0, 320 - UTIL_CST::barHeight, 240, UTIL_CST::barHeight);

QRect placeIn(const QWidget* part, const QWidget* window)
{
    return QRect(part->mapTo(window, QPoint(0, 0)), part->size());
}

void TestZMainWidget::partsFillTheirAreas()
{
    ZMainWidget w(false, nullptr, nullptr, Qt::WindowFlags());
    auto* title = new QLabel(&w);
    auto* content = new QWidget(&w);
    auto* cst = new UTIL_CST(&w, "Reset", "CST_Menu", "CST_Exit");
    w.setTitleBarWidget(title);
    w.setContentWidget(content);
    w.setCSTWidget(cst);
    QCOMPARE(w.getTitleBarWidget(), title);
    QCOMPARE(w.getContentWidget(), content);
    QCOMPARE(w.getCSTWidget(), cst);
    // Still in the window's object tree, wherever the window keeps it.
    for (QWidget* part : { static_cast<QWidget*>(title), content, static_cast<QWidget*>(cst) })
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
