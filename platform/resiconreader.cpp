// SPDX-License-Identifier: MIT
// The system icons, drawn rather than read from files (see resiconreader.h).
#include "resiconreader.h"

#include "softkeypictures.h"

#include <QCoreApplication>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <cstring>

namespace {

const int dialogSize = 48;

// A transparent picture of that logical size at that density.
QPixmap blank(qreal size, qreal ratio)
{
    QPixmap pm(qCeil(size * ratio), qCeil(size * ratio));
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    return pm;
}

// A dialog icon's picture at that scale and density, with a painter on it
// that draws in the icon's own 48 x 48 units.
struct Canvas
{
    Canvas(qreal scale, qreal ratio)
        : pixmap(blank(dialogSize * scale, ratio))
        , painter(&pixmap)
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
    }

    QPixmap done()
    {
        painter.end();
        return pixmap;
    }

    QPixmap pixmap;
    QPainter painter;
};

// A filled disc with a darker rim, the base of the round dialog icons.
void disc(QPainter& p, const QColor& fill)
{
    p.setPen(QPen(fill.darker(140), 2));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2, 2, dialogSize - 4, dialogSize - 4));
}

QPixmap complete(qreal scale, qreal ratio)
{
    Canvas c(scale, ratio);
    QPainter& p = c.painter;
    disc(p, QColor(0x3a, 0x9d, 0x3f));
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF tick[3] = { { 14, 25 }, { 21, 32 }, { 34, 16 } };
    p.drawPolyline(tick, 3);
    return c.done();
}

QPixmap error(qreal scale, qreal ratio)
{
    Canvas c(scale, ratio);
    QPainter& p = c.painter;
    disc(p, QColor(0xcc, 0x33, 0x2b));
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(32, 32));
    p.drawLine(QPointF(32, 16), QPointF(16, 32));
    return c.done();
}

QPixmap exclamation(qreal scale, qreal ratio)
{
    Canvas c(scale, ratio);
    QPainter& p = c.painter;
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
    return c.done();
}

// The dialog icon of that name drawn at that scale and density; a null
// pixmap for a name that is none of theirs.
QPixmap dialogIcon(const char* name, qreal scale, qreal ratio)
{
    if (std::strcmp(name, "Dialog_Complete") == 0)
        return complete(scale, ratio);
    if (std::strcmp(name, "Dialog_Error") == 0)
        return error(scale, ratio);
    if (std::strcmp(name, "Dialog_Exclamatory_Mark") == 0)
        return exclamation(scale, ratio);
    return QPixmap();
}

// The dialog icons handed out, one for each name and density asked for, so
// that a copy of one is known again (by its cache key, which copies share
// until one of them is changed) and can be drawn anew at another size. A
// handful at most: three names, at the densities of the screens in use.
// Let go of with the application, as pixmaps must be.
struct HandedOut
{
    QByteArray name;
    qreal ratio;
    QPixmap icon;
};

QList<HandedOut>& handedOut()
{
    static QList<HandedOut> icons;
    return icons;
}

void forgetHandedOut()
{
    handedOut().clear();
}

QPixmap handOut(const char* name, qreal ratio)
{
    QList<HandedOut>& icons = handedOut();
    for (const HandedOut& h : icons) {
        if (h.name == name && h.ratio == ratio)
            return h.icon;
    }
    const QPixmap icon = dialogIcon(name, 1, ratio);
    if (icon.isNull())
        return icon;
    if (icons.isEmpty())
        qAddPostRoutine(forgetHandedOut);
    icons.append({ QByteArray(name), ratio, icon });
    return icon;
}

// A soft-key icon: at density 1, the usual case, from the pixels built into
// the program; at any other, drawn for it.
QPixmap softKeyIcon(const char* name, qreal ratio)
{
    if (ratio != 1)
        return QPixmap::fromImage(drawSoftKeyPicture(name, ratio));
    for (int i = 0; i < softKeyPixelsCount; ++i) {
        const SoftKeyPixels& p = softKeyPixels[i];
        if (std::strcmp(name, p.name) == 0)
            return QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(p.pixels), p.width,
                p.height, QImage::Format_ARGB32_Premultiplied));
    }
    return QPixmap();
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
    const QPixmap dialog = handOut(name, ratio);
    return dialog.isNull() ? softKeyIcon(name, ratio) : dialog;
}

QPixmap RES_ICON_Reader::redrawn(const QPixmap& icon, qreal scale, qreal ratio)
{
    if (icon.isNull())
        return QPixmap();
    for (const HandedOut& h : handedOut()) {
        if (h.icon.cacheKey() == icon.cacheKey())
            return dialogIcon(h.name.constData(), scale, ratio);
    }
    return QPixmap();
}
