// SPDX-License-Identifier: MIT
// A turn allocates nothing: every key, in every state of the game, runs on
// the game core's fixed storage. The count is exact (every heap block handed
// out in the process, see allocationcounter.h), so it is asserted here rather
// than measured by the benchmarks.
#include "allocationcounter.h"
#include "boardtext.h"
#include "game.h"
#include "gamekeys.h"
#include "scriptedrandom.h"

#include <QTest>

#include <cstdlib>
#include <cstring>
#include <new>

using namespace testing;

namespace {

// Called through a volatile pointer so that the compiler cannot see the
// allocation and drop it.
void* (*volatile allocate)(std::size_t) = std::malloc;
void* (*volatile allocateZeroed)(std::size_t, std::size_t) = std::calloc;
void* (*volatile reallocate)(void*, std::size_t) = std::realloc;
void (*volatile release)(void*) = std::free;

} // namespace

class TestAllocations : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        initGame(Reset, Left, Right, Up, Down);
        // The scripted source keeps its draws in fixed storage: no heap.
        ScriptedRandom::cycle({ 17, 93, 4, 88, 56, 99, 0, 61, 32, 89 });
    }
    void cleanup() { gameRandom = std::rand; }

    void countSeesEveryKindOfAllocation_data();
    void countSeesEveryKindOfAllocation();
    void turnAllocatesNothing_data();
    void turnAllocatesNothing();
    void aWholeGameAllocatesNothing();
};

void TestAllocations::countSeesEveryKindOfAllocation_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("malloc") << 0;
    QTest::newRow("calloc") << 1;
    QTest::newRow("realloc") << 2;
    QTest::newRow("new") << 3;
    QTest::newRow("new[]") << 4;
    QTest::newRow("aligned new") << 5;
    QTest::newRow("nothrow new") << 6;
}

// Without this, a counter that never counts would pass every other test.
void TestAllocations::countSeesEveryKindOfAllocation()
{
    QFETCH(int, kind);
    std::uint64_t before = 0;
    std::uint64_t after = 0;
    switch (kind) {
    case 0: {
        before = allocations::count();
        void* p = allocate(24);
        after = allocations::count();
        release(p);
        break;
    }
    case 1: {
        before = allocations::count();
        void* p = allocateZeroed(3, 8);
        after = allocations::count();
        release(p);
        break;
    }
    case 2: {
        void* p = allocate(8);
        before = allocations::count();
        p = reallocate(p, 4096);
        after = allocations::count();
        release(p);
        break;
    }
    case 3: {
        before = allocations::count();
        int* volatile p = new int(7);
        after = allocations::count();
        delete p;
        break;
    }
    case 4: {
        before = allocations::count();
        int* volatile p = new int[64];
        after = allocations::count();
        delete[] p;
        break;
    }
    case 5: {
        struct alignas(64) Wide
        {
            char bytes[64];
        };
        before = allocations::count();
        Wide* volatile p = new Wide;
        after = allocations::count();
        delete p;
        break;
    }
    case 6: {
        before = allocations::count();
        int* volatile p = new (std::nothrow) int(3);
        after = allocations::count();
        delete p;
        break;
    }
    }
    QCOMPARE(after - before, std::uint64_t(1));
}

void TestAllocations::turnAllocatesNothing_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("won");
    QTest::addColumn<int>("over");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedOver");

    const QString mid = "2 . 4 8 / . 2 2 16 / 4 . 8 . / 32 4 . 2";
    // The draws start at 17, 93: list index (18 * n / 100) mod n, then a 4.
    QTest::newRow("left merges and adds a tile")
        << mid << 0 << 0 << int(Left) << "2 4 8 . / 4 16 4 . / 4 8 . . / 32 4 2 ." << 0;
    QTest::newRow("right merges and adds a tile")
        << mid << 0 << 0 << int(Right) << ". 2 4 8 / . . 4 16 / . 4 4 8 / . 32 4 2" << 0;
    QTest::newRow("up merges and adds a tile")
        << mid << 0 << 0 << int(Up) << "2 2 4 8 / 4 4 2 16 / 32 . 8 2 / . . . 4" << 0;
    QTest::newRow("down merges and adds a tile")
        << mid << 0 << 0 << int(Down) << "4 . . . / 2 . 4 8 / 4 2 2 16 / 32 4 8 2" << 0;
    QTest::newRow("reset starts a new game") << mid << 0 << 0 << int(Reset) << QString() << 0;
    QTest::newRow("unbound key changes nothing") << mid << 0 << 0 << int(Unbound) << mid << 0;
    const QString stuck = "2 4 2 4 / 4 2 4 2 / 2 4 2 4 / 4 2 4 2";
    QTest::newRow("stuck board is marked over") << stuck << 0 << 0 << int(Left) << stuck << 1;
    const QString lastFill = "2 4 2 4 / 4 2 4 2 / 2 4 2 8 / . 16 32 64";
    QTest::newRow("move filling the last cell ends the game")
        << lastFill << 0 << 0 << int(Left) << "2 4 2 4 / 4 2 4 2 / 2 4 2 8 / 16 32 64 4" << 1;
    QTest::newRow("winning merge, 2^11")
        << "1024 1024 . . / . . . . / . . . . / . . . ." << 0 << 0 << int(Left)
        << "2048 . . 4 / . . . . / . . . . / . . . ." << 0;
    QTest::newRow("key after a win changes nothing") << mid << 1 << 0 << int(Down) << mid << 0;
}

void TestAllocations::turnAllocatesNothing()
{
    QFETCH(QString, start);
    QFETCH(int, won);
    QFETCH(int, over);
    QFETCH(int, key);
    QFETCH(QString, expected);
    QFETCH(int, expectedOver);

    setBoard(start);
    gameWon = won;
    gameOver = over;
    const std::uint64_t before = allocations::count();
    processKey(key);
    const std::uint64_t after = allocations::count();

    QCOMPARE(after - before, std::uint64_t(0));
    // The turn did its work: what was counted was a real turn.
    if (expected.isNull()) {
        int tiles = 0;
        for (int v : board)
            tiles += v != 0;
        QCOMPARE(tiles, 2);
    } else {
        QCOMPARE(boardText(), canonical(expected));
    }
    QCOMPARE(gameOver, expectedOver);
}

// Many turns on the library's own rand, through new games, wins and losses.
void TestAllocations::aWholeGameAllocatesNothing()
{
    gameRandom = std::rand;
    std::srand(7);
    const int keys[] = { Left, Up, Right, Down, Up, Left, Left, Down };
    int games = 0;
    const std::uint64_t before = allocations::count();
    for (int turn = 0; turn < 20000; ++turn) {
        if (gameOver != 0 || gameWon != 0) {
            ++games;
            processKey(Reset);
        } else {
            processKey(keys[turn % 8]);
        }
    }
    const std::uint64_t after = allocations::count();
    QCOMPARE(after - before, std::uint64_t(0));
    QVERIFY(games > 10);
}

QTEST_APPLESS_MAIN(TestAllocations)
#include "tst_allocations.moc"
