// SPDX-License-Identifier: MIT
// How a cell of the board looks (see tilelook.h).
#include "tilelook.h"

#include "tilecolors.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTransform>
#include <QtMath>

#include <utility>

namespace tilelook {

QPoint cellPlace(int column, int row, int boardWidth)
{
    return QPoint(column * 53 + 10 + boardWidth / 32, row * 53 + 4);
}

// The phone draws one point as one pixel, and the tile geometry counts on
// it: the sizes are pixel sizes here, whatever the screen's resolution.
static QFont* makeFont(int pixelSize)
{
    QFont* font = new QFont(QStringLiteral("Sans"), -1, QFont::Bold, false);
    font->setPixelSize(pixelSize);
    return font;
}

Fonts makeFonts()
{
    return { makeFont(20), makeFont(18), makeFont(16) };
}

Face face(const Fonts& fonts, int value)
{
    Face f { QColor(tileColor(value)), QColor(textColor(value)), nullptr, QString(), QPoint() };
    if (value == 0)
        return f;

    // The font, height allowance h and horizontal correction a change at
    // 1000; the vertical correction b only above it.
    f.font = value <= 99 ? fonts.large : value <= 999 ? fonts.medium : fonts.small;
    const int h = value <= 99 ? 18 : value <= 999 ? 14 : 10;
    const int a = value <= 99 ? 1 : value <= 999 ? 0 : -1;
    const int b = value <= 1000 ? 3 : 0;
    f.text = QStringLiteral("%1").arg(value);
    const int tw = QFontMetrics(*f.font).horizontalAdvance(f.text);
    f.textAt = QPoint((48 - tw + a) / 2, 46 - (48 - h + b) / 2);
    return f;
}

void draw(QPainter* painter, const Face& face, int x, int y, bool rounded)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(face.fill);
    if (rounded)
        painter->drawRoundedRect(x, y, 48, 48, 36, 36, Qt::RelativeSize);
    else
        painter->drawRect(x, y, 48, 48);
    if (face.font == nullptr)
        return;
    painter->setPen(face.ink);
    painter->setFont(*face.font);
    painter->drawText(x + face.textAt.x(), y + face.textAt.y(), face.text);
}

QPixmap opaquePixmap(QSize devicePixels, qreal ratio)
{
    QImage image(devicePixels, QImage::Format_RGB32);
    image.fill(QColor(boardBackground));
    QPixmap pixmap = QPixmap::fromImage(std::move(image), Qt::NoFormatConversion);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// The corners of a rounded tile keep the background, which every cell is
// drawn on, so that the tile is opaque.
QPixmap prepared(const Fonts& fonts, int value, qreal ratio, bool rounded, qreal scale)
{
    const qreal density = ratio * scale;
    QPixmap tile = opaquePixmap(QSize(qCeil(48 * density), qCeil(48 * density)), ratio);
    QPainter painter(&tile);
    if (scale != 1)
        painter.scale(scale, scale);
    draw(&painter, face(fonts, value), 0, 0, rounded);
    return tile;
}

void copy(QPainter* painter, QPoint at, QPixmap& pixmap)
{
    const qreal ratio = pixmap.devicePixelRatio();
    if (ratio <= 2 || ratio != qFloor(ratio)) {
        painter->drawPixmap(at, pixmap);
        return;
    }
    const QTransform world = painter->worldTransform();
    painter->setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio), true);
    pixmap.setDevicePixelRatio(1);
    painter->drawPixmap(QPointF(at.x() * ratio, at.y() * ratio), pixmap);
    pixmap.setDevicePixelRatio(ratio);
    painter->setWorldTransform(world);
}

} // namespace tilelook
