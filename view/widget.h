// SPDX-License-Identifier: MIT
// The board view: shows the board, turns keys and taps into the game's key
// codes, and carries the commands that work on the game (reset, save, load,
// screenshot). The rules themselves live in the game core.
#ifndef MORVANE_VIEW_WIDGET_H
#define MORVANE_VIEW_WIDGET_H

#include <QString>
#include <QWidget>

class QFont;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QPixmap;

class Widget : public QWidget
{
    Q_OBJECT

public:
    explicit Widget(QWidget* parent = nullptr);
    ~Widget() override;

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
    const QFont* bandFont(int value) const;
    QString numberText(int value, int* width) const;

    QPixmap* backBuffer;
    QFont* fontLarge;
    QFont* fontMedium;
    QFont* fontSmall;
    int boardWidth;
    int boardHeight;
    int lastScore;

    // The numbers of the tile values 2 to 2^11 with their widths in their
    // band's font: the fonts never change, so each is set and measured once
    // rather than at every paint.
    QString tileNumbers[12];
    int tileNumberWidths[12];
};

#endif
