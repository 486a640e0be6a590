// SPDX-License-Identifier: MIT
// The board view: painting through a persistent back buffer, and the keys
// and taps that drive the game core.
#include "widget.h"

#include "boardaccessible.h"
#include "game.h"
#include "phonekeys.h"
#include "screenscale.h"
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
#include <QScreen>
#include <QString>
#include <QTransform>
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
    preparedScale = 0;
    bufferDensity = 0;
    bufferCurrent = false;
    boardDrawn = false;
    boardScale = 1;
    bufferScale = 1;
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

// A key or a tap draws the board into the buffer, announcing a changed
// score, before it repaints the view at once: a title that follows the score
// is then asked to repaint before the view is, and the two reach the screen
// together, in one frame. Any other paint draws the board itself.
void Widget::repaintNow()
{
    drawBoard();
    boardDrawn = true;
    repaint(0, 0, width(), height());
    boardDrawn = false;
}

void Widget::paintEvent(QPaintEvent*)
{
    if (!boardDrawn)
        drawBoard();
    copyToScreen();
}

void Widget::drawBoard()
{
    // A main window may show the phone's screen larger than the phone does.
    // The board is laid out in the phone's pixels all the same, each of them
    // scale window pixels wide, and drawn at the density that results.
    const qreal scale = screenScaleOf(this);
    boardScale = scale;
    boardWidth = scale == 1 ? width() : qRound(width() / scale);
    boardHeight = scale == 1 ? height() : qRound(height() / scale);

    // The buffer holds device pixels at that density, so that the board is
    // as sharp as the rest of the window; everything is drawn in the phone's
    // pixels. It is made at the first paint's size and kept even if the
    // widget grows later, but a window moved to a screen of another density,
    // or shown at another scale, gets a new one, of the same size in the
    // phone's pixels, at its next paint. A window larger than its screen
    // can ever show has the buffer and the tiles drawn at the largest scale
    // the screen shows, and copied larger: no more of them is seen at once,
    // and at the window's own scale they could take gigabytes.
    const QScreen* shownOn = screen();
    const qreal drawnScale = shownOn ? qMin(scale, largestScreenScaleOn(shownOn->size())) : scale;
    const qreal ratio = devicePixelRatio();
    const qreal density = ratio * drawnScale;
    bufferScale = drawnScale;
    if (!backBuffer || bufferDensity != density) {
        if (!backBuffer)
            bufferSize = QSize(boardWidth, boardHeight);
        delete backBuffer;
        backBuffer = new QPixmap(tilelook::opaquePixmap(
            QSize(qCeil(bufferSize.width() * density), qCeil(bufferSize.height() * density)),
            ratio));
        bufferDensity = density;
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
        && rounded == preparedRounded && ratio == preparedRatio && drawnScale == preparedScale;

    // On the phone the painter starts from the widget's pen, background and
    // font. Nothing drawn here uses them (every cell and the message set
    // their own; the pattern fill is transparent between its dots), so they
    // are not copied over, which every frame would pay for.
    QPainter painter(backBuffer);
    if (drawnScale != 1)
        painter.scale(drawnScale, drawnScale);

    if (!patch)
        painter.fillRect(0, 0, boardWidth, boardHeight, QBrush(QColor(boardBackground)));
    // Prepared tiles are copied in the buffer's own pixels. When every cell
    // is one, the painter's scale is set aside once for all of them, not
    // once for each.
    const QTransform toDevice = painter.deviceTransform();
    const bool inDevicePixels = allPrepared && !painter.worldTransform().isIdentity();
    if (inDevicePixels)
        painter.resetTransform();
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const int i = row * 4 + column;
            const int value = board[i];
            if (patch && value == paintedCells[i])
                continue;
            QPixmap* tile = preparedTile(value, ratio, drawnScale);
            if (inDevicePixels)
                copyAtDevicePixel(&painter, toDevice.map(QPointF(cellPlace(column, row))), *tile);
            else if (tile)
                placeTile(&painter, cellPlace(column, row), *tile);
            else
                drawTile(&painter, value, column, row);
            paintedCells[i] = value;
        }
    }
    if (inDevicePixels)
        painter.scale(drawnScale, drawnScale);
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
}

void Widget::copyToScreen()
{
    // Only the buffer's own area can be copied; whatever the widget has
    // grown beyond it shows the board background. The whole buffer, the
    // usual case, goes by the plain copy, which at some ratios (1.5) is
    // faster than the one of a source rectangle. Either copies the buffer's
    // pixels one to one onto the screen's.
    const qreal scale = boardScale;
    const qreal drawnScale = bufferScale;
    const qreal density = bufferDensity;
    QPainter screen(this);
    const int copyWidth = qMin(boardWidth, bufferSize.width());
    const int copyHeight = qMin(boardHeight, bufferSize.height());
    const QRectF copied(0, 0, copyWidth * density, copyHeight * density);
    if (drawnScale != scale)
        screen.drawPixmap(QRectF(0, 0, copyWidth * scale, copyHeight * scale), *backBuffer, copied);
    else if (QSize(copyWidth, copyHeight) == bufferSize)
        tilelook::copy(&screen, QPoint(0, 0), *backBuffer);
    else
        screen.drawPixmap(QPointF(0, 0), *backBuffer, copied);
    const QColor background(boardBackground);
    const qreal coveredWidth = copyWidth * scale;
    const qreal coveredHeight = copyHeight * scale;
    if (copyWidth < boardWidth)
        screen.fillRect(QRectF(coveredWidth, 0, width() - coveredWidth, height()), background);
    if (copyHeight < boardHeight)
        screen.fillRect(
            QRectF(0, coveredHeight, coveredWidth, height() - coveredHeight), background);
}

// The top left corner of a cell; the grid follows the recorded width.
QPoint Widget::cellPlace(int column, int row) const
{
    return tilelook::cellPlace(column, row, boardWidth);
}

tilelook::Fonts Widget::fonts() const
{
    return { fontLarge, fontMedium, fontSmall };
}

// A cell whose corner falls between two device pixels, as every other one
// does at a density of 1.5, is drawn as a tile of its own and copied to the
// nearest whole pixel, the way a prepared tile is: both show the same
// picture, and every tile is drawn alike wherever it lies.
void Widget::drawTile(QPainter* painter, int value, int column, int row)
{
    const QPoint place = cellPlace(column, row);
    const QTransform toDevice = painter->deviceTransform();
    const QPointF corner = toDevice.map(QPointF(place));
    if (corner == QPointF(qRound(corner.x()), qRound(corner.y()))) {
        tilelook::draw(painter, tilelook::face(fonts(), value), place.x(), place.y(), rounded);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    QPixmap tile = tilelook::prepared(fonts(), value, ratio, rounded, toDevice.m11() / ratio);
    placeTile(painter, place, tile);
}

// Copies a tile drawn for the painter's density (at the device's ratio) with
// its corner on the whole device pixel nearest to the place.
void Widget::placeTile(QPainter* painter, QPoint place, QPixmap& tile)
{
    const QPointF at = painter->deviceTransform().map(QPointF(place));
    const QPointF corner(qRound(at.x()), qRound(at.y()));
    if (at == corner && painter->worldTransform().isIdentity()) {
        tilelook::copy(painter, place, tile);
        return;
    }
    painter->save();
    painter->resetTransform();
    copyAtDevicePixel(painter, at, tile);
    painter->restore();
}

// The copy itself, by a painter with no transformation of its own, to the
// whole device pixel nearest to the point.
void Widget::copyAtDevicePixel(QPainter* painter, QPointF at, QPixmap& tile)
{
    const QPointF corner(qRound(at.x()), qRound(at.y()));
    painter->drawPixmap(corner / painter->device()->devicePixelRatio(), tile);
}

// The cell as prepared for the current shape and this density, drawn the
// first time it is needed; null for a value that has no colour of its own
// (an edited save), which is drawn afresh each time. A tile holds its corners
// in the board background, which every cell is drawn on, so that it is
// copied as it stands.
bool Widget::hasPreparedTile(int value)
{
    return value == 0 || (value >= 2 && value <= winningTile && (value & (value - 1)) == 0);
}

QPixmap* Widget::preparedTile(int value, qreal ratio, qreal scale)
{
    if (!hasPreparedTile(value))
        return nullptr;

    if (rounded != preparedRounded || ratio != preparedRatio || scale != preparedScale) {
        for (QPixmap& tile : preparedTiles)
            tile = QPixmap();
        preparedRounded = rounded;
        preparedRatio = ratio;
        preparedScale = scale;
    }

    QPixmap& tile = preparedTiles[value == 0 ? 0 : __builtin_ctz(unsigned(value))];
    if (tile.isNull())
        tile = tilelook::prepared(fonts(), value, ratio, rounded, scale);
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
    repaintNow();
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
    const QPoint pos = boardPoint(e->position());
    for (const Region& region : regions) {
        if (region.rect.contains(pos, false)) {
            processKey(region.key);
            break;
        }
    }
    repaintNow();
}

// A point of the widget in the phone's pixels, at the scale of the last
// paint: the pixel that shows what is drawn under it.
QPoint Widget::boardPoint(const QPointF& position) const
{
    if (boardScale == 1)
        return position.toPoint();
    return QPoint(qFloor(position.x() / boardScale), qFloor(position.y() / boardScale));
}
