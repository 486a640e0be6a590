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
    void areasTileTheScreen();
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

void TestZMainWidget::areasTileTheScreen()
{
    ZMainWidget w(false, nullptr, nullptr, Qt::WindowFlags());
    const QRect title = w.titleBarRect();
    const QRect content = w.contentRect();
    const QRect cst = w.cstRect();
    QCOMPARE(title.top(), 0);
    QCOMPARE(content.top(), title.bottom() + 1);
    QCOMPARE(cst.top(), content.bottom() + 1);
    QCOMPARE(cst.bottom(), 319);
    for (const QRect& r : { title, content, cst }) {
        QCOMPARE(r.left(), 0);
        QCOMPARE(r.width(), 240);
        QVERIFY(r.height() > 0);
    }
    QCOMPARE(cst.height(), int(UTIL_CST::barHeight));
    // Room for the 4 x 4 board of 48-pixel tiles on a 53-pixel pitch.
    QVERIFY(content.height() >= 4 + 3 * 53 + 48 + 4);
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
    QCOMPARE(QRect(title->mapTo(&w, QPoint(0, 0)), title->size()), w.titleBarRect());
    QCOMPARE(QRect(content->mapTo(&w, QPoint(0, 0)), content->size()), w.contentRect());
    QCOMPARE(QRect(cst->mapTo(&w, QPoint(0, 0)), cst->size()), w.cstRect());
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
    QCOMPARE(content->size(), w.contentRect().size());
    if (!showFirst)
        w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(content->paints > 0);
    QCOMPARE(content->atFirstPaint, w.contentRect().size());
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
