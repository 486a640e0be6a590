// SPDX-License-Identifier: MIT
// The phone framework's system icon reader. The icons are drawn here rather
// than read from the phone's icon set, so they need no files at run time; the
// soft keys' two, which every start shows, were drawn at build time
// (softkeypictures.h).
#ifndef MORVANE_PLATFORM_RESICONREADER_H
#define MORVANE_PLATFORM_RESICONREADER_H

#include <QPixmap>

class RES_ICON_Reader
{
public:
    RES_ICON_Reader();

    // The icon of that name: "Dialog_Complete", "Dialog_Error",
    // "Dialog_Exclamatory_Mark" (48 x 48, for message boxes), "CST_Menu" and
    // "CST_Exit" (22 x 22, light, for the dark soft-key bar). Any other name,
    // or none, gives a null pixmap. The flag belongs to the phone's reader;
    // every caller passes true and these pictures do not depend on it.
    QPixmap getIcon(const char* name, bool flag);
    // The same picture drawn for a screen of that density: as many times
    // the pixels, of the same size in logical pixels.
    QPixmap getIcon(const char* name, bool flag, qreal ratio);

    // A dialog icon that getIcon gave (or an unchanged copy of it) drawn
    // anew at that scale, for a screen of that density: as sharp as at its
    // own size. A null pixmap for any other picture.
    static QPixmap redrawn(const QPixmap& icon, qreal scale, qreal ratio);
};

#endif
