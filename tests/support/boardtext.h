// SPDX-License-Identifier: MIT
// Boards written as text: four rows of four numbers, top to bottom, "." for
// an empty cell, rows optionally separated by "/", as in
// "2 . . 4 / . . . . / . 8 . . / . . . 2".
#ifndef MORVANE_TESTS_SUPPORT_BOARDTEXT_H
#define MORVANE_TESTS_SUPPORT_BOARDTEXT_H

#include <QString>

namespace testing {

// Reads 16 cells, row-major; false, with cells untouched, when the text does
// not hold exactly 16 cells.
bool parseBoard(const QString& text, int* cells);
// The cells in the canonical form: rows joined by " / ", "." for 0.
QString formatBoard(const int* cells);
// The same board in the canonical form; the text itself when it is no board.
QString canonical(const QString& text);

// The game core's board set from text (which must be a board), and shown as
// text.
void setBoard(const QString& text);
QString boardText();

} // namespace testing

#endif
