// SPDX-License-Identifier: MIT
// The menus' indicators at their scale (see menustyle.h).
#include "menustyle.h"

#include "screenscale.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QPolygonF>
#include <QProxyStyle>
#include <QStyleOption>

namespace {

// The shapes of Qt's own indicators on the phone's screen, in its pixels,
// drawn here as outlines that any scale keeps sharp. The check mark: a band
// three pixels high, down to the right and then up, in a 7-pixel square.
const int checkMarkSize = 7;
const QPointF checkMark[]
    = { { 0, 2.5 }, { 2.5, 5 }, { 7, 0.5 }, { 7, 3.5 }, { 2.5, 8 }, { 0, 5.5 } };
// The arrow: a triangle at most 8 pixels long, 14 to 8 in its proportions,
// in the text's colour, partly transparent.
const int arrowLength = 8;
const qreal arrowDepth = 8.0 / 14.0;
const int arrowAlpha = 160;

void fill(QPainter* painter, const QPolygonF& shape, const QColor& ink)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ink);
    painter->drawPolygon(shape);
    painter->restore();
}

// Centred in its rectangle as Qt centres its own, one pixel of the phone's
// screen to the right.
void drawCheckMark(const QStyleOption* option, QPainter* painter, qreal scale)
{
    const QRectF r = option->rect;
    const qreal size = qMin(checkMarkSize * scale, qMin(r.width(), r.height()));
    const qreal unit = size / checkMarkSize;
    const QPointF origin(
        r.left() + (r.width() - size) / 2 + unit, r.top() + (r.height() - size) / 2);
    QPolygonF mark;
    for (const QPointF& p : checkMark)
        mark << origin + p * unit;
    fill(painter, mark,
        option->state.testFlag(QStyle::State_On) ? option->palette.highlightedText().color()
                                                 : option->palette.text().color());
}

void drawArrow(
    QStyle::PrimitiveElement element, const QStyleOption* option, QPainter* painter, qreal scale)
{
    const QRectF r = option->rect;
    const qreal length = qMin(arrowLength * scale, qMin(r.width(), r.height()));
    const qreal depth = length * arrowDepth;
    const bool across
        = element == QStyle::PE_IndicatorArrowLeft || element == QStyle::PE_IndicatorArrowRight;
    const QSizeF box = across ? QSizeF(depth, length) : QSizeF(length, depth);
    const QRectF a(r.center() - QPointF(box.width() / 2, box.height() / 2), box);
    QPolygonF triangle;
    switch (element) {
    case QStyle::PE_IndicatorArrowRight:
        triangle << a.topLeft() << a.bottomLeft() << QPointF(a.right(), a.center().y());
        break;
    case QStyle::PE_IndicatorArrowLeft:
        triangle << a.topRight() << a.bottomRight() << QPointF(a.left(), a.center().y());
        break;
    case QStyle::PE_IndicatorArrowDown:
        triangle << a.topLeft() << a.topRight() << QPointF(a.center().x(), a.bottom());
        break;
    default:
        triangle << a.bottomLeft() << a.bottomRight() << QPointF(a.center().x(), a.top());
        break;
    }
    QColor ink = option->palette.windowText().color();
    ink.setAlpha(arrowAlpha);
    fill(painter, triangle, ink);
}

// Over a style of the application's kind (QProxyStyle makes its own).
class MenuStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override
    {
        const int size = QProxyStyle::pixelMetric(metric, option, widget);
        const qreal scale = screenScaleOf(widget);
        if (scale == 1)
            return size;
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
        case PM_MenuButtonIndicator:
        case PM_SmallIconSize:
            return qRound(size * scale);
        default:
            return size;
        }
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override
    {
        const qreal scale = screenScaleOf(widget);
        if (scale != 1) {
            switch (element) {
            case PE_IndicatorMenuCheckMark:
                drawCheckMark(option, painter, scale);
                return;
            case PE_IndicatorArrowUp:
            case PE_IndicatorArrowDown:
            case PE_IndicatorArrowLeft:
            case PE_IndicatorArrowRight:
                drawArrow(element, option, painter, scale);
                return;
            default:
                break;
            }
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

QStyle* menuStyle()
{
    // Gone with the application, and made again for a later one.
    static QPointer<QStyle> style;
    if (!style) {
        style = new MenuStyle;
        style->setParent(qApp);
    }
    return style;
}
