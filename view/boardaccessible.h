// SPDX-License-Identifier: MIT
// The board for a screen reader: an accessible object named "Board" whose
// description reads the game as a player needs it, and the event that makes
// a screen reader read it again after a turn changed it.
#ifndef MORVANE_VIEW_BOARDACCESSIBLE_H
#define MORVANE_VIEW_BOARDACCESSIBLE_H

#include <QString>

struct QMetaObject;
class QWidget;

// The four rows from the top, each cell's value or "empty", the score, and
// "You won!" or "Game Over!" when the board shows it; for example
// "Row 1: 2, empty, empty, empty. Row 2: ... Row 4: empty, empty, empty, 4.
// Score: 0."
QString boardDescription();

// Makes the board view, every object of boardViewClass, known to Qt's
// accessibility as the board; once per process, before the first board view
// is shown.
void installBoardAccessible(const QMetaObject& boardViewClass);

// Tells screen readers that the board's description changed, when the game
// (cells, score or end) differs from what they were last told.
void announceBoardChange(QWidget* boardView);

#endif
