// SPDX-License-Identifier: MIT
// A snapshot of the game core's state (cells, score, flags), to compare,
// print and put back.
#ifndef MORVANE_TESTS_SUPPORT_GAMESTATE_H
#define MORVANE_TESTS_SUPPORT_GAMESTATE_H

#include <QList>
#include <QString>

namespace testing {

struct GameState
{
    QString cells; // canonical board text
    int score = 0;
    int won = 0;
    int over = 0;

    // The state now.
    static GameState now();
    // The state of 19 values: the 16 cells, score, won, over.
    static GameState of(const QList<int>& values);
    QList<int> values() const;
    // Makes it the game core's state.
    void restore() const;
    // "2 . . 4 / ... | score 4 won 0 over 0", for comparing and for messages.
    QString text() const;

    bool operator==(const GameState& o) const { return text() == o.text(); }
    bool operator!=(const GameState& o) const { return !(*this == o); }
};

} // namespace testing

#endif
