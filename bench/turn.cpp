// SPDX-License-Identifier: MIT
// One turn of the game core, processKey on a mid-game board, against its
// floor: the same turns by a minimal table-driven game that keeps the board
// as 16 four-bit exponents and looks every row's result up in a table of all
// 65536 rows. Both take the same random draws and are checked to play
// exactly alike before anything is timed. Each case turns 1024 boards, one
// direction for all of them, then the next.
#include "allocationcounter.h"
#include "figures.h"
#include "game.h"
#include "positions.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using positions::arrows;
using positions::draw;
using positions::drawState;
using positions::load;

enum Direction { GoLeft, GoRight, GoUp, GoDown };

// --- The floor ----------------------------------------------------------------
// Cell i is the nibble at bit 4 * i; a nibble holds the tile's exponent, 0
// for empty. Row r is the 16 bits from 16 * r, column 0 in its low nibble.

struct RowResult
{
    std::uint16_t row;
    std::uint16_t won;
    std::uint32_t score;
};

std::array<RowResult, 65536> slideLeft;
std::array<RowResult, 65536> slideRight;

RowResult collapse(unsigned row)
{
    int in[4];
    int n = 0;
    for (int c = 0; c < 4; ++c) {
        const int e = (row >> (4 * c)) & 0xf;
        if (e != 0)
            in[n++] = e;
    }
    RowResult result { 0, 0, 0 };
    int out = 0;
    for (int i = 0; i < n; ++i) {
        int e = in[i];
        if (i + 1 < n && in[i + 1] == e) {
            e = e < 15 ? e + 1 : 15; // beyond 2^15 only in a doctored file
            result.score += 1u << e;
            if (e == 11)
                result.won = 1;
            ++i;
        }
        result.row = static_cast<std::uint16_t>(result.row | (e << (4 * out++)));
    }
    return result;
}

unsigned reverseRow(unsigned row)
{
    return ((row & 0xf) << 12) | ((row & 0xf0) << 4) | ((row >> 4) & 0xf0) | (row >> 12);
}

void buildTables()
{
    for (unsigned row = 0; row < 65536; ++row) {
        slideLeft[row] = collapse(row);
        RowResult right = collapse(reverseRow(row));
        right.row = static_cast<std::uint16_t>(reverseRow(right.row));
        slideRight[row] = right;
    }
}

// Cell (r, c) goes to (c, r): a shift of 12 * (c - r) bits.
constexpr std::uint64_t diagonal(int d)
{
    std::uint64_t mask = 0;
    for (int r = 0; r < 4; ++r) {
        const int c = r + d;
        if (c >= 0 && c < 4)
            mask |= std::uint64_t(0xf) << (4 * (4 * r + c));
    }
    return mask;
}

std::uint64_t transpose(std::uint64_t b)
{
    return (b & diagonal(0)) | ((b & diagonal(1)) << 12) | ((b & diagonal(-1)) >> 12)
        | ((b & diagonal(2)) << 24) | ((b & diagonal(-2)) >> 24) | ((b & diagonal(3)) << 36)
        | ((b & diagonal(-3)) >> 36);
}

bool hasEmptyNibble(std::uint64_t v)
{
    return ((v - 0x1111111111111111u) & ~v & 0x8888888888888888u) != 0;
}

bool floorCanMove(std::uint64_t b)
{
    // An empty cell, or a zero difference between horizontal or vertical
    // neighbours (the positions without a neighbour are forced non-zero).
    return hasEmptyNibble(b) || hasEmptyNibble((b ^ (b >> 4)) | 0xf000f000f000f000u)
        || hasEmptyNibble((b ^ (b >> 16)) | 0xffff000000000000u);
}

// The scan order of the free cells after each move, in cells of the final
// board: the game core places the tile while the board is still turned.
const int scanOrder[4][16] = {
    { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 },
    { 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 },
    { 3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12 },
    { 12, 8, 4, 0, 13, 9, 5, 1, 14, 10, 6, 2, 15, 11, 7, 3 },
};

struct FloorGame
{
    std::uint64_t board;
    std::uint32_t score;
    int won;
    int over;
};

std::uint64_t slideRows(std::uint64_t b, const std::array<RowResult, 65536>& table, FloorGame& g)
{
    std::uint64_t out = 0;
    for (int r = 0; r < 4; ++r) {
        const RowResult& row = table[(b >> (16 * r)) & 0xffff];
        out |= std::uint64_t(row.row) << (16 * r);
        g.score += row.score;
        g.won |= row.won;
    }
    return out;
}

void floorMove(FloorGame& g, int direction)
{
    std::uint64_t b = g.board;
    switch (direction) {
    case GoLeft:
        b = slideRows(b, slideLeft, g);
        break;
    case GoRight:
        b = slideRows(b, slideRight, g);
        break;
    case GoUp:
        b = transpose(slideRows(transpose(b), slideLeft, g));
        break;
    case GoDown:
        b = transpose(slideRows(transpose(b), slideRight, g));
        break;
    }
    if (b == g.board)
        return;
    int free[16];
    int n = 0;
    for (int cell : scanOrder[direction]) {
        if (((b >> (4 * cell)) & 0xf) == 0)
            free[n++] = cell;
    }
    const int r = gameRandom() % 100;
    const int index = ((r + 1) * n / 100) % n;
    const int s = gameRandom() % 100 + 1;
    b |= std::uint64_t(s > 89 ? 2 : 1) << (4 * free[index]);
    g.board = b;
}

void floorTurn(FloorGame& g, int direction)
{
    if (!floorCanMove(g.board))
        g.over = 1;
    if (g.won != 0)
        return;
    if (g.over == 0)
        floorMove(g, direction);
    if (g.won != 0)
        return;
    if (!floorCanMove(g.board))
        g.over = 1;
}

// --- Mid-game positions -------------------------------------------------------

struct Packed
{
    positions::Position position;
    std::uint64_t packed;
};

std::uint64_t pack(const int* cells)
{
    std::uint64_t b = 0;
    for (int i = 0; i < 16; ++i) {
        int e = 0;
        for (int v = cells[i]; v > 1; v >>= 1)
            ++e;
        b |= std::uint64_t(e) << (4 * i);
    }
    return b;
}

void unpack(std::uint64_t b, int* cells)
{
    for (int i = 0; i < 16; ++i) {
        const int e = (b >> (4 * i)) & 0xf;
        cells[i] = e == 0 ? 0 : 1 << e;
    }
}

const int positionCount = 1024; // a power of two, for the index mask
std::vector<Packed> games;

void makePositions()
{
    for (const positions::Position& p : positions::midGame(positionCount))
        games.push_back({ p, pack(p.cells) });
}

// Both games from every position in every direction, and long games in
// lockstep, with the same draws: the floor must play exactly like ours.
bool floorPlaysAlike()
{
    int cells[16];
    for (int d = 0; d < 4; ++d) {
        for (const Packed& p : games) {
            load(p.position);
            drawState = 99;
            processKey(arrows[d]);
            FloorGame g { p.packed, static_cast<std::uint32_t>(p.position.score), 0, 0 };
            drawState = 99;
            floorTurn(g, d);
            unpack(g.board, cells);
            if (std::memcmp(cells, board, sizeof board) != 0
                || g.score != static_cast<std::uint32_t>(score) || g.won != gameWon
                || g.over != gameOver)
                return false;
        }
    }
    std::uint32_t keys = 7;
    for (const Packed& p : games) {
        load(p.position);
        FloorGame g { p.packed, static_cast<std::uint32_t>(p.position.score), 0, 0 };
        for (int i = 0; i < 300; ++i) {
            keys = keys * 69069u + 1;
            const int d = static_cast<int>(keys >> 30);
            const std::uint32_t before = drawState;
            processKey(arrows[d]);
            const std::uint32_t after = drawState;
            drawState = before;
            floorTurn(g, d);
            unpack(g.board, cells);
            if (drawState != after || std::memcmp(cells, board, sizeof board) != 0
                || g.score != static_cast<std::uint32_t>(score) || g.won != gameWon
                || g.over != gameOver)
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    initGame(positions::Reset, positions::Left, positions::Right, positions::Up, positions::Down);
    buildTables();
    makePositions();
    if (!floorPlaysAlike()) {
        std::fprintf(stderr, "turn: the floor does not play like the game core\n");
        return 1;
    }

    // Iteration i turns board i mod 1024 in direction i / 1024 mod 4.
    figures::add("turn", [](long i) {
        load(games[i & (positionCount - 1)].position);
        processKey(arrows[(i >> 10) & 3]);
        benchmark::DoNotOptimize(board);
    });
    figures::add("turn.floor", [](long i) {
        const Packed& p = games[i & (positionCount - 1)];
        FloorGame g { p.packed, static_cast<std::uint32_t>(p.position.score), 0, 0 };
        floorTurn(g, (i >> 10) & 3);
        benchmark::DoNotOptimize(g);
    });
    const figures::Figures run = figures::run(argc, argv);

    // Allocations: exact, over many turns from every position.
    const int turns = 400000;
    const std::uint64_t before = allocations::count();
    for (int i = 0; i < turns; ++i) {
        load(games[i & (positionCount - 1)].position);
        processKey(arrows[(i >> 10) & 3]);
    }
    const std::uint64_t made = allocations::count() - before;

    const double turn = run.seconds("turn") * 1e9;
    const double ratio = run.ratio("turn", "turn.floor");
    figures::value("turn", turn, "ns");
    figures::value("turn.floor", run.seconds("turn.floor") * 1e9, "ns");
    figures::ratio("turn", ratio);
    figures::value("turn.allocations", static_cast<double>(made) / turns, "per turn");
    figures::goal("turn <= 150 ns", turn <= 150);
    figures::goal("ratio turn <= 5", ratio <= 5);
    figures::goal("turn.allocations = 0", made == 0);
    return 0;
}
