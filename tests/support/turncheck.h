// SPDX-License-Identifier: MIT
// The invariants of one turn, checked from the game state before and after
// it: what the key storm and the fuzzers assert after every key. Standard C++
// over the game core only, so that a fuzzer can use it without Qt.
//
// The checks use their own small model of a line (which tiles pair up when a
// line slides) only to know how many merges a move makes and what they add;
// everything else is read from the board before and after the turn.
#ifndef MORVANE_TESTS_SUPPORT_TURNCHECK_H
#define MORVANE_TESTS_SUPPORT_TURNCHECK_H

#include <cstdint>
#include <string>

// The game must be bound to the keys of gamekeys.h (testing::GameKey).
namespace turncheck {

struct Snapshot
{
    int cells[16];
    int score;
    int won;
    int over;

    // The game core's state now.
    static Snapshot take();
    bool sameCells(const Snapshot& o) const;
    int tiles() const;
    // Sums wrap in 32 bits, as the game's own arithmetic does; a merge keeps
    // the sum, so only the new tile changes it.
    std::uint32_t mass() const;
    bool stuck() const;
    // Every cell 0 or a tile of 2 ... 2^10: play from here can only make
    // tiles up to the winning one.
    bool ordinary() const;
    // "2 4 . ... (score 4, won 0, over 0)", for failure messages.
    std::string text() const;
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

Merges mergesOf(const Snapshot& s, int key);
bool isMove(int key);
// 0 or a tile value of ordinary play, 2 ... 2^11.
bool ordinaryValue(int v);

// What went wrong in the turn from before to after with key, or nullptr when
// every invariant holds. With ordinary, the cells must also hold only values
// that ordinary play makes (true when the game started from ordinary cells).
const char* turnFault(const Snapshot& before, int key, const Snapshot& after, bool ordinary);

} // namespace turncheck

#endif
