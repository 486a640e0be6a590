// SPDX-License-Identifier: MIT
// The game state snapshot of the tests (see gamestate.h).
#include "gamestate.h"

#include "boardtext.h"
#include "game.h"

namespace testing {

GameState GameState::now()
{
    return { boardText(), ::score, gameWon, gameOver };
}

GameState GameState::of(const QList<int>& values)
{
    int cells[16];
    // value() gives 0 beyond the end of the list, so 16 values alone make a board with score 0 and
    // both flags clear.
    for (int i = 0; i < 16; ++i)
        cells[i] = values.value(i);
    return { formatBoard(cells), values.value(16), values.value(17), values.value(18) };
}

QList<int> GameState::values() const
{
    int read[16] = {};
    parseBoard(cells, read);
    // The order is the one that of() reads: the cells at 0 to 15, then score, won and over at 16
    // to 18.
    return QList<int>(read, read + 16) << score << won << over;
}

void GameState::restore() const
{
    setBoard(cells);
    ::score = score;
    gameWon = won;
    gameOver = over;
}

QString GameState::text() const
{
    // operator== compares these texts, so whatever is left out here does not count as a
    // difference.
    return QStringLiteral("%1 | score %2 won %3 over %4")
        .arg(canonical(cells))
        .arg(score)
        .arg(won)
        .arg(over);
}

} // namespace testing
