// SPDX-License-Identifier: MIT
// The popup menus' indicators at the menu's scale. Qt's styles draw a menu's
// check marks and submenu arrows at their own size, whatever the menu's
// fonts and spacing; a menu drawn at a scale (screenscale.h) larger than 1
// gets them from here, drawn at that scale in the rectangles its style sheet
// sizes. At scale 1 everything is the application style's own, pixel for
// pixel.
#ifndef MORVANE_PLATFORM_MENUSTYLE_H
#define MORVANE_PLATFORM_MENUSTYLE_H

class QStyle;

// The style for a menu to take: the application style with the indicators
// at the scale of the menu drawn. One for the whole application, made at
// the first call and destroyed with the application.
QStyle* menuStyle();

#endif
