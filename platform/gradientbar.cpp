// SPDX-License-Identifier: MIT
// The bars' gradient (see gradientbar.h).
#include "gradientbar.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QRect>

void paintGradientBar(QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom,
    const QColor& line, BarEdge edge, int lineWidth)
{
    // Runs to top plus height, the rectangle's true lower edge; QRect::bottom() is one less.
    QLinearGradient gradient(0, rect.top(), 0, rect.top() + rect.height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(rect, gradient);
    // bottom() is the last row inside: with top 0, height 20 and lineWidth 2, y is 19 + 1 - 2 =
    // 18, covering rows 18 and 19.
    const int y = edge == BarEdge::Top ? rect.top() : rect.bottom() + 1 - lineWidth;
    painter.fillRect(rect.left(), y, rect.width(), lineWidth, line);
}
