// SPDX-License-Identifier: MIT
// The popup menu over QMenu: items by id, the slots they call, check marks
// that only the program moves, submenus, and the look at the scale of the
// screen they belong to.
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
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("2") << 2.0;
    QTest::newRow("3") << 3.0;
}

// A menu of a window drawn at a scale opens that much larger, in its look;
// once the window is drawn at 1 again, exactly as large as at first.
void TestQPopupMenu::menuScalesWithItsWindow()
{
    QFETCH(qreal, scale);
    QWidget window;
    window.resize(240, 320);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* menu = new QPopupMenu(&window);
    Receiver r;
    menu->insertItem("Take Screenshot", &r, SLOT(onFirst()), 0, 0);
    menu->insertSeparator();
    menu->insertItem("Touch Sounds", &r, SLOT(onSecond()), 0, 4);
    menu->setItemChecked(4, true);

    const auto opened = [&] {
        menu->popup(window.mapToGlobal(QPoint(0, 0)));
        QSize size;
        QColor inside;
        if (QTest::qWaitForWindowExposed(menu)) {
            size = menu->size();
            inside = menu->grab().toImage().pixelColor(size.width() / 2, qRound(2 * scale));
        }
        menu->close();
        if (!QTest::qWaitFor([&] { return !menu->isVisible(); }))
            size = QSize();
        return std::make_pair(size, inside);
    };
    const auto atOne = opened();
    publishScreenScale(&window, scale);
    const auto atScale = opened();
    // Type at whole pixel sizes: within a tenth of the scaled size.
    QVERIFY2(qAbs(atScale.first.width() - atOne.first.width() * scale)
                <= 0.1 * atOne.first.width() * scale
            && qAbs(atScale.first.height() - atOne.first.height() * scale)
                <= 0.1 * atOne.first.height() * scale,
        qPrintable(QStringLiteral("%1 x %2, %3 x %4 at scale 1")
                       .arg(atScale.first.width())
                       .arg(atScale.first.height())
                       .arg(atOne.first.width())
                       .arg(atOne.first.height())));
    QCOMPARE(atScale.second, QColor(0xf4, 0xf1, 0xec));

    publishScreenScale(&window, 1);
    QCOMPARE(opened().first, atOne.first);
}

QTEST_MAIN(TestQPopupMenu)
#include "tst_qpopupmenu.moc"
