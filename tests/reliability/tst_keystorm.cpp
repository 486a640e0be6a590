// SPDX-License-Identifier: MIT
// Key storm: long runs of random key codes, bound and unbound, on ordinary
// games and on boards holding extreme values, with the invariants of a turn
// checked after every single key.
#include "game.h"
#include "gamekeys.h"
#include "turncheck.h"

#include <QTest>

#include <climits>
#include <cstdint>
#include <random>

using namespace testing;

namespace {

using namespace turncheck;

// One random engine drives both the keys and the game's tile placement, so a
// run is reproduced exactly by its seed.
std::mt19937& engine()
{
    static std::mt19937 e;
    return e;
}

int gameDraw()
{
    return static_cast<int>(engine()() >> 1);
}

int pick(int n)
{
    return static_cast<int>(engine()() % static_cast<std::uint32_t>(n));
}

int randomKey()
{
    static const int unbound[] = { 0, -1, 1, 65, 4113, 4119, 4120, 16777, 0x1000000, INT_MAX,
        INT_MIN, 4118 + 65536, -4114, 4114 ^ 1 };
    const int roll = pick(1000);
    if (roll < 700)
        return Left + pick(4); // 4114 .. 4117: left, up, right, down
    if (roll < 703)
        return Reset;
    if (roll < 850)
        return unbound[pick(sizeof unbound / sizeof unbound[0])];
    return static_cast<int>(engine()()); // anything at all
}

// Start boards beside the program's own new game.
enum class Start { NewGame, NearWin, Extreme };

void setUpBoard(Start start)
{
    if (start == Start::NewGame) {
        newGame();
        return;
    }
    static const int extremes[] = { INT_MIN, INT_MIN + 1, -(1 << 30), -2048, -1024, -2, -1, 1, 3, 5,
        6, 1000, 1023, 1024, 2048, 4096, 1 << 30, INT_MAX - 1, INT_MAX };
    for (int& c : board) {
        if (start == Start::NearWin) {
            // Powers of two up to 2^10, so that the largest merge wins.
            c = pick(3) == 0 ? 0 : (1 << (1 + pick(10)));
        } else {
            const int roll = pick(10);
            c = roll < 3   ? 0
                : roll < 8 ? extremes[pick(sizeof extremes / sizeof extremes[0])]
                           : static_cast<int>(engine()());
        }
    }
    if (start == Start::NearWin) {
        board[pick(16)] = 1024;
        board[pick(16)] = 1024;
        score = pick(100000);
        gameWon = 0;
        gameOver = 0;
        return;
    }
    static const int scores[] = { 0, INT_MAX, INT_MIN, -1, INT_MAX - 2047 };
    static const int flags[] = { 0, 0, 0, 0, 0, 1, -1, 2, INT_MIN, INT_MAX };
    score = pick(2) ? scores[pick(5)] : static_cast<int>(engine()());
    gameWon = flags[pick(10)];
    gameOver = flags[pick(10)];
}

} // namespace

class TestKeyStorm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initGame(Reset, Left, Right, Up, Down);
        gameRandom = gameDraw;
    }
    void cleanupTestCase() { gameRandom = std::rand; }

    void storm_data();
    void storm();
};

void TestKeyStorm::storm_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("turns");
    QTest::addColumn<uint>("seed");

    QTest::newRow("ordinary games") << int(Start::NewGame) << 1000000 << 20261220u;
    QTest::newRow("games close to a win") << int(Start::NearWin) << 300000 << 7u;
    QTest::newRow("boards of extreme values") << int(Start::Extreme) << 500000 << 11u;
}

void TestKeyStorm::storm()
{
    QFETCH(int, start);
    QFETCH(int, turns);
    QFETCH(uint, seed);
    const Start kind = Start(start);
    const bool ordinary = kind != Start::Extreme;

    engine().seed(seed);
    setUpBoard(kind);
    int wins = 0;
    int overs = 0;
    int changingMoves = 0;

    for (int turn = 0; turn < turns; ++turn) {
        int key = randomKey();
        // A finished game is set up anew now and then, so that the storm
        // keeps meeting the board it is about, not only the reset key.
        if ((gameWon != 0 || gameOver != 0) && pick(20) == 0) {
            setUpBoard(kind);
            key = Left + pick(4);
        }

        const Snapshot before = Snapshot::take();
        processKey(key);
        const Snapshot after = Snapshot::take();

        const char* fault = turnFault(before, key, after, ordinary);
        // Only a move that changes the board changes a cell besides the reset.
        changingMoves += key != Reset && !after.sameCells(before);

        if (fault) {
            QFAIL(qPrintable(
                QStringLiteral("turn %1 (seed %2), key %3: %4\n  before: %5\n  after:  %6")
                    .arg(turn)
                    .arg(seed)
                    .arg(key)
                    .arg(QString::fromLatin1(fault), QString::fromStdString(before.text()),
                        QString::fromStdString(after.text()))));
        }
        wins += before.won == 0 && after.won != 0;
        overs += before.over == 0 && after.over != 0;
    }

    // The storm must have reached the states it claims to check.
    QVERIFY2(changingMoves > turns / 4, qPrintable(QString::number(changingMoves)));
    QVERIFY2(overs > 0, "no game ended");
    if (kind == Start::NearWin)
        QVERIFY2(wins > 0, "no game was won");
    qInfo("%d turns: %d changing moves, %d wins, %d games over", turns, changingMoves, wins, overs);
}

QTEST_GUILESS_MAIN(TestKeyStorm)
#include "tst_keystorm.moc"
