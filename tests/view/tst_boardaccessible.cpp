// SPDX-License-Identifier: MIT
// The board as a screen reader gets it: the accessible object "Board" and its
// description of the rows, the score and the end message. (The change events
// need a platform with accessibility: the end-to-end tests read them on the
// AT-SPI bus.)
#include "boardaccessible.h"
#include "gamestate.h"
#include "scriptedrandom.h"
#include "widget.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QTest>

namespace {

void setGame(const QString& cells, int points, int won, int over)
{
    testing::GameState { cells, points, won, over }.restore();
}

} // namespace

class TestBoardAccessible : public QObject
{
    Q_OBJECT

private slots:
    void init() { testing::ScriptedRandom::use({}); }

    void description_data();
    void description();
    void accessibleBoard();
};

void TestBoardAccessible::description_data()
{
    QTest::addColumn<QString>("cells");
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("won");
    QTest::addColumn<int>("over");
    QTest::addColumn<QString>("text");

    const QString rows = "Row 1: 2, empty, empty, 4. Row 2: empty, 16, empty, empty. "
                         "Row 3: empty, empty, 128, empty. Row 4: 1024, empty, empty, 2048. ";
    const QString cells = "2 . . 4 / . 16 . . / . . 128 . / 1024 . . 2048";
    QTest::newRow("playing") << cells << 3200 << 0 << 0 << rows + "Score: 3200.";
    QTest::newRow("won") << cells << 3200 << 1 << 0 << rows + "Score: 3200. You won!";
    QTest::newRow("over") << cells << 3200 << 0 << 1 << rows + "Score: 3200. Game Over!";
    // The overlay shows the win over a stuck board, and so does the text.
    QTest::newRow("won and over") << cells << 3200 << 1 << 1 << rows + "Score: 3200. You won!";
    QTest::newRow("a flag of 7 is set")
        << cells << 3200 << 0 << 7 << rows + "Score: 3200. Game Over!";
    QTest::newRow("empty board")
        << ". . . . / . . . . / . . . . / . . . ." << 0 << 0 << 0
        << "Row 1: empty, empty, empty, empty. Row 2: empty, empty, empty, empty. "
           "Row 3: empty, empty, empty, empty. Row 4: empty, empty, empty, empty. Score: 0.";
    // Values from an edited save file are read as they stand.
    QTest::newRow("odd values")
        << "-5 3 . . / . . . . / . . . . / . . . 4096" << -1 << 0 << 0
        << "Row 1: -5, 3, empty, empty. Row 2: empty, empty, empty, empty. "
           "Row 3: empty, empty, empty, empty. Row 4: empty, empty, empty, 4096. Score: -1.";
}

void TestBoardAccessible::description()
{
    QFETCH(QString, cells);
    QFETCH(int, score);
    QFETCH(int, won);
    QFETCH(int, over);
    QFETCH(QString, text);
    setGame(cells, score, won, over);
    QCOMPARE(boardDescription(), text);
}

void TestBoardAccessible::accessibleBoard()
{
    Widget view;
    view.resize(240, 258);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(iface);
    QCOMPARE(iface->object(), &view);
    QCOMPARE(iface->text(QAccessible::Name), QString("Board"));
    // Read live: whatever the game holds when the screen reader asks.
    setGame("2 . . . / . . . . / . . . . / . . . 4", 12, 0, 0);
    QCOMPARE(iface->text(QAccessible::Description), boardDescription());
    QVERIFY(iface->text(QAccessible::Description).startsWith("Row 1: 2, empty, empty, empty."));
    QVERIFY(iface->state().focusable);
}

QTEST_MAIN(TestBoardAccessible)
#include "tst_boardaccessible.moc"
