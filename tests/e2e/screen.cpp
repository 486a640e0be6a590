// SPDX-License-Identifier: MIT
// The program's screen as pixels (see screen.h).
#include "screen.h"

#include <QHash>

namespace e2e {

namespace {

// The tile colours of the board view (view/tilecolors.cpp), as the player
// sees them.
const struct
{
    int value;
    QRgb color;
} tileColors[] = {
    { 2, 0xEEE4DA },
    { 4, 0xEDE0C8 },
    { 8, 0xF2B179 },
    { 16, 0xF59563 },
    { 32, 0xF67C5F },
    { 64, 0xF65E3B },
    { 128, 0xEDCF72 },
    { 256, 0xEDCC61 },
    { 512, 0xEDC850 },
    { 1024, 0xEDC53F },
    { 2048, 0xEDC22E },
    { 0, 0xCDC1B4 },
};

// What the menu reader relies on of the popup menus' look, the style sheet
// of platform/qpopupmenu.cpp: the entries stand on one background colour; a
// separator is a line of one other colour, 1 pixel high, across the middle
// of the menu (a highlighted entry is a band too, but a thick one); a check
// mark is drawn dark in the left margin, before the text, which starts at
// 26 pixels.
namespace menuLook {
const int frame = 2; // the border and padding around the entries
const int edge = 3; // rows at the top and bottom that hold the frame, passed over
const int thickestSeparator = 3; // a separator line, allowing for scaling
const int markLeft = 2;
const int markRight = 28;
const int markHalfHeight = 6;
const int darkGray = 100; // qGray below this is the mark's ink
} // namespace menuLook

} // namespace

QRgb majority(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> count;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.valid(x, y))
                ++count[image.pixel(x, y) & 0xFFFFFF];
        }
    }
    QRgb best = 0;
    int n = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
        if (it.value() > n) {
            n = it.value();
            best = it.key();
        }
    }
    return best;
}

int tileValueOfColor(QRgb rgb)
{
    for (const auto& t : tileColors) {
        if (t.color == (rgb & 0xFFFFFF))
            return t.value;
    }
    return -1;
}

namespace {

// A strip near the tile's top edge, above any number and clear of the
// rounded corners: the tile's own colour.
QRect stripOf(const QRect& tile, qreal scale)
{
    return QRect(tile.left() + qRound(16 * scale), tile.top() + qRound(2 * scale),
        qRound(16 * scale), qRound(3 * scale));
}

} // namespace

QList<int> readBoard(const QImage& image, QPoint origin, int boardWidth, qreal scale)
{
    QList<int> cells;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QRect tile = tileRect(origin, boardWidth, scale, column, row);
            cells.append(tileValueOfColor(majority(image, stripOf(tile, scale))));
        }
    }
    return cells;
}

bool squareCorners(
    const QImage& image, QPoint origin, int boardWidth, int column, int row, qreal scale)
{
    const QRect tile = tileRect(origin, boardWidth, scale, column, row);
    const QRgb inside = majority(image, stripOf(tile, scale));
    return (image.pixel(tile.topLeft() + QPoint(1, 1)) & 0xFFFFFF) == inside;
}

QRect tileRect(const QRect& board, int column, int row)
{
    return tileRect(board.topLeft(), board.width(), 1, column, row);
}

// Corners on the nearest whole pixel.
QRect tileRect(QPoint board, int boardWidth, qreal scale, int column, int row)
{
    const QPoint corner(
        qRound((column * 53 + 10 + boardWidth / 32) * scale), qRound((row * 53 + 4) * scale));
    return QRect(board + corner, QSize(qRound(48 * scale), qRound(48 * scale)));
}

std::optional<MenuPicture> readMenuPicture(const QImage& image, const QList<int>& groups)
{
    const int w = image.width();
    const QRgb background = majority(image, image.rect());
    QList<int> separators;
    int run = 0;
    for (int y = menuLook::edge; y < image.height() - menuLook::edge; ++y) {
        const QRgb c = image.pixel(w / 6, y) & 0xFFFFFF;
        bool line = c != background;
        for (int x = w / 6; line && x < w * 5 / 6; ++x)
            line = (image.pixel(x, y) & 0xFFFFFF) == c;
        if (line) {
            ++run;
        } else {
            if (run > 0 && run <= menuLook::thickestSeparator)
                separators.append(y - (run + 1) / 2);
            run = 0;
        }
    }
    if (separators.size() != groups.size() - 1)
        return std::nullopt;

    MenuPicture menu;
    QList<int> bounds { menuLook::frame };
    bounds += separators;
    bounds.append(image.height() - menuLook::frame);
    for (int g = 0; g < groups.size(); ++g) {
        const double top = bounds[g];
        const double height = bounds[g + 1] - top;
        for (int i = 0; i < groups[g]; ++i) {
            const int y = int(top + height * (i + 0.5) / groups[g]);
            menu.items.append(QPoint(w / 2, y));
            bool mark = false;
            for (int yy = y - menuLook::markHalfHeight; yy <= y + menuLook::markHalfHeight && !mark;
                 ++yy) {
                for (int x = menuLook::markLeft; x < menuLook::markRight && !mark; ++x)
                    mark = qGray(image.pixel(x, yy)) < menuLook::darkGray;
            }
            menu.checks.append(mark);
        }
    }
    return menu;
}

} // namespace e2e
