// SPDX-License-Identifier: MIT
// Key storm: long runs of random key codes, bound and unbound, on ordinary
// games and on boards holding extreme values, with the invariants of a turn
// checked after every single key.
//
// The checks use their own small model of a line (which tiles pair up when a
// line slides) only to know how many merges a move makes and what they add;
// everything else is read from the board before and after the turn.
#include "game.h"
#include "gamekeys.h"

#include <QTest>

#include <climits>
#include <cstdint>
#include <random>

using namespace testing;

namespace {

struct Snapshot
{
    int cells[16];
    int score;
    int won;
    int over;

    static Snapshot take()
    {
        Snapshot s;
        for (int i = 0; i < 16; ++i)
            s.cells[i] = board[i];
        s.score = ::score;
        s.won = gameWon;
        s.over = gameOver;
        return s;
    }
    bool sameCells(const Snapshot& o) const
    {
        for (int i = 0; i < 16; ++i) {
            if (cells[i] != o.cells[i])
                return false;
        }
        return true;
    }
    int tiles() const
    {
        int n = 0;
        for (int v : cells)
            n += v != 0;
        return n;
    }
    // Sums wrap in 32 bits, as the game's own arithmetic does; a merge keeps
    // the sum, so only the new tile changes it.
    std::uint32_t mass() const
    {
        std::uint32_t m = 0;
        for (int v : cells)
            m += static_cast<std::uint32_t>(v);
        return m;
    }
    bool stuck() const
    {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                const int v = cells[r * 4 + c];
                if (v == 0)
                    return false;
                if (c < 3 && v == cells[r * 4 + c + 1])
                    return false;
                if (r < 3 && v == cells[(r + 1) * 4 + c])
                    return false;
            }
        }
        return true;
    }
};

// What a move of the given direction merges, computed from the lines of the
// board before the move.
struct Merges
{
    int count = 0; // pairs merged
    int vanished = 0; // merges whose doubled value wrapped to 0
    std::uint32_t added = 0; // sum of the created values, wrapping
    bool madeWinningTile = false;
    bool slides = false; // some tile moves towards the sliding end
};

// Cell index of position i (0 = the sliding end) of line n for a direction.
int lineCell(int key, int n, int i)
{
    switch (key) {
    case Left:
        return n * 4 + i;
    case Right:
        return n * 4 + 3 - i;
    case Up:
        return i * 4 + n;
    default: // Down
        return (3 - i) * 4 + n;
    }
}

Merges mergesOf(const Snapshot& s, int key)
{
    Merges m;
    for (int n = 0; n < 4; ++n) {
        int tiles[4];
        int count = 0;
        bool gap = false;
        for (int i = 0; i < 4; ++i) {
            const int v = s.cells[lineCell(key, n, i)];
            if (v == 0) {
                gap = true;
            } else {
                if (gap)
                    m.slides = true;
                tiles[count++] = v;
            }
        }
        // Equal neighbours pair up from the sliding end; a tile pairs once.
        for (int i = 0; i + 1 < count;) {
            if (tiles[i] == tiles[i + 1]) {
                const std::uint32_t made = 2u * static_cast<std::uint32_t>(tiles[i]);
                ++m.count;
                m.added += made;
                m.vanished += made == 0;
                m.madeWinningTile = m.madeWinningTile || made == (1u << 11);
                i += 2;
            } else {
                ++i;
            }
        }
    }
    return m;
}

bool isMove(int key)
{
    return key == Left || key == Right || key == Up || key == Down;
}

bool ordinaryValue(int v)
{
    return v == 0 || (v >= 2 && v <= (1 << 11) && (v & (v - 1)) == 0);
}

QString boardText(const Snapshot& s)
{
    QStringList rows;
    for (int r = 0; r < 4; ++r) {
        QStringList row;
        for (int c = 0; c < 4; ++c)
            row << QString::number(s.cells[r * 4 + c]);
        rows << row.join(' ');
    }
    return QStringLiteral("%1 (score %2, won %3, over %4)")
        .arg(rows.join(" / "))
        .arg(s.score)
        .arg(s.won)
        .arg(s.over);
}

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

        QString fault;
        const auto failIf = [&fault](bool bad, const char* what) {
            if (bad && fault.isEmpty())
                fault = QString::fromLatin1(what);
        };

        if (ordinary) {
            for (int v : after.cells)
                failIf(!ordinaryValue(v), "a cell holds a value ordinary play cannot make");
        }

        if (key == Reset) {
            failIf(after.tiles() != 2, "a new game has other than two tiles");
            for (int v : after.cells)
                failIf(v != 0 && v != 2 && v != 4, "a new game has a tile other than 2 or 4");
            failIf(after.score != 0 || after.won != 0 || after.over != 0,
                "a new game does not start at score 0 with both flags clear");
        } else if (before.won != 0) {
            // Won: only the reset key counts; a stuck board may add gameOver.
            failIf(!after.sameCells(before) || after.score != before.score,
                "a key changed a won game");
            failIf(after.won != before.won, "gameWon changed in the won state");
            failIf(after.over != (before.stuck() ? 1 : before.over),
                "gameOver does not follow the board in the won state");
        } else if (before.over != 0 || before.stuck()) {
            // Over, or found stuck before the move: nothing moves.
            failIf(!after.sameCells(before) || after.score != before.score,
                "a key changed a game that is over");
            failIf(after.won != 0, "gameWon set in the over state");
            // A stuck board is marked with 1; otherwise the flag keeps its value.
            failIf(after.over != (before.stuck() ? 1 : before.over),
                "gameOver does not follow the board in the over state");
        } else if (!isMove(key)) {
            failIf(!after.sameCells(before) || after.score != before.score || after.won != 0
                    || after.over != 0,
                "an unbound key changed a game that can move");
        } else {
            const Merges m = mergesOf(before, key);
            const bool changes = m.count > 0 || m.slides;
            if (changes) {
                ++changingMoves;
                failIf(after.tiles() != before.tiles() - m.count - m.vanished + 1,
                    "tile count after a changing move is not before - merges + 1");
                const std::uint32_t added = after.mass() - before.mass();
                failIf(added != 2 && added != 4, "the new tile is not a 2 or a 4");
            } else {
                failIf(!after.sameCells(before), "a move that changes nothing changed the board");
            }
            failIf(
                static_cast<std::uint32_t>(after.score) - static_cast<std::uint32_t>(before.score)
                    != m.added,
                "the score did not grow by exactly the merged values");
            failIf(after.won != (m.madeWinningTile ? 1 : 0), "gameWon does not follow the merges");
            if (after.won == 0)
                failIf(after.over != (after.stuck() ? 1 : 0), "gameOver does not follow the board");
            else
                failIf(after.over != 0, "a winning move set gameOver");
        }

        if (!fault.isEmpty()) {
            QFAIL(qPrintable(
                QStringLiteral("turn %1 (seed %2), key %3: %4\n  before: %5\n  after:  %6")
                    .arg(turn)
                    .arg(seed)
                    .arg(key)
                    .arg(fault, boardText(before), boardText(after))));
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
