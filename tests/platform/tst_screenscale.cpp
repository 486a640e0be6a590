// SPDX-License-Identifier: MIT
// At what scale a widget is drawn: what its window published, for everything
// in the window and every popup that belongs to it; 1 anywhere else.
#include "screenscale.h"

#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <new>

namespace {

// A window with a widget in it, a widget in that, and two popups that belong
// to the inner one: a menu and a dialog, windows of their own.
struct Window
{
    QWidget window;
    QWidget* outer = new QWidget(&window);
    QWidget* inner = new QWidget(outer);
    QMenu* menu = new QMenu(inner);
    QDialog* dialog = new QDialog(inner);

    QList<const QWidget*> all() const { return { &window, outer, inner, menu, dialog }; }
};

} // namespace

class TestScreenScale : public QObject
{
    Q_OBJECT

private slots:
    void oneWhereNothingIsPublished();
    void everythingInTheWindowTakesItsScale_data();
    void everythingInTheWindowTakesItsScale();
    void theNearestPublisherDecides();
    void aWidgetTakesTheScaleOfWhereItIs();
    void aDestroyedPublisherLeavesOne();
};

void TestScreenScale::oneWhereNothingIsPublished()
{
    QCOMPARE(screenScaleOf(nullptr), 1.0);
    Window w;
    for (const QWidget* part : w.all())
        QCOMPARE(screenScaleOf(part), 1.0);
    publishScreenScale(nullptr, 2);
    QCOMPARE(screenScaleOf(nullptr), 1.0);
}

void TestScreenScale::everythingInTheWindowTakesItsScale_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::newRow("1.25") << 1.25;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("2") << 2.0;
    QTest::newRow("4.5") << 4.5;
}

// The window's parts and its popups at the window's scale; a window beside
// it at 1; published again, the new scale.
void TestScreenScale::everythingInTheWindowTakesItsScale()
{
    QFETCH(qreal, scale);
    Window w;
    Window beside;
    QVERIFY(w.menu->isWindow() && w.dialog->isWindow());
    publishScreenScale(&w.window, scale);
    for (const QWidget* part : w.all())
        QCOMPARE(screenScaleOf(part), scale);
    for (const QWidget* part : beside.all())
        QCOMPARE(screenScaleOf(part), 1.0);

    publishScreenScale(&w.window, 1);
    for (const QWidget* part : w.all())
        QCOMPARE(screenScaleOf(part), 1.0);
    publishScreenScale(&w.window, scale * 2);
    QCOMPARE(screenScaleOf(w.dialog), scale * 2);
}

// A part that publishes a scale of its own decides for what it holds.
void TestScreenScale::theNearestPublisherDecides()
{
    Window w;
    publishScreenScale(&w.window, 2);
    publishScreenScale(w.inner, 3);
    QCOMPARE(screenScaleOf(&w.window), 2.0);
    QCOMPARE(screenScaleOf(w.outer), 2.0);
    QCOMPARE(screenScaleOf(w.inner), 3.0);
    QCOMPARE(screenScaleOf(w.menu), 3.0);
    QCOMPARE(screenScaleOf(w.dialog), 3.0);
}

// Moved to another window, a widget is drawn at that window's scale.
void TestScreenScale::aWidgetTakesTheScaleOfWhereItIs()
{
    Window first;
    Window second;
    publishScreenScale(&first.window, 1.5);
    publishScreenScale(&second.window, 3);
    first.dialog->setParent(second.outer, first.dialog->windowFlags());
    QCOMPARE(screenScaleOf(first.dialog), 3.0);
    first.outer->setParent(nullptr);
    QCOMPARE(screenScaleOf(first.inner), 1.0);
    QCOMPARE(screenScaleOf(first.menu), 1.0);
    delete first.outer;
}

// What a destroyed window published goes with it: another widget made at
// the same address starts at 1.
void TestScreenScale::aDestroyedPublisherLeavesOne()
{
    alignas(QWidget) unsigned char place[sizeof(QWidget)];
    auto* first = new (place) QWidget;
    auto* part = new QWidget(first);
    publishScreenScale(first, 2);
    QCOMPARE(screenScaleOf(part), 2.0);
    first->~QWidget();

    auto* second = new (place) QWidget;
    QCOMPARE(static_cast<void*>(second), static_cast<void*>(first));
    QCOMPARE(screenScaleOf(second), 1.0);
    QCOMPARE(screenScaleOf(new QWidget(second)), 1.0);
    second->~QWidget();
}

QTEST_MAIN(TestScreenScale)
#include "tst_screenscale.moc"
