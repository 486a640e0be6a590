// SPDX-License-Identifier: MIT
// The soft-key icons' drawings (see softkeypictures.h).
#include "softkeypictures.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QtMath>

#include <cstring>

namespace {

const int softKeySize = 22;

// A transparent picture of the icons' logical size at that density.
QImage blank(qreal ratio)
{
    QImage image(qCeil(softKeySize * ratio), qCeil(softKeySize * ratio),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

QImage menu(qreal ratio)
{
    QImage image = blank(ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf2, 0xf2, 0xf2));
    // A list: three bullets, each with its line of text.
    for (int i = 0; i < 3; ++i) {
        const qreal y = 4 + i * 6;
        p.drawEllipse(QRectF(2, y, 3.5, 3.5));
        p.drawRoundedRect(QRectF(8, y + 0.25, 12, 3), 1.5, 1.5);
    }
    return image;
}

QImage exitIcon(qreal ratio)
{
    QImage image = blank(ratio);
    QPainter p(&image);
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
    return image;
}

} // namespace

const char* const softKeyPictureNames[] = { "CST_Menu", "CST_Exit" };
const int softKeyPictureCount = 2;

QImage drawSoftKeyPicture(const char* name, qreal ratio)
{
    if (name && std::strcmp(name, "CST_Menu") == 0)
        return menu(ratio);
    if (name && std::strcmp(name, "CST_Exit") == 0)
        return exitIcon(ratio);
    return QImage();
}
