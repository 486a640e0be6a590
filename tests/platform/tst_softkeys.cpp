// SPDX-License-Identifier: MIT
// The soft-key bar and its buttons: the middle text and the outer icons, no
// keyboard focus ever, clicks, the popup that opens above the bar, all of it
// larger on a screen shown larger, and the desktop's menu keys standing for
// the left soft key.
#include "keytaker.h"
#include "pixels.h"
#include "qpopupmenu.h"
#include "resiconreader.h"
#include "utilcst.h"
#include "zmainwidget.h"
#include "zpushbutton.h"

#include <QAction>
#include <QFontInfo>
#include <QSignalSpy>
#include <QTest>

using testing::KeyTaker;

namespace {

QImage iconImage(const QPushButton* b)
{
    return b->icon().pixmap(b->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage readerImage(const char* name, qreal ratio = 1)
{
    QImage image = RES_ICON_Reader()
                       .getIcon(name, true, ratio)
                       .toImage()
                       .convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    return image;
}

// A 240 x 320 screen with a focused key taker above the bar.
struct Screen
{
    QWidget window;
    KeyTaker* board;
    UTIL_CST* bar;

    Screen()
        : board(new KeyTaker(&window))
        , bar(new UTIL_CST(&window, "Reset", "CST_Menu", "CST_Exit"))
    {
        window.resize(240, 320);
        board->setGeometry(0, 0, 240, 320 - UTIL_CST::barHeight);
        bar->move(0, 320 - UTIL_CST::barHeight);
        window.show();
        window.activateWindow();
    }
};

// A main window with a focused content and, unless told otherwise, a
// soft-key bar whose left key opens a two-entry menu.
struct MenuScreen
{
    ZMainWidget window { false, nullptr, nullptr, Qt::WindowFlags() };
    KeyTaker* content = new KeyTaker(&window);
    UTIL_CST* bar = nullptr;
    QPopupMenu* menu = new QPopupMenu(&window);

    explicit MenuScreen(bool withBar = true)
    {
        window.setContentWidget(content);
        menu->insertItem("First", nullptr, nullptr, 0, 0);
        menu->insertSeparator();
        menu->insertItem("Second", nullptr, nullptr, 0, 1);
        if (withBar) {
            bar = new UTIL_CST(&window, "Reset", "CST_Menu", "CST_Exit");
            window.setCSTWidget(bar);
            bar->getLeftBtn()->setPopup(menu);
        }
    }

    // Shown, active, at that size, the content holding the keyboard focus.
    bool show(const QSize& size = QSize(240, 320))
    {
        window.resize(size);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        content->setFocus();
        return window.size() == size;
    }
};

} // namespace

class TestSoftKeys : public QObject
{
    Q_OBJECT

private slots:
    void threeButtons();
    void buttonsNeverTakeTheFocus();
    void clicks();
    void popupOpensAboveTheBar();
    void buttonWithoutPopup();
    void keysShowOnlyTheirLabelTillHeld();
    void keysScaleWithTheScreen_data();
    void keysScaleWithTheScreen();
    void menuKeysOpenTheLeftKeysMenu_data();
    void menuKeysOpenTheLeftKeysMenu();
    void menuKeysWithoutABar_data();
    void menuKeysWithoutABar();
    void otherKeysReachTheContent();
};

void TestSoftKeys::threeButtons()
{
    QWidget parent;
    parent.resize(240, 320);
    UTIL_CST bar(&parent, "Reset", "CST_Menu", "CST_Exit");
    ZPushButton* left = bar.getLeftBtn();
    ZPushButton* mid = bar.getMidBtn();
    ZPushButton* right = bar.getRightBtn();
    QVERIFY(left && mid && right);
    QVERIFY(left != mid && mid != right && left != right);
    QCOMPARE(bar.parentWidget(), &parent);
    QCOMPARE(left->parentWidget(), &bar);
    QCOMPARE(mid->text(), QString("Reset"));
    QVERIFY(left->text().isEmpty());
    QVERIFY(right->text().isEmpty());
    QVERIFY(mid->icon().isNull());
    QCOMPARE(iconImage(left), readerImage("CST_Menu"));
    QCOMPARE(iconImage(right), readerImage("CST_Exit"));
    QCOMPARE(bar.size(), QSize(240, UTIL_CST::barHeight));
    // Left, middle, right, side by side within the bar.
    QVERIFY(left->geometry().right() < mid->geometry().left());
    QVERIFY(mid->geometry().right() < right->geometry().left());
    QVERIFY(bar.rect().contains(left->geometry()));
    QVERIFY(bar.rect().contains(right->geometry()));
}

void TestSoftKeys::buttonsNeverTakeTheFocus()
{
    Screen s;
    QVERIFY(QTest::qWaitForWindowActive(&s.window));
    s.board->setFocus();
    QCOMPARE(QApplication::focusWidget(), s.board);
    for (ZPushButton* b : { s.bar->getLeftBtn(), s.bar->getMidBtn(), s.bar->getRightBtn() }) {
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), s.board);
    }
    // Tab cannot move the focus onto the bar either.
    QTest::keyClick(s.window.windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), s.board);
    s.board->keys.clear();
    QTest::keyClick(s.window.windowHandle(), Qt::Key_Left);
    QTest::keyClick(s.window.windowHandle(), Qt::Key_Down);
    QCOMPARE(s.board->keys, (QList<int> { Qt::Key_Left, Qt::Key_Down }));
}

void TestSoftKeys::clicks()
{
    Screen s;
    QSignalSpy mid(s.bar->getMidBtn(), &QPushButton::clicked);
    QSignalSpy right(s.bar->getRightBtn(), &QPushButton::clicked);
    QTest::mouseClick(s.bar->getMidBtn(), Qt::LeftButton);
    QCOMPARE(mid.count(), 1);
    QCOMPARE(right.count(), 0);
    QTest::mouseClick(s.bar->getRightBtn(), Qt::LeftButton);
    QCOMPARE(mid.count(), 1);
    QCOMPARE(right.count(), 1);
}

void TestSoftKeys::popupOpensAboveTheBar()
{
    Screen s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    auto* menu = new QPopupMenu(&s.window);
    menu->insertItem("First", nullptr, nullptr, 0, 0);
    menu->insertItem("Second", nullptr, nullptr, 0, 1);
    ZPushButton* left = s.bar->getLeftBtn();
    left->setPopup(menu);
    QCOMPARE(left->popup(), menu);
    QVERIFY(!menu->isVisible());
    QTest::mouseClick(left, Qt::LeftButton);
    QTRY_VERIFY(menu->isVisible());
    const QRect shown = menu->geometry();
    const int buttonTop = left->mapToGlobal(QPoint(0, 0)).y();
    QCOMPARE(shown.bottom(), buttonTop - 1);
    QCOMPARE(shown.left(), s.window.mapToGlobal(QPoint(0, 0)).x());
    menu->close();
}

void TestSoftKeys::buttonWithoutPopup()
{
    Screen s;
    QVERIFY(!s.bar->getMidBtn()->popup());
    QTest::mouseClick(s.bar->getMidBtn(), Qt::LeftButton);
    QVERIFY(!QApplication::activePopupWidget());
}

// The bar's own gradient shows through a key but for its label; a key held
// down lays a light patch with rounded corners over it.
void TestSoftKeys::keysShowOnlyTheirLabelTillHeld()
{
    Screen s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    ZPushButton* mid = s.bar->getMidBtn();
    const QRect key = mid->geometry();
    const auto shown
        = [&] { return s.bar->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage up = shown();
    mid->setDown(true);
    const QImage down = shown();
    mid->setDown(false);
    const QImage again = shown();
    QCOMPARE(again, up);

    // Beside the label: the bar's colour in each row, across the key, while
    // it is up; lighter by the patch's white while it is held.
    for (const int y : { key.top() + 3, key.center().y(), key.bottom() - 3 }) {
        const QRgb bar = up.pixel(key.right() + 2, y);
        for (const int x : { key.left() + 4, key.right() - 4 }) {
            QCOMPARE(up.pixel(x, y), bar);
            const QColor held(down.pixel(x, y));
            const QColor under(bar);
            QVERIFY2(held.red() > under.red() + 20 && held.green() > under.green() + 20
                    && held.blue() > under.blue() + 20,
                qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
        }
    }
    // The patch's corners are rounded off: its very corner stays the bar's.
    QCOMPARE(down.pixel(key.topLeft()), up.pixel(key.topLeft()));
    QCOMPARE(down.pixel(key.bottomRight()), up.pixel(key.bottomRight()));

    // The label, in light bold type, in the key's middle.
    const qsizetype light = testing::pixelsOf(up, qRgb(0xf2, 0xf2, 0xf2), key).size();
    QVERIFY2(light > 40, qPrintable(QString::number(light)));
    QVERIFY(mid->font().bold());
}

void TestSoftKeys::keysScaleWithTheScreen_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QSize>("bar");
    QTest::addColumn<QRect>("left");
    QTest::addColumn<QRect>("mid");
    QTest::addColumn<QRect>("right");
    QTest::addColumn<QSize>("icon");
    // On the phone: keys 2 pixels in from the bar's edges, the outer two 56
    // wide, the middle one between them 4 pixels off each; icons of 22.
    QTest::newRow("1.5") << 1.5 << QSize(360, 51) << QRect(3, 3, 84, 45) << QRect(90, 3, 180, 45)
                         << QRect(273, 3, 84, 45) << QSize(33, 33);
    QTest::newRow("2") << 2.0 << QSize(480, 68) << QRect(4, 4, 112, 60) << QRect(120, 4, 240, 60)
                       << QRect(364, 4, 112, 60) << QSize(44, 44);
    QTest::newRow("3") << 3.0 << QSize(720, 102) << QRect(6, 6, 168, 90) << QRect(180, 6, 360, 90)
                       << QRect(546, 6, 168, 90) << QSize(66, 66);
}

// On a screen shown at a scale, the bar and its keys take the phone's places
// times the scale, the label's type grows alike, and the icons are drawn
// anew with as many pixels as they are shown with.
void TestSoftKeys::keysScaleWithTheScreen()
{
    QFETCH(qreal, scale);
    QFETCH(QSize, bar);
    QFETCH(QRect, left);
    QFETCH(QRect, mid);
    QFETCH(QRect, right);
    QFETCH(QSize, icon);

    ZMainWidget window(false, nullptr, nullptr, Qt::WindowFlags());
    auto* keys = new UTIL_CST(&window, "Reset", "CST_Menu", "CST_Exit");
    window.setCSTWidget(keys);
    window.resize(qRound(240 * scale), qRound(320 * scale));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(keys->size(), bar);
    QCOMPARE(keys->getLeftBtn()->geometry(), left);
    QCOMPARE(keys->getMidBtn()->geometry(), mid);
    QCOMPARE(keys->getRightBtn()->geometry(), right);
    QCOMPARE(keys->getLeftBtn()->iconSize(), icon);
    QCOMPARE(iconImage(keys->getLeftBtn()), readerImage("CST_Menu", scale));
    QCOMPARE(iconImage(keys->getRightBtn()), readerImage("CST_Exit", scale));
    QCOMPARE(iconImage(keys->getLeftBtn()).size(), icon);
    const QFont phoneFont = UTIL_CST(nullptr, "Reset", "CST_Menu", "CST_Exit").getMidBtn()->font();
    QCOMPARE(keys->getMidBtn()->font().pointSizeF(), phoneFont.pointSizeF() * scale);
    QVERIFY(qAbs(QFontInfo(keys->getMidBtn()->font()).pixelSize()
                - QFontInfo(phoneFont).pixelSize() * scale)
        <= 1);

    // Back at the phone's size, the phone's bar again.
    window.resize(240, 320);
    QTRY_COMPARE(keys->size(), QSize(240, UTIL_CST::barHeight));
    QCOMPARE(keys->getLeftBtn()->geometry(), QRect(2, 2, 56, 30));
    QCOMPARE(iconImage(keys->getLeftBtn()), readerImage("CST_Menu"));
}

void TestSoftKeys::menuKeysOpenTheLeftKeysMenu_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QSize>("window");
    for (const qreal scale : { 1.0, 2.0 }) {
        const QSize window(qRound(240 * scale), qRound(320 * scale));
        QTest::addRow("F10, at %g", scale) << int(Qt::Key_F10) << window;
        QTest::addRow("Menu, at %g", scale) << int(Qt::Key_Menu) << window;
    }
}

// F10 and the Menu key open the left key's menu where a tap on the key opens
// it, on its first entry; the content never sees them.
void TestSoftKeys::menuKeysOpenTheLeftKeysMenu()
{
    QFETCH(int, key);
    QFETCH(QSize, window);
    MenuScreen s;
    QVERIFY(s.show(window));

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
    QCOMPARE(s.content->keys, QList<int>());
    s.menu->close();
}

void TestSoftKeys::menuKeysWithoutABar_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("F10") << int(Qt::Key_F10);
    QTest::newRow("Menu") << int(Qt::Key_Menu);
}

// A window without a soft-key bar does nothing with the keys, and a bar in
// another window does not answer them: no menu opens, and the focused widget
// gets the key as it gets any other.
void TestSoftKeys::menuKeysWithoutABar()
{
    QFETCH(int, key);
    MenuScreen other;
    QVERIFY(other.show());
    MenuScreen bare(false);
    QVERIFY(bare.show());
    QTest::keyClick(bare.window.windowHandle(), Qt::Key(key));
    QCOMPARE(bare.content->keys, QList<int> { key });
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(!bare.menu->isVisible());
    QVERIFY(!other.menu->isVisible());
    QCOMPARE(other.content->keys, QList<int>());
}

void TestSoftKeys::otherKeysReachTheContent()
{
    MenuScreen s;
    QVERIFY(s.show());
    const QList<int> keys { Qt::Key_Left, Qt::Key_F9, Qt::Key_F11, Qt::Key_Escape, Qt::Key_Return,
        Qt::Key_PageUp };
    for (int key : keys)
        QTest::keyClick(s.window.windowHandle(), Qt::Key(key));
    QCOMPARE(s.content->keys, keys);
    QVERIFY(!s.menu->isVisible());
}

QTEST_MAIN(TestSoftKeys)
#include "tst_softkeys.moc"
