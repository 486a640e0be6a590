// SPDX-License-Identifier: MIT
// The game core played through its own functions and key codes, with a
// scripted random source so that every new tile is known.
#include "boardtext.h"
#include "game.h"
#include "gamekeys.h"
#include "scriptedrandom.h"
#include "turncheck.h"

#include <QTest>

#include <algorithm>
#include <climits>

using namespace testing;

namespace {

// Cells left as "." parse to 0, so this text gives a board of sixteen zeros.
const char* const emptyBoard = ". . . . / . . . . / . . . . / . . . .";

// Puts the shared globals in a known state: empty board, zero score, both flags clear, and no
// queued draws, so that each unscripted draw gives 0. The state belongs to the game core rather
// than to the test object, so whatever one test leaves behind would otherwise reach the next.
void startGame()
{
    // Comes before initGame, which starts a game and draws for its tiles; those draws then come
    // from the script and not from whatever source the previous test installed.
    ScriptedRandom::use({});
    initGame(Reset, Left, Right, Up, Down);
    // initGame has just placed its opening tiles. The tests want to begin with no tiles, so the
    // board is emptied again afterwards.
    setBoard(emptyBoard);
    score = 0;
    gameWon = 0;
    gameOver = 0;
}

// Counts every non-zero cell, so a negative value would count as a tile too.
int tileCount()
{
    int n = 0;
    for (int v : board)
        n += v != 0;
    return n;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the slot of the same name without that ending. A new table test therefore needs both
// declarations, with matching names.
class TestGame : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so a row can
    // rely on an empty board and clear flags without setting them itself.
    void init() { startGame(); }

    void initGameBindsKeysAndStartsAGame();
    void newGameUsesFourDraws();
    void spawnIndex_data();
    void spawnIndex();
    void spawnValue_data();
    void spawnValue();
    void spawnOnFullOrNearlyFullBoard();
    void collectFreeCellsListsInIndexOrder();
    void mergeLine_data();
    void mergeLine();
    void rotateBoard_data();
    void rotateBoard();
    void moves_data();
    void moves();
    void scanOrderFollowsTheMove_data();
    void scanOrderFollowsTheMove();
    void canMove_data();
    void canMove();
    void turns_data();
    void turns();
    void resetWorksInEveryState_data();
    void resetWorksInEveryState();
    void extremeValuesWrapAround();
    void wholeGamesPlayByKeys();
};

void TestGame::initGameBindsKeysAndStartsAGame()
{
    // These bindings were made by the initGame call in startGame, which init has already run.
    QCOMPARE(keyReset, int(Reset));
    QCOMPARE(keyLeft, int(Left));
    QCOMPARE(keyRight, int(Right));
    QCOMPARE(keyUp, int(Up));
    QCOMPARE(keyDown, int(Down));

    // With the program's own random source the first game has two tiles.
    gameRandom = std::rand;
    // Called a second time because startGame wiped the first game's tiles. The draws are now
    // unscripted, so the checks below hold for any outcome: two tiles, each a 2 or a 4.
    initGame(Reset, Left, Right, Up, Down);
    QCOMPARE(tileCount(), 2);
    for (int v : board)
        QVERIFY(v == 0 || v == 2 || v == 4);
    QCOMPARE(score, 0);
    QCOMPARE(gameWon, 0);
    QCOMPARE(gameOver, 0);
}

void TestGame::newGameUsesFourDraws()
{
    // Every piece of state is made dirty first, with a full board, a score, both flags and both
    // scratch lines. Anything newGame failed to clear would show up in the checks below.
    setBoard("2 4 8 16 / 32 64 128 256 / 2 4 8 16 / 32 64 128 256");
    score = 99;
    gameWon = 1;
    gameOver = 7;
    packedLine[2] = 5;
    mergedLine[1] = 5;
    ScriptedRandom::use({ 10, 20, 30, 40 });
    // The draws go in pairs, position then value. 10 picks cell 1, and 20 makes it a 2. The second
    // list of free cells no longer holds cell 1 and runs 0, 2, 3, 4, 5 and on, so its index 4 is
    // cell 5. 40 makes that tile a 2 as well.
    newGame();
    // Cell 1 is (11 * 16 / 100) mod 16; cell 5 is list index (31 * 15 / 100) mod 15 = 4.
    QCOMPARE(boardText(), canonical(". 2 . . / . 2 . . / . . . . / . . . ."));
    QCOMPARE(ScriptedRandom::draws(), 4);
    QCOMPARE(score, 0);
    QCOMPARE(gameWon, 0);
    QCOMPARE(gameOver, 0);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(packedLine[i], 0);
        QCOMPARE(mergedLine[i], 0);
    }
}

void TestGame::spawnIndex_data()
{
    QTest::addColumn<int>("freeCount");
    QTest::addColumn<int>("draw");
    QTest::addColumn<int>("index");

    // The expected index is ((r + 1) * n / 100) mod n, with r the draw mod 100 and integer
    // division. With 16 free, r = 5 gives 96 / 100 = 0 and r = 6 gives 112 / 100 = 1. At r = 99
    // the quotient is 16, one past the list, and the final mod brings it back to 0.
    QTest::newRow("16 free, r = 0") << 16 << 0 << 0;
    QTest::newRow("16 free, r = 5") << 16 << 5 << 0;
    QTest::newRow("16 free, r = 6") << 16 << 6 << 1;
    QTest::newRow("16 free, r = 93") << 16 << 93 << 15;
    QTest::newRow("16 free, r = 99 wraps") << 16 << 99 << 0;
    QTest::newRow("16 free, rand 1099 is r = 99") << 16 << 1099 << 0;
    QTest::newRow("1 free, r = 0") << 1 << 0 << 0;
    QTest::newRow("1 free, r = 57") << 1 << 57 << 0;
    QTest::newRow("1 free, r = 99") << 1 << 99 << 0;
    // The boundary between the two halves: 50 * 2 / 100 = 1, while 49 * 2 / 100 = 0.
    QTest::newRow("2 free, r = 49") << 2 << 49 << 1;
    QTest::newRow("2 free, r = 48") << 2 << 48 << 0;
    QTest::newRow("15 free, r = 30") << 15 << 30 << 4;
}

void TestGame::spawnIndex()
{
    QFETCH(int, freeCount);
    QFETCH(int, draw);
    QFETCH(int, index);

    // Fill the board from the end so that cells 0 .. freeCount - 1 are free.
    for (int i = freeCount; i < 16; ++i)
        board[i] = 8;
    // Free cells are listed in index order and the free ones are exactly the first freeCount
    // cells, so a list index is also a cell index here. The second draw, 0, makes the tile a 2.
    ScriptedRandom::use({ draw, 0 });
    spawnTiles(1);
    QCOMPARE(board[index], 2);
    QCOMPARE(tileCount(), 16 - freeCount + 1);
}

void TestGame::spawnValue_data()
{
    QTest::addColumn<int>("draw");
    QTest::addColumn<int>("value");

    // With s = draw mod 100 + 1, an s below 90 gives a 2 and the rest give a 4. Draws 88 and 89
    // stand on either side of that limit.
    QTest::newRow("0 gives 2") << 0 << 2;
    QTest::newRow("88 (s = 89) gives 2") << 88 << 2;
    QTest::newRow("89 (s = 90) gives 4") << 89 << 4;
    QTest::newRow("99 gives 4") << 99 << 4;
    QTest::newRow("188 is 88") << 188 << 2;
}

void TestGame::spawnValue()
{
    QFETCH(int, draw);
    QFETCH(int, value);

    // The first draw sends the tile to cell 0 of the empty board, which leaves the second draw
    // alone to decide the value.
    ScriptedRandom::use({ 0, draw });
    spawnTiles(1);
    QCOMPARE(board[0], value);
}

void TestGame::spawnOnFullOrNearlyFullBoard()
{
    const char* full = "2 4 2 4 / 4 2 4 2 / 2 4 2 4 / 4 2 4 2";
    setBoard(full);
    ScriptedRandom::use({ 50, 50 });
    // With no free cell the function must return before it draws; a draw spent here would shift
    // every later number in a scripted test.
    spawnTiles(1);
    QCOMPARE(boardText(), canonical(full));
    QCOMPARE(ScriptedRandom::draws(), 0);

    setBoard("2 4 2 4 / 4 2 4 2 / 2 4 . 4 / 4 2 4 2");
    ScriptedRandom::use({ 73, 99, 50, 50 });
    // Two tiles are asked for but only cell 10 is free. Draw 73 gives 74 * 1 / 100 = 0, the only
    // list entry, and 99 makes it a 4. The board is then full, so the second tile takes no draws
    // and both 50s stay in the queue.
    spawnTiles(2);
    QCOMPARE(boardText(), canonical("2 4 2 4 / 4 2 4 2 / 2 4 4 4 / 4 2 4 2"));
    QCOMPARE(ScriptedRandom::draws(), 2);

    ScriptedRandom::use({});
    spawnTiles(0);
    spawnTiles(-3);
    QCOMPARE(ScriptedRandom::draws(), 0);
}

void TestGame::collectFreeCellsListsInIndexOrder()
{
    // The call on an empty board also fills all sixteen entries of freeCells, which prepares the
    // stale pointers that the last loop needs.
    QCOMPARE(collectFreeCells(), 16);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(freeCells[i], &board[i]);

    setBoard("2 . . 2 / . 2 2 . / 2 2 2 2 / . . . 2");
    const int expected[] = { 1, 2, 4, 7, 12, 13, 14 };
    QCOMPARE(collectFreeCells(), 7);
    for (int i = 0; i < 7; ++i)
        QCOMPARE(freeCells[i], &board[expected[i]]);
    // Entries past the returned count must be null. Without that clearing, the pointers from the
    // first call would still be there.
    for (int i = 7; i < 16; ++i)
        QCOMPARE(freeCells[i], nullptr);
}

void TestGame::mergeLine_data()
{
    QTest::addColumn<QList<int>>("packed");
    QTest::addColumn<QList<int>>("merged");
    QTest::addColumn<int>("scoreGain");
    QTest::addColumn<int>("won");

    // A tile made by a merge does not merge again in the same line, so four 2s give 4 4 and not 8.
    // The gain is the sum of the merged values, 4 + 4 = 8. For the same reason the new 4 in the
    // next two rows stays apart from the 4 beside it.
    QTest::newRow("2 2 2 2") << QList<int> { 2, 2, 2, 2 } << QList<int> { 4, 4, 0, 0 } << 8 << 0;
    QTest::newRow("4 2 2") << QList<int> { 4, 2, 2, 0 } << QList<int> { 4, 4, 0, 0 } << 4 << 0;
    QTest::newRow("2 2 4") << QList<int> { 2, 2, 4, 0 } << QList<int> { 4, 4, 0, 0 } << 4 << 0;
    // Pairs are taken from the front of the line, so of three equal tiles the first two merge and
    // the last is left over.
    QTest::newRow("8 8 8") << QList<int> { 8, 8, 8, 0 } << QList<int> { 16, 8, 0, 0 } << 16 << 0;
    QTest::newRow("no pair") << QList<int> { 2, 4, 8, 16 } << QList<int> { 2, 4, 8, 16 } << 0 << 0;
    QTest::newRow("empty") << QList<int> { 0, 0, 0, 0 } << QList<int> { 0, 0, 0, 0 } << 0 << 0;
    QTest::newRow("single") << QList<int> { 2, 0, 0, 0 } << QList<int> { 2, 0, 0, 0 } << 0 << 0;
    QTest::newRow("last pair") << QList<int> { 2, 4, 8, 8 } << QList<int> { 2, 4, 16, 0 } << 16
                               << 0;
    QTest::newRow("two 2^10 make 2^11 and win")
        << QList<int> { 1024, 1024, 0, 0 } << QList<int> { 2048, 0, 0, 0 } << 2048 << 1;
    // The win depends on a merge that produces exactly 2048; tiles that are already 2048 or larger
    // do not set it.
    QTest::newRow("two 2^11 make no second win")
        << QList<int> { 2048, 2048, 0, 0 } << QList<int> { 4096, 0, 0, 0 } << 4096 << 0;
    // Merging asks only for equal neighbours, not for powers of two.
    QTest::newRow("3 3") << QList<int> { 3, 3, 0, 0 } << QList<int> { 6, 0, 0, 0 } << 6 << 0;
}

void TestGame::mergeLine()
{
    QFETCH(QList<int>, packed);
    QFETCH(QList<int>, merged);
    QFETCH(int, scoreGain);
    QFETCH(int, won);

    // Starting from 10 shows that the gain is added to the score and does not replace it.
    score = 10;
    mergedLine[3] = 77; // stale scratch content must not survive
    // The :: is required, because inside this class the plain name finds the test method of the
    // same name. The same holds for the calls to rotateBoard and canMove.
    const int* result = ::mergeLine(packed.constData());
    // The result is the shared scratch array itself, not a fresh one, so a caller must use it
    // before the next mergeLine call.
    QCOMPARE(result, mergedLine);
    QCOMPARE(QList<int>(mergedLine, mergedLine + 4), merged);
    QCOMPARE(score, 10 + scoreGain);
    QCOMPARE(gameWon, won);
}

void TestGame::rotateBoard_data()
{
    QTest::addColumn<int>("degrees");
    QTest::addColumn<QString>("expected");

    const QString start = "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 16";
    // A quarter turn is clockwise: the top row 1 2 3 4 ends up as the right-hand column.
    const QString quarter = "13 9 5 1 / 14 10 6 2 / 15 11 7 3 / 16 12 8 4";
    const QString half = "16 15 14 13 / 12 11 10 9 / 8 7 6 5 / 4 3 2 1";
    const QString threeQuarters = "4 8 12 16 / 3 7 11 15 / 2 6 10 14 / 1 5 9 13";
    QTest::newRow("90") << 90 << quarter;
    // Only whole quarter turns count, degrees / 90 rounded down, and turns repeat every four. 179
    // is one turn, 450 is five and so acts as one, 630 is seven and acts as three. INT_MAX gives
    // 23860929, which leaves 1 after division by four.
    QTest::newRow("179 is one turn") << 179 << quarter;
    QTest::newRow("180") << 180 << half;
    QTest::newRow("270") << 270 << threeQuarters;
    QTest::newRow("360") << 360 << start;
    QTest::newRow("450 is five turns") << 450 << quarter;
    QTest::newRow("630 is seven turns") << 630 << threeQuarters;
    QTest::newRow("largest int, 23860929 turns") << INT_MAX << quarter;
    QTest::newRow("89") << 89 << start;
    QTest::newRow("0") << 0 << start;
    // A negative angle does nothing; it is not a turn the other way.
    QTest::newRow("-90") << -90 << start;
}

void TestGame::rotateBoard()
{
    QFETCH(int, degrees);
    QFETCH(QString, expected);

    setBoard("1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 16");
    ::rotateBoard(degrees);
    QCOMPARE(boardText(), canonical(expected));
}

// Each move with the new tile's draws fixed at 0, 0: a 2 on the first free
// cell of the move's scan order.
void TestGame::moves_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("scoreGain");

    // Nothing shifts on an empty board, so no tile is added. Only newGame or a direct spawnTiles
    // call puts the first tiles down.
    QTest::newRow("empty board, no tile") << emptyBoard << int(Left) << emptyBoard << 0;
    QTest::newRow("2 2 2 2 left") << "2 2 2 2 / . . . . / . . . . / . . . ." << int(Left)
                                  << "4 4 2 . / . . . . / . . . . / . . . ." << 8;
    QTest::newRow("2 2 2 2 right") << "2 2 2 2 / . . . . / . . . . / . . . ." << int(Right)
                                   << ". . 4 4 / . . . . / . . . . / . . . 2" << 8;
    QTest::newRow("0 2 0 2 left") << ". 2 . 2 / . . . . / . . . . / . . . ." << int(Left)
                                  << "4 2 . . / . . . . / . . . . / . . . ." << 4;
    QTest::newRow("2 0 0 0 left is unchanged")
        << "2 . . . / . . . . / . . . . / . . . ." << int(Left)
        << "2 . . . / . . . . / . . . . / . . . ." << 0;
    QTest::newRow("column 2 2 4 up") << "2 . . . / 2 . . . / 4 . . . / . . . ." << int(Up)
                                     << "4 . . 2 / 4 . . . / . . . . / . . . ." << 4;
    // Tiles pack toward the edge they move to, so from the bottom the column reads 4, 2, 2 and
    // becomes 4, 4. The scan for a free cell starts 12, 8, 4; the first two are taken, so the new
    // 2 lands in cell 4.
    QTest::newRow("column 2 2 4 down merges at the bottom")
        << "2 . . . / 2 . . . / 4 . . . / . . . ." << int(Down)
        << ". . . . / 2 . . . / 4 . . . / 4 . . ." << 4;
    QTest::newRow("8 in cell 1 left") << ". 8 . . / . . . . / . . . . / . . . ." << int(Left)
                                      << "8 2 . . / . . . . / . . . . / . . . ." << 0;
    QTest::newRow("3 3 left") << "3 3 . . / . . . . / . . . . / . . . ." << int(Left)
                              << "6 2 . . / . . . . / . . . . / . . . ." << 6;
    // The gain adds up over the rows: 4 from the first, 8 from the second, 16 from the third,
    // where one 8 is left over, and 0 from the last, 28 in all.
    QTest::newRow("every row at once") << "2 2 . . / . 4 . 4 / 8 . 8 8 / 2 4 8 16" << int(Left)
                                       << "4 2 . . / 8 . . . / 16 8 . . / 2 4 8 16" << 28;
    QTest::newRow("blocked up does nothing") << "2 4 8 16 / . . . . / . . . . / . . . ." << int(Up)
                                             << "2 4 8 16 / . . . . / . . . . / . . . ." << 0;
}

void TestGame::moves()
{
    QFETCH(QString, before);
    QFETCH(int, key);
    QFETCH(QString, after);
    QFETCH(int, scoreGain);

    setBoard(before);
    score = 100;
    ScriptedRandom::use({ 0, 0 });
    // Calls the move functions directly, so the win and game-over handling of processKey plays no
    // part here.
    switch (key) {
    case Left:
        moveLeft();
        break;
    case Right:
        moveRight();
        break;
    case Up:
        moveUp();
        break;
    case Down:
        moveDown();
        break;
    }
    QCOMPARE(boardText(), canonical(after));
    QCOMPARE(score, 100 + scoreGain);
    // A move that changes the board takes two draws for its new tile; one that changes nothing
    // must take none.
    QCOMPARE(ScriptedRandom::draws(), canonical(before) == canonical(after) ? 0 : 2);
}

void TestGame::scanOrderFollowsTheMove_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("order");

    // Each order is one of the boards in rotateBoard_data read row by row, less one: left is the
    // unturned board, down the 90 degree one, right 180 and up 270. The from and to columns give a
    // lone tile that the move carries right across, so the board does change and a tile is added.
    QTest::newRow("left") << int(Left) << 3 << 0
                          << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
    QTest::newRow("right") << int(Right) << 12 << 15
                           << QList<int> { 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 };
    QTest::newRow("up") << int(Up) << 12 << 0
                        << QList<int> { 3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12 };
    QTest::newRow("down") << int(Down) << 0 << 12
                          << QList<int> { 12, 8, 4, 0, 13, 9, 5, 1, 14, 10, 6, 2, 15, 11, 7, 3 };
}

void TestGame::scanOrderFollowsTheMove()
{
    QFETCH(int, key);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, order);

    // The moved tile occupies this cell when the new one is placed, so fifteen free cells remain
    // and the others keep their order.
    order.removeOne(to);
    const int n = order.size();
    for (int k = 0; k < n; ++k) {
        int r = 0;
        // Inverts the index formula by searching for the smallest draw that selects list entry k.
        // With n = 15, k = 1 needs r = 6, as 7 * 15 / 100 = 1, and k = 14 needs r = 93.
        while (((r + 1) * n / 100) % n != k)
            ++r;
        setBoard(emptyBoard);
        board[from] = 8;
        ScriptedRandom::use({ r, 0 });
        processKey(key);
        QCOMPARE(board[to], 8);
        QVERIFY2(
            board[order[k]] == 2, qPrintable(QString("list index %1: %2").arg(k).arg(boardText())));
        QCOMPARE(tileCount(), 2);
    }
}

void TestGame::canMove_data()
{
    QTest::addColumn<QString>("cells");
    QTest::addColumn<int>("result");

    QTest::newRow("empty") << emptyBoard << 1;
    QTest::newRow("one gap") << "2 4 2 4 / 4 2 4 2 / 2 4 . 4 / 4 2 4 2" << 1;
    QTest::newRow("stuck") << "2 4 2 4 / 4 2 4 2 / 2 4 2 4 / 4 2 4 2" << 0;
    QTest::newRow("horizontal pair") << "2 4 2 4 / 4 2 4 2 / 2 4 2 4 / 4 2 8 8" << 1;
    // The pairs in the outer columns and in the last row catch a neighbour scan that stops one
    // cell short of an edge.
    QTest::newRow("vertical pair in the last column")
        << "2 4 2 4 / 4 2 4 2 / 2 4 2 8 / 4 2 4 8" << 1;
    QTest::newRow("vertical pair in the first column")
        << "2 4 2 4 / 2 8 4 2 / 16 4 2 4 / 4 2 4 2" << 1;
}

void TestGame::canMove()
{
    QFETCH(QString, cells);
    QFETCH(int, result);

    setBoard(cells);
    QCOMPARE(::canMove(), result);
}

// One processKey each, the new tile's draws fixed at 0, 0.
void TestGame::turns_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("wonBefore");
    QTest::addColumn<int>("overBefore");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("scoreAfter");
    QTest::addColumn<int>("wonAfter");
    QTest::addColumn<int>("overAfter");
    QTest::addColumn<int>("draws");

    const QString stuck = "2 4 2 4 / 4 2 4 2 / 2 4 2 4 / 4 2 4 2";
    const QString open = "2 . . . / . . . . / . . . . / . . . .";

    // Every turn starts from a score of 36.

    QTest::newRow("unbound key on a stuck board ends the game")
        << stuck << 0 << 0 << int(Unbound) << stuck << 36 << 0 << 1 << 0;
    // A stuck board is noticed on the next key, whatever that key is, and this costs no draws.
    QTest::newRow("move key on a stuck board ends it and moves nothing")
        << stuck << 0 << 0 << int(Left) << stuck << 36 << 0 << 1 << 0;
    QTest::newRow("unbound key on a live board changes nothing")
        << open << 0 << 0 << int(Unbound) << open << 36 << 0 << 0 << 0;
    // The shift frees only cell 15, the new 2 fills it, and no two neighbours are equal. The game
    // must end in this same turn, so the check has to come after the new tile is placed.
    QTest::newRow("last tile fills the board and ends the game")
        << "2 4 2 4 / 4 2 4 2 / 2 4 2 8 / . 16 32 64" << 0 << 0 << int(Left)
        << "2 4 2 4 / 4 2 4 2 / 2 4 2 8 / 16 32 64 2" << 36 << 0 << 1 << 2;
    // The score column includes the starting 36: 36 + 2048 = 2084, and in the next row 36 + 4096 =
    // 4132.
    QTest::newRow("two 2^10 make 2^11 and win")
        << "1024 1024 . . / . . . . / . . . . / . . . ." << 0 << 0 << int(Left)
        << "2048 2 . . / . . . . / . . . . / . . . ." << 2084 << 1 << 0 << 2;
    QTest::newRow("two 2^11 make no second win")
        << "2048 2048 . . / . . . . / . . . . / . . . ." << 0 << 0 << int(Left)
        << "4096 2 . . / . . . . / . . . . / . . . ." << 4132 << 0 << 0 << 2;
    // The board after this move has no free cell and no pair, yet gameOver stays 0 because the
    // turn won. The stuck-board row further down shows the other half: a later key on a won, stuck
    // board does set gameOver.
    QTest::newRow("winning move onto a stuck board sets only gameWon")
        << "1024 1024 4 8 / 4 8 16 32 / 8 16 32 64 / 16 32 64 128" << 0 << 0 << int(Left)
        << "2048 4 8 2 / 4 8 16 32 / 8 16 32 64 / 16 32 64 128" << 2084 << 1 << 0 << 2;
    QTest::newRow("won: a move key is ignored")
        << "2 2 . . / . . . . / . . . . / . . . ." << 1 << 0 << int(Left)
        << "2 2 . . / . . . . / . . . . / . . . ." << 36 << 1 << 0 << 0;
    QTest::newRow("won on a stuck board: gameOver follows, nothing moves")
        << stuck << 1 << 0 << int(Right) << stuck << 36 << 1 << 1 << 0;
    // The flags are tested against zero, and a blocked turn keeps the stored value as it is, here
    // -5, without turning it into 1.
    QTest::newRow("won as any non-zero value blocks")
        << "2 2 . . / . . . . / . . . . / . . . ." << -5 << 0 << int(Left)
        << "2 2 . . / . . . . / . . . . / . . . ." << 36 << -5 << 0 << 0;
    QTest::newRow("over on a live board blocks")
        << "2 2 . . / . . . . / . . . . / . . . ." << 0 << 1 << int(Left)
        << "2 2 . . / . . . . / . . . . / . . . ." << 36 << 0 << 1 << 0;
    QTest::newRow("over as any non-zero value blocks")
        << "2 2 . . / . . . . / . . . . / . . . ." << 0 << 42 << int(Down)
        << "2 2 . . / . . . . / . . . . / . . . ." << 36 << 0 << 42 << 0;
    // A game that a new game cannot give back: the reset's own four draws
    // place the new tiles (cells 1 and 5, both 2).
    QTest::newRow("reset while playing")
        << "4 8 . . / . 16 . . / . . . . / . . . 2" << 0 << 0 << int(Reset)
        << ". 2 . . / . 2 . . / . . . . / . . . ." << 0 << 0 << 0 << 4;
}

void TestGame::turns()
{
    QFETCH(QString, before);
    QFETCH(int, wonBefore);
    QFETCH(int, overBefore);
    QFETCH(int, key);
    QFETCH(QString, after);
    QFETCH(int, scoreAfter);
    QFETCH(int, wonAfter);
    QFETCH(int, overAfter);
    QFETCH(int, draws);

    setBoard(before);
    score = 36;
    gameWon = wonBefore;
    gameOver = overBefore;
    // A new tile takes two draws, 0 and 0; a new game four, 10, 20, 30, 40.
    ScriptedRandom::use(key == Reset ? QList<int> { 10, 20, 30, 40 } : QList<int> { 0, 0 });
    processKey(key);
    QCOMPARE(boardText(), canonical(after));
    QCOMPARE(score, scoreAfter);
    QCOMPARE(gameWon, wonAfter);
    QCOMPARE(gameOver, overAfter);
    QCOMPARE(ScriptedRandom::draws(), draws);
}

void TestGame::resetWorksInEveryState_data()
{
    QTest::addColumn<int>("won");
    QTest::addColumn<int>("over");

    QTest::newRow("playing") << 0 << 0;
    QTest::newRow("won") << 1 << 0;
    QTest::newRow("over") << 0 << 1;
    QTest::newRow("won and over") << 1 << 1;
    QTest::newRow("odd flag values") << 9 << -1;
}

void TestGame::resetWorksInEveryState()
{
    QFETCH(int, won);
    QFETCH(int, over);

    // The old board is stuck on purpose. If the end-of-game check looked at it instead of the new
    // board, gameOver would come out as 1.
    setBoard("2 4 2 4 / 4 2 4 2 / 2 4 2 4 / 4 2 4 2");
    score = 5000;
    gameWon = won;
    gameOver = over;
    ScriptedRandom::use({ 10, 20, 30, 40 });
    processKey(Reset);
    QCOMPARE(boardText(), canonical(". 2 . . / . 2 . . / . . . . / . . . ."));
    QCOMPARE(score, 0);
    QCOMPARE(gameWon, 0);
    QCOMPARE(gameOver, 0);
    // The rest of the turn makes no move on the new board.
    QCOMPARE(ScriptedRandom::draws(), 4);
}

void TestGame::extremeValuesWrapAround()
{
    // Values no ordinary game reaches, as a loaded file may hold them: the
    // arithmetic wraps in 32 bits instead of overflowing.
    setBoard(
        "1073741824 1073741824 . . / -2147483648 -2147483648 . . / 2147483647 2147483647 . . / "
        "-1 -1 . .");
    score = INT_MAX;
    ScriptedRandom::use({ 0, 0 });
    processKey(Left);
    // 2 * 2^30 is 2^31, one more than INT_MAX, and wraps to INT_MIN.
    QCOMPARE(board[0], INT_MIN);
    // The merged cell is empty again, but the new tile goes to cell 1, the first free one, so cell
    // 4 still reads 0.
    QCOMPARE(board[4], 0); // 2 * -2^31 wraps to 0
    QCOMPARE(board[8], -2);
    QCOMPARE(board[12], -2);
    // INT_MAX + (-2^31) + 0 + (-2) + (-2), wrapped.
    QCOMPARE(score, int(0x7fffffffu + 0x80000000u + 0u + 0xfffffffeu + 0xfffffffeu));
    QCOMPARE(gameWon, 0);

    // Each value is -2^31 + 1024, so doubling gives -2^32 + 2048, which wraps to 2048. The flags
    // are still clear from the first turn, so this key is not blocked, and the emptied queue
    // supplies zeros for the new tile.
    setBoard("-2147482624 -2147482624 . . / . . . . / . . . . / . . . .");
    score = 0;
    processKey(Left);
    QCOMPARE(board[0], 2048); // doubled with wrap-around: a winning merge all the same
    QCOMPARE(gameWon, 1);
}

// Whole games from the first tile to the end, with the program's rand, and
// what must hold after every turn. Random keys rarely win; the wins are the
// turns table's, this is about long play ending as it should.
void TestGame::wholeGamesPlayByKeys()
{
    gameRandom = std::rand;
    // The tiles and the choice of keys draw on the same rand sequence, so this one seed fixes all
    // the games for a given C library.
    std::srand(12345);
    const int keys[] = { Left, Down, Right, Down, Up, Unbound };
    int games = 0;
    int turns = 0;
    int changingMoves = 0;
    int highest = 0;
    // Needed because init leaves the board empty, and a move on an empty board adds no tile:
    // without this reset no game would ever get going.
    processKey(Reset);
    QCOMPARE(tileCount(), 2);
    // Bounded, so that a game that never ends fails instead of hanging.
    while (games < 20 && turns < 20000) {
        int before[16];
        std::copy(board, board + 16, before);
        const int scoreBefore = score;
        const int key = keys[std::rand() % 6];
        processKey(key);
        ++turns;

        const bool changed = !std::equal(board, board + 16, before);
        for (int v : board) {
            if (!turncheck::ordinaryValue(v))
                QFAIL(qPrintable(QStringLiteral("not a tile: ") + boardText()));
            highest = std::max(highest, v);
        }
        if (changed) {
            // One new tile per changing move, after the merges.
            ++changingMoves;
            // Each merge removes one tile and the turn adds one. Five tiles before and four after
            // means 5 + 1 - 4 = 2 merges. A negative result would mean that more than one tile was
            // added.
            const int countBefore
                = int(std::count_if(before, before + 16, [](int v) { return v; }));
            const int merges = countBefore + 1 - tileCount();
            QVERIFY(merges >= 0);
            // The score must rise exactly when something merged; a plain shift leaves it alone.
            QCOMPARE(score > scoreBefore, merges > 0);
        } else {
            QCOMPARE(score, scoreBefore);
        }
        // A winning move leaves gameOver clear; otherwise it follows the board.
        QCOMPARE(gameOver, gameWon != 0 ? 0 : (::canMove() ? 0 : 1));
        if (gameWon || gameOver) {
            ++games;
            processKey(Reset);
            QCOMPARE(tileCount(), 2);
            QCOMPARE(score, 0);
        }
    }
    // Fails if the loop stopped at the turn limit before twenty games had ended.
    QCOMPARE(games, 20);
    // The games were played, not merely started and stopped: most turns moved
    // something, and merges built tiles far above the first ones.
    QVERIFY2(changingMoves > turns / 2, qPrintable(QString::number(changingMoves)));
    QVERIFY2(highest >= 128, qPrintable(QString::number(highest)));
}

QTEST_APPLESS_MAIN(TestGame)
#include "tst_game.moc"
