// SPDX-License-Identifier: MIT
// The board view: painting through a persistent back buffer, and the keys
// and taps that drive the game core.
#include "widget.h"

#include "boardaccessible.h"
#include "game.h"
#include "phonekeys.h"
#include "tilelook.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QtMath>

namespace {

using tilelook::boardBackground;
const unsigned int overlayGrey = 0xFF888888;
const unsigned int overlayText = 0xFF800000;

const int winningTile = 1 << 11;

} // namespace

Widget::Widget(QWidget* parent)
    : QWidget(parent)
{
    initGame(PhoneKey::Prior, PhoneKey::Left, PhoneKey::Right, PhoneKey::Up, PhoneKey::Down);
    installBoardAccessible(staticMetaObject);

    rounded = true;
    backBuffer = nullptr;
    lastScore = 0;
    preparedRounded = rounded;
    preparedRatio = 0;
    bufferCurrent = false;
    // Only a paint sets the size; a tap before the first paint finds no
    // region and so does nothing.
    boardWidth = 0;
    boardHeight = 0;

    const tilelook::Fonts fonts = tilelook::makeFonts();
    fontLarge = fonts.large;
    fontMedium = fonts.medium;
    fontSmall = fonts.small;

    // Every paint covers the whole widget from the buffer, so nothing is
    // erased first, neither on a repaint nor on a resize.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
}

Widget::~Widget()
{
    delete backBuffer;
    delete fontLarge;
    delete fontMedium;
    delete fontSmall;
}

void Widget::paintEvent(QPaintEvent*)
{
    boardWidth = width();
    boardHeight = height();

    // The buffer holds device pixels at the screen's density, so that the
    // board is as sharp as the rest of the window; everything is drawn in
    // logical pixels. It is made at the first paint's size and kept even if
    // the widget grows later, but a window moved to a screen of another
    // density gets a new one, of the same logical size, at its next paint.
    const qreal ratio = devicePixelRatio();
    if (!backBuffer || backBuffer->devicePixelRatio() != ratio) {
        if (!backBuffer)
            bufferSize = QSize(boardWidth, boardHeight);
        delete backBuffer;
        backBuffer
            = new QPixmap(qCeil(bufferSize.width() * ratio), qCeil(bufferSize.height() * ratio));
        backBuffer->setDevicePixelRatio(ratio);
        bufferCurrent = false;
    }

    // The buffer is ours alone, so what the last paint left in it is known.
    // When that was the plain board, in the same size, shape and density, and
    // every cell now is one of the prepared tiles, which are opaque and cover
    // exactly their cells, the background between them is still in place and
    // only the cells that changed are copied again: the same picture as
    // painting everything anew.
    bool allPrepared = true;
    for (int i = 0; i < 16; ++i)
        allPrepared = allPrepared && hasPreparedTile(board[i]);
    const bool patch = allPrepared && bufferCurrent && paintedSize == QSize(boardWidth, boardHeight)
        && rounded == preparedRounded && ratio == preparedRatio;

    // On the phone the painter starts from the widget's pen, background and
    // font. Nothing drawn here uses them (every cell and the message set
    // their own; the pattern fill is transparent between its dots), so they
    // are not copied over, which every frame would pay for.
    QPainter painter(backBuffer);

    if (!patch)
        painter.fillRect(0, 0, boardWidth, boardHeight, QBrush(QColor(boardBackground)));
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const int i = row * 4 + column;
            const int value = board[i];
            if (patch && value == paintedCells[i])
                continue;
            if (QPixmap* tile = preparedTile(value, ratio))
                tilelook::copy(&painter, cellPlace(column, row), *tile);
            else
                drawTile(&painter, value, column, row);
            paintedCells[i] = value;
        }
    }
    paintedSize = QSize(boardWidth, boardHeight);
    bufferCurrent = allPrepared && gameWon == 0 && gameOver == 0;

    if (gameWon != 0 || gameOver != 0) {
        painter.fillRect(
            0, 0, boardWidth, boardHeight, QBrush(QColor(overlayGrey), Qt::Dense6Pattern));
        painter.setPen(QColor(overlayText));
        painter.setFont(*fontLarge);
        const QString text
            = gameWon != 0 ? QStringLiteral("You won!") : QStringLiteral("Game Over!");
        const int tw = QFontMetrics(*fontLarge).horizontalAdvance(text);
        painter.drawText(boardWidth / 2 - tw / 2, boardHeight / 2, text);
    }

    if (lastScore != score) {
        lastScore = score;
        emit scoreChanged(score);
    }
    // Screen readers hear of each change as the player sees it.
    announceBoardChange(this);
    painter.end();

    // Only the buffer's own area can be copied; whatever the widget has
    // grown beyond it shows the board background. The whole buffer, the
    // usual case, goes by the plain copy, which at some ratios (1.5) is
    // faster than the one of a source rectangle.
    QPainter screen(this);
    const int copyWidth = qMin(boardWidth, bufferSize.width());
    const int copyHeight = qMin(boardHeight, bufferSize.height());
    if (QSize(copyWidth, copyHeight) == bufferSize)
        tilelook::copy(&screen, QPoint(0, 0), *backBuffer);
    else
        screen.drawPixmap(
            QPointF(0, 0), *backBuffer, QRectF(0, 0, copyWidth * ratio, copyHeight * ratio));
    const QColor background(boardBackground);
    if (copyWidth < boardWidth)
        screen.fillRect(copyWidth, 0, boardWidth - copyWidth, boardHeight, background);
    if (copyHeight < boardHeight)
        screen.fillRect(0, copyHeight, copyWidth, boardHeight - copyHeight, background);
}

// The top left corner of a cell; the grid follows the recorded width.
QPoint Widget::cellPlace(int column, int row) const
{
    return tilelook::cellPlace(column, row, boardWidth);
}

void Widget::drawTile(QPainter* painter, int value, int column, int row)
{
    const QPoint place = cellPlace(column, row);
    tilelook::draw(painter, tilelook::face(fonts(), value), place.x(), place.y(), rounded);
}

tilelook::Fonts Widget::fonts() const
{
    return { fontLarge, fontMedium, fontSmall };
}

// The cell as prepared for the current shape and this density, drawn the
// first time it is needed; null for a value that has no colour of its own
// (an edited save), which is drawn afresh each time.
bool Widget::hasPreparedTile(int value)
{
    return value == 0 || (value >= 2 && value <= winningTile && (value & (value - 1)) == 0);
}

QPixmap* Widget::preparedTile(int value, qreal ratio)
{
    if (!hasPreparedTile(value))
        return nullptr;

    if (rounded != preparedRounded || ratio != preparedRatio) {
        for (QPixmap& tile : preparedTiles)
            tile = QPixmap();
        preparedRounded = rounded;
        preparedRatio = ratio;
    }

    QPixmap& tile = preparedTiles[value == 0 ? 0 : __builtin_ctz(unsigned(value))];
    if (tile.isNull())
        tile = tilelook::prepared(fonts(), value, ratio, rounded);
    return &tile;
}

void Widget::reset()
{
    processKey(PhoneKey::Prior);
    update();
}

void Widget::keyPressEvent(QKeyEvent* e)
{
    QWidget::keyPressEvent(e);
    int code = PhoneKey::fromQt(e->key());
    // Both page keys start a new game.
    if (code == PhoneKey::Next)
        code = PhoneKey::Prior;
    processKey(code);
    repaint(0, 0, width(), height());
}

void Widget::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);

    // The widget as a 4 x 4 grid of blocks; the middle two blocks of each
    // edge act as the arrow key towards that edge. Edges are inclusive.
    const int w = boardWidth / 4;
    const int h = boardHeight / 4;
    struct Region
    {
        QRect rect;
        int key;
    };
    const Region regions[] = {
        { QRect(QPoint(w, 0), QPoint(3 * w - 1, h - 1)), PhoneKey::Up },
        { QRect(QPoint(w, 3 * h), QPoint(3 * w - 1, 4 * h - 1)), PhoneKey::Down },
        { QRect(QPoint(0, h), QPoint(w - 1, 3 * h - 1)), PhoneKey::Left },
        { QRect(QPoint(3 * w, h), QPoint(4 * w - 1, 3 * h - 1)), PhoneKey::Right },
    };
    const QPoint pos = e->position().toPoint();
    for (const Region& region : regions) {
        if (region.rect.contains(pos, false)) {
            processKey(region.key);
            break;
        }
    }
    repaint(0, 0, width(), height());
}
