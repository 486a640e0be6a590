// SPDX-License-Identifier: MIT
// The reporting helpers: the box that createMessageBox hands out, the system
// icons by name, and the one report a command makes.
#include "boxcloser.h"
#include "messagebox.h"
#include "resiconreader.h"
#include "zmessagebox.h"

#include <QPushButton>
#include <QTest>

using namespace testing;

// Checks the message box helpers against real widgets: a fresh box, icon lookup by name, and a
// complete report. Qt Test runs the private slots in order and calls a slot once for each row that
// its _data partner adds, so the two must agree on column names and types. Each test that makes
// boxes gives them a parent on its own stack, then searches that parent's children to count them.
class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void createdBox_data();
    void createdBox();
    void icons_data();
    void icons();
    void unknownIcon();
    void reportShowsOneBox_data();
    void reportShowsOneBox();
};

void TestMessageBox::createdBox_data()
{
    QTest::addColumn<QString>("caption");
    QTest::newRow("OK") << QString("OK");
    QTest::newRow("Close") << QString("Close");
}

void TestMessageBox::createdBox()
{
    QFETCH(QString, caption);
    QWidget parent;
    ZMessageBox* box = createMessageBox(&parent, caption);
    QVERIFY(box);
    QCOMPARE(box->parentWidget(), &parent);
    // The size check has to come before first(): a failed QCOMPARE returns from the slot, so an
    // empty list is never read.
    const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.first()->text(), caption);
    QVERIFY(box->text().isEmpty());
    QVERIFY(box->iconPixmap().isNull());
    QVERIFY(!box->isVisible());
    QVERIFY(box->isModal());
    // A new box each time: callers delete theirs after showing it.
    ZMessageBox* other = createMessageBox(&parent, caption);
    QVERIFY(other != box);
    delete other;
    delete box;
    // Deleting a child takes it off the parent's list, so the parent will not delete it again. Had
    // a check failed earlier, the parent's destructor would have freed the boxes.
    QVERIFY(parent.findChildren<ZMessageBox*>().isEmpty());
}

void TestMessageBox::icons_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("complete") << QByteArray("Dialog_Complete");
    QTest::newRow("error") << QByteArray("Dialog_Error");
    QTest::newRow("exclamation") << QByteArray("Dialog_Exclamatory_Mark");
}

void TestMessageBox::icons()
{
    QFETCH(QByteArray, name);
    const QPixmap icon = resourceIcon(name.constData());
    // Checked first because two null images compare equal: a name that neither side knew would
    // otherwise pass the comparison below.
    QVERIFY(!icon.isNull());
    RES_ICON_Reader reader;
    QCOMPARE(icon.toImage(), reader.getIcon(name.constData(), true).toImage());
}

void TestMessageBox::unknownIcon()
{
    QVERIFY(resourceIcon("Dialog_Nothing").isNull());
}

void TestMessageBox::reportShowsOneBox_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("icon");
    QTest::newRow("success") << QString("OK") << QString("<h3>Done!</h3><br>All of it.")
                             << QByteArray("Dialog_Complete");
    QTest::newRow("failure") << QString("OK") << QString("<h3>Error!</h3><br>None of it.")
                             << QByteArray("Dialog_Error");
    QTest::newRow("About") << QString("Close") << QString("<h3>About</h3>")
                           << QByteArray("Dialog_Exclamatory_Mark");
}

void TestMessageBox::reportShowsOneBox()
{
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(QByteArray, icon);
    QWidget parent;
    BoxCloser closer;
    // The box is made before the work, and waits unseen until it is done.
    int boxesAtWork = -1;
    bool shownAtWork = true;
    reportOutcome(&parent, caption, [&] {
        const QList<ZMessageBox*> boxes = parent.findChildren<ZMessageBox*>();
        boxesAtWork = int(boxes.size());
        // An empty list counts as shown, which keeps first() off it and fails the test.
        shownAtWork = boxes.isEmpty() || boxes.first()->isVisible();
        return Outcome { text, resourceIcon(icon.constData()) };
    });
    // Checked out here because QCOMPARE returns without a value on failure, which a lambda
    // returning an Outcome cannot do.
    QCOMPARE(boxesAtWork, 1);
    QVERIFY(!shownAtWork);

    // One box, run modally until it was closed, then deleted.
    QCOMPARE(closer.seen.size(), 1);
    const SeenBox& box = closer.seen.first();
    QCOMPARE(box.parent, &parent);
    QCOMPARE(box.buttons, 1);
    QCOMPARE(box.caption, caption);
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, resourceIcon(icon.constData()).toImage());
    QVERIFY(parent.findChildren<ZMessageBox*>().isEmpty());
}

// Supplies main() with the application object that must exist before any widget or pixmap is made.
QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
