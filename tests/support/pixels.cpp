// SPDX-License-Identifier: MIT
// Reading drawn pictures back (see pixels.h).
#include "pixels.h"

namespace testing {

QRgb pixelAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000;
}

QList<QPoint> pixelsOf(const QImage& image, QRgb colour, const QRect& area)
{
    QList<QPoint> found;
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
