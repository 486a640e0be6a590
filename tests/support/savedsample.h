// SPDX-License-Identifier: MIT
// A saved game made by hand, one field per group as the file lays them out,
// for the tests of the format and of the commands that read it.
#ifndef MORVANE_TESTS_SUPPORT_SAVEDSAMPLE_H
#define MORVANE_TESTS_SUPPORT_SAVEDSAMPLE_H

#include <QByteArray>
#include <QDateTime>
#include <QList>

namespace testing {

// Saved on 2021-09-18 (Julian Day 2459476) at 13:14:15.678, a board holding
// values that are no tiles (1000, -1, 4096), score 260, both flags set.
QByteArray sampleBytes();
extern const QDateTime sampleSavedAt;
extern const QList<int> sampleCells;

// The sample's game state (the 16 cells, score, won, over) with the given
// flags.
QList<int> sampleState(int won, int over);

} // namespace testing

#endif
