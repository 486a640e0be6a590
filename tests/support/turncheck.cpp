// SPDX-License-Identifier: MIT
// The invariants of one turn (see turncheck.h).
#include "turncheck.h"

#include "game.h"
#include "gamekeys.h"

using namespace testing;

namespace turncheck {

namespace {

constexpr int winningTile = 1 << 11;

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

} // namespace

Snapshot Snapshot::take()
{
    Snapshot s;
    for (int i = 0; i < 16; ++i)
        s.cells[i] = board[i];
    // The qualifier picks the game's global; a plain score would name the member of Snapshot.
    s.score = ::score;
    s.won = gameWon;
    s.over = gameOver;
    return s;
}

bool Snapshot::sameCells(const Snapshot& o) const
{
    for (int i = 0; i < 16; ++i) {
        if (cells[i] != o.cells[i])
            return false;
    }
    return true;
}

int Snapshot::tiles() const
{
    int n = 0;
    for (int v : cells)
        n += v != 0;
    return n;
}

std::uint32_t Snapshot::mass() const
{
    // Unsigned, so that sums of odd or huge cells wrap instead of overflowing, and differences
    // between two masses stay right modulo 2^32.
    std::uint32_t m = 0;
    for (int v : cells)
        m += static_cast<std::uint32_t>(v);
    return m;
}

bool Snapshot::stuck() const
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const int v = cells[r * 4 + c];
            if (v == 0)
                return false;
            // Looking right and down is enough: each pair of neighbours is met from its left or
            // upper cell.
            if (c < 3 && v == cells[r * 4 + c + 1])
                return false;
            if (r < 3 && v == cells[(r + 1) * 4 + c])
                return false;
        }
    }
    return true;
}

bool Snapshot::ordinary() const
{
    for (int v : cells) {
        if (!ordinaryValue(v) || v == winningTile)
            return false;
    }
    return true;
}

std::string Snapshot::text() const
{
    std::string t;
    for (int i = 0; i < 16; ++i) {
        if (i > 0)
            t += i % 4 == 0 ? " / " : " ";
        t += std::to_string(cells[i]);
    }
    return t + " (score " + std::to_string(score) + ", won " + std::to_string(won) + ", over "
        + std::to_string(over) + ")";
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
                // A tile met after an empty cell has room to move towards the sliding end, so the
                // move changes the board even without a merge.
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
                // Doubling a cell of -2147483648 wraps to 0: the pair merges but leaves an empty
                // cell.
                m.vanished += made == 0;
                m.madeWinningTile = m.madeWinningTile || made == std::uint32_t(winningTile);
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
    // v & (v - 1) clears the lowest set bit, so it is 0 only for powers of two: 8 & 7 is 0, while
    // 6 & 5 is 4.
    return v == 0 || (v >= 2 && v <= winningTile && (v & (v - 1)) == 0);
}

// Returns the first rule found broken, or null when the turn keeps them all. The cases go from
// reset to won, to over, to unbound keys, each returning, so the move rules at the end can take
// for granted a board that is neither won, over nor stuck.
const char* turnFault(const Snapshot& before, int key, const Snapshot& after, bool ordinary)
{
    if (ordinary) {
        for (int v : after.cells) {
            if (!ordinaryValue(v))
                return "a cell holds a value ordinary play cannot make";
        }
    }

    if (key == Reset) {
        if (after.tiles() != 2)
            return "a new game has other than two tiles";
        for (int v : after.cells) {
            if (v != 0 && v != 2 && v != 4)
                return "a new game has a tile other than 2 or 4";
        }
        if (after.score != 0 || after.won != 0 || after.over != 0)
            return "a new game does not start at score 0 with both flags clear";
        return nullptr;
    }
    if (before.won != 0) {
        // Won: only the reset key counts; a stuck board may add gameOver.
        if (!after.sameCells(before) || after.score != before.score)
            return "a key changed a won game";
        if (after.won != before.won)
            return "gameWon changed in the won state";
        // A stuck board forces the flag to 1; any other keeps the value it had.
        if (after.over != (before.stuck() ? 1 : before.over))
            return "gameOver does not follow the board in the won state";
        return nullptr;
    }
    if (before.over != 0 || before.stuck()) {
        // Over, or found stuck before the move: nothing moves.
        if (!after.sameCells(before) || after.score != before.score)
            return "a key changed a game that is over";
        if (after.won != 0)
            return "gameWon set in the over state";
        // A stuck board is marked with 1; otherwise the flag keeps its value.
        if (after.over != (before.stuck() ? 1 : before.over))
            return "gameOver does not follow the board in the over state";
        return nullptr;
    }
    if (!isMove(key)) {
        if (!after.sameCells(before) || after.score != before.score || after.won != 0
            || after.over != 0)
            return "an unbound key changed a game that can move";
        return nullptr;
    }

    const Merges m = mergesOf(before, key);
    if (m.count > 0 || m.slides) {
        // Five tiles with one merge end as five: one lost, one new. A vanished pair costs two
        // tiles, one counted as a merge and one in vanished.
        if (after.tiles() != before.tiles() - m.count - m.vanished + 1)
            return "tile count after a changing move is not before - merges + 1";
        // Merging keeps the sum, as 2 + 2 is 4, and even a vanished pair adds up to 0 modulo 2^32,
        // so the whole difference is the new tile.
        const std::uint32_t added = after.mass() - before.mass();
        if (added != 2 && added != 4)
            return "the new tile is not a 2 or a 4";
    } else if (!after.sameCells(before)) {
        return "a move that changes nothing changed the board";
    }
    // Subtracted as unsigned, so a score that wraps still compares right. A move without merges
    // must add 0.
    if (static_cast<std::uint32_t>(after.score) - static_cast<std::uint32_t>(before.score)
        != m.added)
        return "the score did not grow by exactly the merged values";
    if (after.won != (m.madeWinningTile ? 1 : 0))
        return "gameWon does not follow the merges";
    // The board is judged only after a move that did not win; a winning one must leave gameOver at
    // 0 even if the board is now stuck.
    if (after.won == 0) {
        if (after.over != (after.stuck() ? 1 : 0))
            return "gameOver does not follow the board";
    } else if (after.over != 0) {
        return "a winning move set gameOver";
    }
    return nullptr;
}

} // namespace turncheck
