// SPDX-License-Identifier: MIT
// Reading drawn pictures back (see pixels.h).
#include "pixels.h"

namespace testing {

QImage rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

QString difference(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1 x %2, expected %3 x %4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    // Other depths cannot be read as an array of QRgb, and two formats may store one colour
    // differently; those cases go through pixel().
    const bool stored = actual.format() == expected.format() && actual.depth() == 32;
    const auto value = [stored](const QImage& image, int x, int y) {
        return stored ? reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]
                      : image.pixel(x, y);
    };
    long count = 0;
    QPoint first;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            // count++ is reached only for a pixel that differs, so it counts each of them, and
            // first is set only while the count was still 0.
            if (value(actual, x, y) != value(expected, x, y) && count++ == 0)
                first = QPoint(x, y);
        }
    }
    if (count == 0)
        return QString();
    // The values are padded to eight hexadecimal digits, alpha first: opaque red reads ffff0000.
    return QStringLiteral("%1 pixels differ, the first at (%2, %3): %4 instead of %5")
        .arg(count)
        .arg(first.x())
        .arg(first.y())
        .arg(value(actual, first.x(), first.y()), 8, 16, QLatin1Char('0'))
        .arg(value(expected, first.x(), first.y()), 8, 16, QLatin1Char('0'));
}

QRgb pixelAt(const QImage& image, int x, int y)
{
    // Only the alpha byte changes: 0x00FF0000 becomes 0xFFFF0000.
    return image.pixel(x, y) | 0xFF000000;
}

// The colour must have alpha 0xFF, as pixelAt() returns no other, and the area must lie within the
// image. An empty area gives an empty list.
QList<QPoint> pixelsOf(const QImage& image, QRgb colour, const QRect& area)
{
    QList<QPoint> found;
    // bottom() and right() are the last row and column inside the area, hence <=: 240 rows from 0
    // end at 239.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (pixelAt(image, x, y) == colour)
                found << QPoint(x, y);
    return found;
}

QRect inkBox(const QImage& image, QRgb colour, const QRect& area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (pixelAt(image, x, y) != colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace testing
