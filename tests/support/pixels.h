// SPDX-License-Identifier: MIT
// Reading a drawn picture back in the tests: the forms in which pictures
// are compared, pixels as opaque RGB values, the pixels of one colour, the
// box of the ink, and what differs between two pictures. Qt Gui only.
#ifndef MORVANE_TESTS_SUPPORT_PIXELS_H
#define MORVANE_TESTS_SUPPORT_PIXELS_H

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace testing {

// The picture as opaque RGB32, the form of a grabbed screen, and as ARGB32
// (not premultiplied), for a picture with transparent parts.
QImage rgb(const QImage& image);
QImage argb(const QImage& image);
// Empty when the two pictures are the same pixel for pixel; otherwise what
// differs: the size, or how many pixels and the first of them. Pixels of two
// pictures of one 32-bit format are compared as they are stored (a
// premultiplied colour too), others as ARGB values; alpha counts.
QString difference(const QImage& actual, const QImage& expected);

// The pixel with its alpha byte set, as the board's colours are written.
QRgb pixelAt(const QImage& image, int x, int y);
// The pixels of exactly one colour in the area, in scan order.
QList<QPoint> pixelsOf(const QImage& image, QRgb colour, const QRect& area);
// The smallest rectangle holding every pixel of the area that differs from
// the colour.
QRect inkBox(const QImage& image, QRgb colour, const QRect& area);

} // namespace testing

#endif
