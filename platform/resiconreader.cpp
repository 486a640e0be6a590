// SPDX-License-Identifier: MIT
// The system icons, drawn rather than read from files (see resiconreader.h).
#include "resiconreader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <cstring>

namespace {

const int dialogSize = 48;
const int softKeySize = 22;

// A transparent picture of that logical size at that density.
QPixmap blank(int size, qreal ratio)
{
    QPixmap pm(qCeil(size * ratio), qCeil(size * ratio));
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    return pm;
}

// A filled disc with a darker rim, the base of the round dialog icons.
void disc(QPainter& p, const QColor& fill)
{
    p.setPen(QPen(fill.darker(140), 2));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2, 2, dialogSize - 4, dialogSize - 4));
}

QPixmap complete(qreal ratio)
{
    QPixmap pm = blank(dialogSize, ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    disc(p, QColor(0x3a, 0x9d, 0x3f));
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF tick[3] = { { 14, 25 }, { 21, 32 }, { 34, 16 } };
    p.drawPolyline(tick, 3);
    return pm;
}

QPixmap error(qreal ratio)
{
    QPixmap pm = blank(dialogSize, ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    disc(p, QColor(0xcc, 0x33, 0x2b));
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(32, 32));
    p.drawLine(QPointF(32, 16), QPointF(16, 32));
    return pm;
}

QPixmap exclamation(qreal ratio)
{
    QPixmap pm = blank(dialogSize, ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(24, 3);
    triangle.lineTo(46, 43);
    triangle.lineTo(2, 43);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(0xa8, 0x6a, 0x00), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xf5, 0xb3, 0x1b));
    p.drawPath(triangle);
    p.setPen(QPen(QColor(0x33, 0x26, 0x10), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 16), QPointF(24, 29));
    p.drawPoint(QPointF(24, 37));
    return pm;
}

QPixmap menu(qreal ratio)
{
    QPixmap pm = blank(softKeySize, ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf2, 0xf2, 0xf2));
    // A list: three bullets, each with its line of text.
    for (int i = 0; i < 3; ++i) {
        const qreal y = 4 + i * 6;
        p.drawEllipse(QRectF(2, y, 3.5, 3.5));
        p.drawRoundedRect(QRectF(8, y + 0.25, 12, 3), 1.5, 1.5);
    }
    return pm;
}

QPixmap exitIcon(qreal ratio)
{
    QPixmap pm = blank(softKeySize, ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor light(0xf2, 0xf2, 0xf2);
    // A door frame open on its right, and an arrow leaving through it.
    p.setPen(QPen(light, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF frame[4] = { { 11, 5 }, { 3, 5 }, { 3, 17 }, { 11, 17 } };
    p.drawPolyline(frame, 4);
    p.drawLine(QPointF(8, 11), QPointF(18, 11));
    const QPointF head[3] = { { 14, 7 }, { 19, 11 }, { 14, 15 } };
    p.drawPolyline(head, 3);
    return pm;
}

} // namespace

RES_ICON_Reader::RES_ICON_Reader() = default;

QPixmap RES_ICON_Reader::getIcon(const char* name, bool flag)
{
    return getIcon(name, flag, 1);
}

QPixmap RES_ICON_Reader::getIcon(const char* name, bool, qreal ratio)
{
    if (!name)
        return QPixmap();
    if (std::strcmp(name, "Dialog_Complete") == 0)
        return complete(ratio);
    if (std::strcmp(name, "Dialog_Error") == 0)
        return error(ratio);
    if (std::strcmp(name, "Dialog_Exclamatory_Mark") == 0)
        return exclamation(ratio);
    if (std::strcmp(name, "CST_Menu") == 0)
        return menu(ratio);
    if (std::strcmp(name, "CST_Exit") == 0)
        return exitIcon(ratio);
    return QPixmap();
}
