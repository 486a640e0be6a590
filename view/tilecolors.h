// SPDX-License-Identifier: MIT
// The colours of a cell, as opaque 32-bit ARGB values (alpha 0xFF), ready for
// QColor. Plain functions of the cell's value, so that anything drawing a
// board can share them.
#ifndef MORVANE_VIEW_TILECOLORS_H
#define MORVANE_VIEW_TILECOLORS_H

// The tile's fill: one colour per power of two from 2 to 2^11; anything else,
// an empty cell (0) included, gets the empty-cell colour.
unsigned int tileColor(int value);

// The number's colour: dark on the two lightest tiles (2 and 4) and on 8,
// light from 16 up.
unsigned int textColor(int value);

#endif
