// SPDX-License-Identifier: MIT
// The window icon's pictures, decoded at build time (icons/iconpixels/iconpixels.cpp):
// 32-bit ARGB pixels, row by row, as QImage::Format_ARGB32 holds them.
#ifndef MORVANE_SHELL_WINDOWICONPIXELS_H
#define MORVANE_SHELL_WINDOWICONPIXELS_H

struct WindowIconPicture
{
    int width;
    int height;
    const unsigned int* pixels;
};

extern const WindowIconPicture windowIconPictures[];
extern const int windowIconPictureCount;

#endif
