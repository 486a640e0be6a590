// SPDX-License-Identifier: MIT
// The program's screen as pixels: the board's cells read from the tile
// colours, the tile shape from a corner, and the entries of an open popup
// menu, which the accessibility tree does not list.
#ifndef MORVANE_TESTS_E2E_SCREEN_H
#define MORVANE_TESTS_E2E_SCREEN_H

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

namespace e2e {

// The board view's background, which shows between the tiles.
constexpr QRgb boardBackground = 0xBBADA0;

// The value whose tile colour the pixel has; 0 for the empty-cell colour,
// -1 for a colour that is no tile's.
int tileValueOfColor(QRgb rgb);

// The 16 cells as drawn in an image of the board view at origin; a cell whose
// colour is no tile's reads -1. The board view is boardWidth of the phone's
// pixels wide, shown at scale (each phone pixel that many on the screen).
QList<int> readBoard(const QImage& image, QPoint origin, int boardWidth, qreal scale = 1);
// Whether cell (column, row) has square corners (false: rounded).
bool squareCorners(
    const QImage& image, QPoint origin, int boardWidth, int column, int row, qreal scale = 1);
// The screen rectangle of the tile at (column, row) of a board view at
// boardOnScreen, whose width is boardWidth phone pixels at that scale.
QRect tileRect(const QRect& boardOnScreen, int column, int row);
QRect tileRect(QPoint boardOnScreen, int boardWidth, qreal scale, int column, int row);

// The colour most of the pixels of the area have.
QRgb majority(const QImage& image, const QRect& area);

// An open popup menu as drawn: the middle of each entry, in menu order, and
// whether a check mark is drawn beside it.
struct MenuPicture
{
    QList<QPoint> items; // in the picture's coordinates
    QList<bool> checks;
};
// Reads a picture of a popup menu whose entries come in groups of the given
// sizes between separators; nothing when the separators drawn do not match.
std::optional<MenuPicture> readMenuPicture(const QImage& image, const QList<int>& groups);

} // namespace e2e

#endif
