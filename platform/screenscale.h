// SPDX-License-Identifier: MIT
// At what scale a widget is drawn: how many window pixels one pixel of the
// phone's screen takes where the widget is. A main window that shows the
// phone's screen larger publishes its scale here whenever it lays the screen
// out; every widget in it, and every popup that belongs to it (a menu or a
// message box is a window of its own, whose parent lies in the main window),
// is drawn at that scale. Anywhere else the answer is 1. On the phone itself,
// whose 240 x 320 screen is what everything is laid out for, it is always 1.
//
// It knows no other class of the framework: each of them, and the board
// view, asks here rather than looking for the main window.
#ifndef MORVANE_PLATFORM_SCREENSCALE_H
#define MORVANE_PLATFORM_SCREENSCALE_H

#include <QtGlobal>

class QSize;
class QWidget;

// The scale published for the nearest of w and its ancestors that has one; 1
// when none has, and for no widget.
qreal screenScaleOf(const QWidget* w);

// The scale that widget and everything in it is drawn at from now on, until
// it is published again or the widget is destroyed.
void publishScreenScale(QWidget* widget, qreal scale);

// The largest scale at which a screen of that size shows the phone's whole
// screen, at least 1. A window may be larger than its screen (X11 lets it be
// 32767 pixels a side), but no more of it than that is ever seen at once:
// what is drawn for it beyond its layout (the board's buffers, a
// screenshot, a message box) needs no larger a scale.
qreal largestScreenScaleOn(const QSize& screen);

#endif
