// SPDX-License-Identifier: MIT
// Three screens of device pixel ratio 1, 2 and 3 on the offscreen platform, as
// screens.json beside this file lays them out (given to the platform as
// QT_QPA_PLATFORM=offscreen:configfile=.../screens.json), for the board view
// tests. The platform's ratio reaches the widgets and their grabs; the
// window's backing store stays at ratio 1. Each is 1600 x 1200, large enough
// to show the tests' windows whole, the phone's screen at scale 3 among them;
// a window larger than its screen is drawn no larger than the screen shows.
#ifndef MORVANE_TESTS_SUPPORT_DENSITYSCREENS_H
#define MORVANE_TESTS_SUPPORT_DENSITYSCREENS_H

#include <QGuiApplication>
#include <QList>
#include <QScreen>

// The first screen of that device pixel ratio; null when there is none.
inline QScreen* screenOfRatio(qreal ratio)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        if (screen->devicePixelRatio() == ratio)
            return screen;
    return nullptr;
}

#endif
