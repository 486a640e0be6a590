// SPDX-License-Identifier: MIT
// The look of the phone screen's two bars, the title bar and the soft-key
// bar: a dark gradient from top to bottom, set off by a line along the edge
// that faces the content.
#ifndef MORVANE_PLATFORM_GRADIENTBAR_H
#define MORVANE_PLATFORM_GRADIENTBAR_H

class QColor;
class QPainter;
class QRect;

enum class BarEdge { Top, Bottom };

// Fills rect with the gradient from top to bottom and draws a line of the
// line colour along its edge, lineWidth pixels thick (one on the phone).
void paintGradientBar(QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom,
    const QColor& line, BarEdge edge, int lineWidth = 1);

#endif
