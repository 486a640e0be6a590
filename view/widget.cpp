// The board view: to be written.
#include "widget.h"

#include <QFont>
#include <QPixmap>

Widget::Widget(QWidget* parent)
    : QWidget(parent)
    , rounded(true)
    , backBuffer(nullptr)
    , fontLarge(nullptr)
    , fontMedium(nullptr)
    , fontSmall(nullptr)
    , boardWidth(0)
    , boardHeight(0)
    , lastScore(0)
{
}

Widget::~Widget() = default;

void Widget::drawTile(QPainter*, int, int, int) { }

void Widget::reset() { }

void Widget::mousePressEvent(QMouseEvent*) { }

void Widget::keyPressEvent(QKeyEvent*) { }

void Widget::paintEvent(QPaintEvent*) { }
