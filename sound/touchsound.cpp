// SPDX-License-Identifier: MIT
// When the touch click connects and sounds (see touchsound.h).
#include "touchsound.h"

#include "touchclick.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

TouchSound::TouchSound(QObject* parent)
    : QObject(parent)
    , clicker(new TouchClick(this))
{
    QCoreApplication::instance()->installEventFilter(this);
}

TouchSound::~TouchSound()
{
    delete clicker;
}

void TouchSound::windowShown()
{
    shown = true;
}

void TouchSound::setEnabled(bool on)
{
    enabled = on;
    connectWhenWanted();
}

bool TouchSound::press()
{
    if (!enabled)
        return false;
    clicker->play();
    return true;
}

void TouchSound::connectWhenWanted()
{
    if (framePainted && pointerSeen && enabled && clicker->state() == TouchClick::Idle)
        QTimer::singleShot(0, clicker, &TouchClick::connectToServer);
}

bool TouchSound::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        // The first paint after the main window is shown.
        if (shown && !framePainted) {
            framePainted = true;
            connectWhenWanted();
        }
        break;
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::TabletEnterProximity:
        // From the window system: a pointer over one of our windows (the
        // enter and move events that Qt makes for widgets are not).
        if (!pointerSeen && event->spontaneous()) {
            pointerSeen = true;
            connectWhenWanted();
        }
        break;
    default:
        break;
    }
    // Both known: nothing more to watch for.
    if (framePainted && pointerSeen)
        QCoreApplication::instance()->removeEventFilter(this);
    return QObject::eventFilter(watched, event);
}
