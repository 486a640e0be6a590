// SPDX-License-Identifier: MIT
// The popup menu over QMenu: items by id, the slots they call, check marks
// that only the program moves, submenus, and the look, check marks and
// submenu arrows included, at the scale of the screen they belong to.
#include "pixels.h"
#include "qpopupmenu.h"
#include "screenscale.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

namespace {

class Receiver : public QObject
{
    Q_OBJECT

public:
    int first = 0;
    int second = 0;

public slots:
    void onFirst() { ++first; }
    void onSecond() { ++second; }
};

} // namespace

class TestQPopupMenu : public QObject
{
    Q_OBJECT

private slots:
    void itemsInOrderWithIds();
    void automaticIds();
    void choosingCallsTheSlot();
    void checkMarks();
    void choosingDoesNotMoveTheCheckMark();
    void unknownIds();
    void submenu();
    void firstOpeningLikeLaterOnes();
    void menuScalesWithItsWindow_data();
    void menuScalesWithItsWindow();
};

void TestQPopupMenu::itemsInOrderWithIds()
{
    QWidget parent;
    Receiver r;
    auto* menu = new QPopupMenu(&parent, "menu");
    QCOMPARE(menu->parent(), &parent);
    QCOMPARE(menu->objectName(), QString("menu"));
    QCOMPARE(menu->insertItem("One", &r, SLOT(onFirst()), 0, 3), 3);
    menu->insertSeparator();
    QCOMPARE(menu->insertItem("Two", &r, SLOT(onSecond()), 0, 0), 0);

    const QList<QAction*> items = menu->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->text(), QString("One"));
    QVERIFY(items[1]->isSeparator());
    QCOMPARE(items[2]->text(), QString("Two"));
    QCOMPARE(menu->idAt(0), 3);
    QCOMPARE(menu->idAt(1), -1);
    QCOMPARE(menu->idAt(2), 0);
    QCOMPARE(menu->findItem(3), items[0]);
    QCOMPARE(menu->findItem(0), items[2]);
    QCOMPARE(menu->text(0), QString("Two"));
    // No item shows a check mark until the program sets one.
    QVERIFY(!items[0]->isCheckable());
    QVERIFY(!menu->isItemChecked(3));
}

void TestQPopupMenu::automaticIds()
{
    QPopupMenu menu;
    const int a = menu.insertItem("A", nullptr, nullptr);
    const int b = menu.insertItem("B", nullptr, nullptr);
    QVERIFY(a < -1);
    QVERIFY(b < -1);
    QVERIFY(a != b);
    QCOMPARE(menu.text(a), QString("A"));
    QCOMPARE(menu.text(b), QString("B"));
}

void TestQPopupMenu::choosingCallsTheSlot()
{
    QPopupMenu menu;
    Receiver r;
    menu.insertItem("One", &r, SLOT(onFirst()), 0, 1);
    menu.insertItem("Two", &r, SLOT(onSecond()), 0, 2);
    menu.findItem(2)->trigger();
    QCOMPARE(r.first, 0);
    QCOMPARE(r.second, 1);
    menu.findItem(1)->trigger();
    menu.findItem(1)->trigger();
    QCOMPARE(r.first, 2);
    QCOMPARE(r.second, 1);
}

void TestQPopupMenu::checkMarks()
{
    QPopupMenu menu;
    menu.insertItem("One", nullptr, nullptr, 0, 1);
    menu.insertItem("Two", nullptr, nullptr, 0, 2);
    menu.setItemChecked(1, true);
    QVERIFY(menu.isItemChecked(1));
    QVERIFY(!menu.isItemChecked(2));
    QVERIFY(menu.findItem(1)->isCheckable()); // what makes Qt draw the mark
    QVERIFY(menu.findItem(1)->isChecked());
    menu.setItemChecked(1, false);
    menu.setItemChecked(2, true);
    QVERIFY(!menu.isItemChecked(1));
    QVERIFY(menu.isItemChecked(2));
    menu.setItemChecked(2, true);
    QVERIFY(menu.isItemChecked(2));
}

void TestQPopupMenu::choosingDoesNotMoveTheCheckMark()
{
    QPopupMenu menu;
    Receiver r;
    menu.insertItem("On", &r, SLOT(onFirst()), 0, 1);
    menu.insertItem("Off", &r, SLOT(onSecond()), 0, 2);
    menu.setItemChecked(1, true);
    menu.setItemChecked(2, false);
    menu.findItem(1)->trigger();
    menu.findItem(2)->trigger();
    QCOMPARE(r.first, 1);
    QCOMPARE(r.second, 1);
    QVERIFY(menu.isItemChecked(1));
    QVERIFY(!menu.isItemChecked(2));
}

void TestQPopupMenu::unknownIds()
{
    QPopupMenu menu;
    menu.insertItem("One", nullptr, nullptr, 0, 1);
    QVERIFY(!menu.findItem(7));
    QVERIFY(!menu.isItemChecked(7));
    QVERIFY(menu.text(7).isNull());
    menu.setItemChecked(7, true); // nothing to check
    QVERIFY(!menu.isItemChecked(7));
    QCOMPARE(menu.idAt(5), -1);
    QCOMPARE(menu.idAt(-1), -1);
}

void TestQPopupMenu::submenu()
{
    QWidget parent;
    auto* menu = new QPopupMenu(&parent);
    auto* sub = new QPopupMenu(&parent);
    Receiver r;
    sub->insertItem("Inner", &r, SLOT(onFirst()), 0, 5);
    QCOMPARE(menu->insertItem("Outer", sub, 7), 7);
    QAction* outer = menu->findItem(7);
    QVERIFY(outer);
    QCOMPARE(outer->text(), QString("Outer"));
    QCOMPARE(outer->menu(), static_cast<QMenu*>(sub));
    // The submenu's items belong to it alone.
    QVERIFY(!menu->findItem(5));
    QCOMPARE(sub->text(5), QString("Inner"));

    menu->popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(outer);
    QTest::keyClick(menu, Qt::Key_Right);
    QTRY_VERIFY(sub->isVisible());
    menu->close();
}

// The look is set when a menu is first opened; that first opening must show
// the menu and its submenu, in their look and in their places, exactly as
// every later one. The menus hang off a shown window, as in the program.
void TestQPopupMenu::firstOpeningLikeLaterOnes()
{
    QWidget window;
    window.resize(240, 320);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* menu = new QPopupMenu(&window);
    auto* sub = new QPopupMenu(&window);
    Receiver r;
    menu->insertItem("First", &r, SLOT(onFirst()), 0, 1);
    menu->insertSeparator();
    menu->insertItem("Outer", sub, 7);
    sub->insertItem("Inner", &r, SLOT(onSecond()), 0, 5);
    sub->insertItem("Other", &r, SLOT(onSecond()), 0, 6);

    struct Opening
    {
        QRect menu;
        QRect sub;
        QColor menuBackground;
        QColor subBackground;
    };
    const auto open = [&](Opening* seen) {
        menu->popup(window.mapToGlobal(QPoint(10, 40)));
        if (!QTest::qWaitForWindowExposed(menu))
            return false;
        menu->setActiveAction(menu->findItem(7));
        QTest::keyClick(menu, Qt::Key_Right);
        if (!QTest::qWaitFor([&] { return sub->isVisible(); }))
            return false;
        // Inside the frame, in the padding: the menu's own background.
        seen->menu = menu->geometry();
        seen->sub = sub->geometry();
        seen->menuBackground = menu->grab().toImage().pixelColor(2, 2);
        seen->subBackground = sub->grab().toImage().pixelColor(2, 2);
        sub->close();
        menu->close();
        return QTest::qWaitFor([&] { return !menu->isVisible() && !sub->isVisible(); });
    };
    Opening first;
    Opening second;
    QVERIFY(open(&first));
    QVERIFY(open(&second));
    const QColor background(0xf4, 0xf1, 0xec);
    QCOMPARE(first.menuBackground, background);
    QCOMPARE(first.subBackground, background);
    QCOMPARE(first.menu, second.menu);
    QCOMPARE(first.sub, second.sub);
}

void TestQPopupMenu::menuScalesWithItsWindow_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::newRow("1") << 1.0;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("2") << 2.0;
    QTest::newRow("3") << 3.0;
    QTest::newRow("4") << 4.0;
}

// A menu of a window drawn at a scale opens that much larger, in its look,
// and so do the check mark of a checked item and the arrow of a submenu's
// item, as the menu shows them: that many times their size on the phone's
// screen, within a pixel of it. Once the window is drawn at 1 again, the
// menu is the same picture as at first, pixel for pixel.
void TestQPopupMenu::menuScalesWithItsWindow()
{
    QFETCH(qreal, scale);
    QWidget window;
    window.resize(240, 320);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* menu = new QPopupMenu(&window);
    auto* sub = new QPopupMenu(&window);
    Receiver r;
    menu->insertItem("Take Screenshot", &r, SLOT(onFirst()), 0, 0);
    menu->insertSeparator();
    menu->insertItem("Touch Sounds", &r, SLOT(onSecond()), 0, 4);
    menu->setItemChecked(4, true);
    sub->insertItem("Rounded", &r, SLOT(onSecond()), 0, 5);
    menu->insertItem("Tiles", sub, 7);

    struct Opened
    {
        QImage picture;
        QColor inside;
        QSize checkMark;
        QSize arrow;
    };
    const auto opened = [&](qreal at) {
        Opened seen;
        menu->popup(window.mapToGlobal(QPoint(0, 0)));
        if (QTest::qWaitForWindowExposed(menu)) {
            seen.picture = menu->grab().toImage();
            // In the padding inside the frame: the menu's background.
            const int padding = qRound(2 * at);
            seen.inside = seen.picture.pixelColor(seen.picture.width() / 2, padding);
            const QRgb background = testing::pixelAt(seen.picture, padding, padding);
            // The mark before the text, which starts 26 pixels into the
            // item; the arrow after "Tiles", in the item's right half.
            const QRect checked = menu->actionGeometry(menu->findItem(4));
            seen.checkMark = testing::inkBox(seen.picture, background,
                QRect(checked.left(), checked.top(), qRound(24 * at), checked.height()))
                                 .size();
            const QRect tiles = menu->actionGeometry(menu->findItem(7));
            seen.arrow = testing::inkBox(
                seen.picture, background, tiles.adjusted(tiles.width() / 2, 0, 0, 0))
                             .size();
        }
        menu->close();
        if (!QTest::qWaitFor([&] { return !menu->isVisible(); }))
            seen.picture = QImage();
        return seen;
    };
    const auto sizes = [](const QSize& shown, const QSize& phone) {
        return QStringLiteral("%1 x %2, %3 x %4 at scale 1")
            .arg(shown.width())
            .arg(shown.height())
            .arg(phone.width())
            .arg(phone.height());
    };

    const Opened atOne = opened(1);
    QVERIFY(!atOne.picture.isNull());
    QVERIFY(!atOne.checkMark.isEmpty());
    QVERIFY(!atOne.arrow.isEmpty());
    publishScreenScale(&window, scale);
    const Opened atScale = opened(scale);
    QVERIFY(!atScale.picture.isNull());
    // Type at whole pixel sizes: within a tenth of the scaled size.
    const QSize menuSize = atScale.picture.size();
    QVERIFY2(qAbs(menuSize.width() - atOne.picture.width() * scale)
                <= 0.1 * atOne.picture.width() * scale
            && qAbs(menuSize.height() - atOne.picture.height() * scale)
                <= 0.1 * atOne.picture.height() * scale,
        qPrintable(sizes(menuSize, atOne.picture.size())));
    QCOMPARE(atScale.inside, QColor(0xf4, 0xf1, 0xec));
    const auto near = [scale](const QSize& shown, const QSize& phone) {
        return qAbs(shown.width() - phone.width() * scale) <= scale
            && qAbs(shown.height() - phone.height() * scale) <= scale;
    };
    QVERIFY2(near(atScale.checkMark, atOne.checkMark),
        qPrintable(sizes(atScale.checkMark, atOne.checkMark)));
    QVERIFY2(near(atScale.arrow, atOne.arrow), qPrintable(sizes(atScale.arrow, atOne.arrow)));

    publishScreenScale(&window, 1);
    QCOMPARE(opened(1).picture, atOne.picture);
}

QTEST_MAIN(TestQPopupMenu)
#include "tst_qpopupmenu.moc"
