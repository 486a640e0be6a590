// SPDX-License-Identifier: MIT
// How a cell of the board looks: its place, its shape and colours, and how
// its number is set. The board view draws with it, and so does anything else
// that must show the same board pixel for pixel.
#ifndef MORVANE_VIEW_TILELOOK_H
#define MORVANE_VIEW_TILELOOK_H

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>

class QFont;
class QPainter;
class QPixmap;

namespace tilelook {

// Under the cells and between them.
const unsigned int boardBackground = 0xFFBBADA0;

// A cell's top left corner in a board of the given width: 48 x 48 cells on
// a 53-pixel pitch, 4 pixels from the top, the grid's left edge following
// the width.
QPoint cellPlace(int column, int row, int boardWidth);

// The number fonts, largest first; the caller owns them.
struct Fonts
{
    QFont* large;
    QFont* medium;
    QFont* small;
};
Fonts makeFonts();

// One cell worked out: its fill and, unless it is empty, its number in its
// ink and its band's font, with the baseline start relative to the corner.
struct Face
{
    QColor fill;
    QColor ink;
    const QFont* font; // null for an empty cell
    QString text;
    QPoint textAt;
};
Face face(const Fonts& fonts, int value);

// Draws the face with its corner at (x, y), rounded or as a plain square.
void draw(QPainter* painter, const Face& face, int x, int y, bool rounded);

// A pixmap of that many device pixels at that ratio, filled with the board
// background, in a format without alpha whatever the platform's own: where
// that has alpha (Wayland's), an opaque pixmap of it is still blended pixel
// by pixel at every copy, where one without is copied line by line. Drawn
// on, either holds the same pixels.
QPixmap opaquePixmap(QSize devicePixels, qreal ratio);

// The cell drawn once onto the board background, at the given device pixel
// ratio, so that it can be copied into a board as it stands; for a board
// shown scale times larger, the cell is drawn that much larger too, of as
// many device pixels as it then covers.
QPixmap prepared(const Fonts& fonts, int value, qreal ratio, bool rounded, qreal scale = 1);

// Copies a pixmap drawn at the painter's device pixel ratio, a prepared cell
// or a whole board, with its top left at the logical point, pixel for pixel.
// Qt's raster engine copies it line by line at ratio 1 and 2 only and at any
// other scales it pixel by pixel, though by a factor of 1; at whole ratios
// above 2 it is copied at device pixels instead, the same pixels.
void copy(QPainter* painter, QPoint at, QPixmap& pixmap);

} // namespace tilelook

#endif
