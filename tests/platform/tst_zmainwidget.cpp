// SPDX-License-Identifier: MIT
// The main-window base: a phone screen split into title bar, content and
// soft-key areas, and parts that are sized the moment they are handed
// over; the desktop's menu keys standing for the left soft key.
#include "keytaker.h"
#include "qpopupmenu.h"
#include "utilcst.h"
#include "zmainwidget.h"
#include "zpushbutton.h"

#include <QAction>
#include <QLabel>
#include <QTest>

using testing::KeyTaker;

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

// A screen with a focused content and a soft-key bar whose left key opens a
// two-entry menu.
struct MenuScreen
{
    ZMainWidget window { false, nullptr, nullptr, Qt::WindowFlags() };
    KeyTaker* content = new KeyTaker(&window);
    UTIL_CST* bar = new UTIL_CST(&window, "Reset", "CST_Menu", "CST_Exit");
    QPopupMenu* menu = new QPopupMenu(&window);

    MenuScreen()
    {
        window.setContentWidget(content);
        window.setCSTWidget(bar);
        menu->insertItem("First", nullptr, nullptr, 0, 0);
        menu->insertSeparator();
        menu->insertItem("Second", nullptr, nullptr, 0, 1);
        bar->getLeftBtn()->setPopup(menu);
    }
};

} // namespace

class TestZMainWidget : public QObject
{
    Q_OBJECT

private slots:
    void phoneScreenAtFirst();
    void partsFillTheirAreas();
    void contentHasItsSizeAtTheFirstPaint_data();
    void contentHasItsSizeAtTheFirstPaint();
    void replacingAPart();
    void menuKeysOpenTheLeftSoftKeysMenu_data();
    void menuKeysOpenTheLeftSoftKeysMenu();
    void otherKeysReachTheContent();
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
    QCOMPARE(w.screenRect(), QRect(0, 0, 240, 320));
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

void TestZMainWidget::menuKeysOpenTheLeftSoftKeysMenu_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("F10") << int(Qt::Key_F10);
    QTest::newRow("Menu") << int(Qt::Key_Menu);
}

void TestZMainWidget::menuKeysOpenTheLeftSoftKeysMenu()
{
    QFETCH(int, key);
    MenuScreen s;
    s.window.show();
    s.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.window));
    s.content->setFocus();

    // Where the soft key itself opens it.
    QTest::mouseClick(s.bar->getLeftBtn(), Qt::LeftButton);
    QTRY_VERIFY(s.menu->isVisible());
    const QRect byTouch = s.menu->geometry();
    QVERIFY(!s.menu->activeAction());
    s.menu->close();
    QTRY_VERIFY(!s.menu->isVisible());

    QTest::keyClick(s.window.windowHandle(), Qt::Key(key));
    QTRY_VERIFY(s.menu->isVisible());
    QCOMPARE(s.menu->geometry(), byTouch);
    // On its first entry, ready for Return.
    QCOMPARE(s.menu->activeAction(), s.menu->findItem(0));
    // The key is the menu's, not the content's.
    QCOMPARE(s.content->keys, QList<int>());
    s.menu->close();
}

void TestZMainWidget::otherKeysReachTheContent()
{
    MenuScreen s;
    s.window.show();
    s.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.window));
    s.content->setFocus();
    const QList<int> keys { Qt::Key_Left, Qt::Key_F9, Qt::Key_F11, Qt::Key_Escape, Qt::Key_Return,
        Qt::Key_PageUp };
    for (int key : keys)
        QTest::keyClick(s.window.windowHandle(), Qt::Key(key));
    QCOMPARE(s.content->keys, keys);
    QVERIFY(!s.menu->isVisible());
}

QTEST_MAIN(TestZMainWidget)
#include "tst_zmainwidget.moc"
