// SPDX-License-Identifier: MIT
// The soft-key bar and its buttons: the middle text and the outer icons, no
// keyboard focus ever, clicks, and the popup that opens above the bar.
#include "keytaker.h"
#include "pixels.h"
#include "qpopupmenu.h"
#include "resiconreader.h"
#include "utilcst.h"
#include "zpushbutton.h"

#include <QSignalSpy>
#include <QTest>

using testing::KeyTaker;

namespace {

QImage iconImage(const QPushButton* b)
{
    return b->icon().pixmap(b->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage readerImage(const char* name)
{
    return RES_ICON_Reader().getIcon(name, true).toImage().convertToFormat(QImage::Format_ARGB32);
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

QTEST_MAIN(TestSoftKeys)
#include "tst_softkeys.moc"
