// SPDX-License-Identifier: MIT
// The board view: shows the board, turns keys and taps into the game's key
// codes, and carries the commands that work on the game (reset, save, load,
// screenshot). The rules themselves live in the game core.
#ifndef MORVANE_VIEW_WIDGET_H
#define MORVANE_VIEW_WIDGET_H

#include "tilelook.h"

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

class QFont;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QPainter;

class Widget : public QWidget
{
    Q_OBJECT

public:
    explicit Widget(QWidget* parent = nullptr);
    ~Widget() override;

    // Draws one cell afresh with the painter, at its place on the board, in
    // the phone's pixels of the painter's transformation.
    void drawTile(QPainter* painter, int value, int column, int row);

    // Tiles with rounded corners (true) or plain rectangles; the main window
    // sets it and then calls update().
    bool rounded;

public slots:
    void screenShotTimer();
    void reset();
    void screenShot();
    void save();
    void load();

signals:
    void scoreChanged(int score);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void repaintNow();
    void drawBoard();
    void copyToScreen();
    tilelook::Fonts fonts() const;
    QPoint cellPlace(int column, int row) const;
    static void placeTile(QPainter* painter, QPoint place, QPixmap& tile);
    static void copyAtDevicePixel(QPainter* painter, QPointF at, QPixmap& tile);
    static bool hasPreparedTile(int value);
    QPixmap* preparedTile(int value, qreal ratio, qreal scale);
    QPoint boardPoint(const QPointF& position) const;

    QPixmap* backBuffer;
    QFont* fontLarge;
    QFont* fontMedium;
    QFont* fontSmall;
    int boardWidth;
    int boardHeight;
    int lastScore;
    // The phone's screen's scale in its window at the last paint (see
    // ZMainWidget): boardWidth and boardHeight are in the phone's pixels.
    qreal boardScale;

    // The buffer's size in the phone's pixels, that of the first paint, and
    // the device pixels per phone pixel it holds.
    QSize bufferSize;
    qreal bufferDensity;
    // The scale the buffer was last drawn at: the board's, or the largest
    // that the screen shows when the board's is larger.
    qreal bufferScale;

    // The empty cell (0) and the tiles 2 to 2^11 (by exponent), each drawn
    // once at first need for the shape, device pixel ratio and scale they
    // were drawn with, then copied at every paint; a null pixmap is not drawn
    // yet.
    QPixmap preparedTiles[12];
    bool preparedRounded;
    qreal preparedRatio;
    qreal preparedScale;

    // What the last paint left in the buffer: the cells, at that size; true
    // when that was the plain board of prepared tiles, with no message over it.
    int paintedCells[16];
    QSize paintedSize;
    bool bufferCurrent;
    // The buffer holds the board that the repaint under way is to show.
    bool boardDrawn;
};

#endif
