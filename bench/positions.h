// SPDX-License-Identifier: MIT
// Mid-game positions for the benchmarks, played by the game core itself on
// random keys, so that every benchmark turns and paints realistic boards.
#ifndef MORVANE_BENCH_POSITIONS_H
#define MORVANE_BENCH_POSITIONS_H

#include "game.h"
#include "gamekeys.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace positions {

using testing::Down;
using testing::Left;
using testing::Reset;
using testing::Right;
using testing::Up;

// The arrow keys, by direction: left, right, up, down.
const int arrows[4] = { Left, Right, Up, Down };

struct Position
{
    int cells[16];
    int score;
};

// The draws of the benchmarks: a cheap generator, so that they time the
// game rather than the C library's locked rand.
inline std::uint32_t drawState = 1;
inline int draw()
{
    drawState = drawState * 1103515245u + 12345u;
    return static_cast<int>((drawState >> 16) & 0x7fff);
}

// Games on random keys, each stopped after 60 to 400 moves while it is still
// going. Needs initGame first; leaves gameRandom on draw.
inline std::vector<Position> midGame(int count)
{
    gameRandom = draw;
    drawState = 2026;
    std::vector<Position> out;
    while (static_cast<int>(out.size()) < count) {
        processKey(Reset);
        const int length = 60 + draw() % 340;
        for (int i = 0; i < length && gameOver == 0 && gameWon == 0; ++i)
            processKey(arrows[draw() % 4]);
        if (gameOver != 0 || gameWon != 0)
            continue;
        Position p;
        std::memcpy(p.cells, board, sizeof board);
        p.score = score;
        out.push_back(p);
    }
    return out;
}

inline void load(const Position& p)
{
    std::memcpy(board, p.cells, sizeof board);
    score = p.score;
    gameWon = 0;
    gameOver = 0;
}

} // namespace positions

#endif
