// SPDX-License-Identifier: MIT
// The soft-key bar's icons, "CST_Menu" and "CST_Exit": 22 x 22, light, for
// the dark bar. At density 1 they are drawn at build time
// (iconpixels/iconpixels.cpp) and the program takes their pixels as they
// stand, so that drawing them, with the stroker and the maths library's
// tables it brings in, stays out of a plain screen's start; at any other
// density they are drawn when the bar is shown.
#ifndef MORVANE_ICONS_SOFTKEYPICTURES_H
#define MORVANE_ICONS_SOFTKEYPICTURES_H

#include <QImage>

// The icon of that name as drawn for a screen of that density (as many times
// the pixels, of the same logical size), in
// QImage::Format_ARGB32_Premultiplied; a null image for any other name.
QImage drawSoftKeyPicture(const char* name, qreal ratio = 1);

// The names drawSoftKeyPicture() knows.
extern const char* const softKeyPictureNames[];
extern const int softKeyPictureCount;

// The same pictures as built into the program: premultiplied 32-bit ARGB
// pixels, row by row.
struct SoftKeyPixels
{
    const char* name;
    int width;
    int height;
    const unsigned int* pixels;
};

extern const SoftKeyPixels softKeyPixels[];
extern const int softKeyPixelsCount;

#endif
