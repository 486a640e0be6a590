// SPDX-License-Identifier: MIT
// When the touch feedback connects and what each press gives (see
// touchsound.h).
#include "touchsound.h"

#include "touchclick.h"
#include "touchfeedback.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

TouchSound::TouchSound(QObject* parent)
    : QObject(parent)
    , clicker(new TouchClick(this))
    , daemon(new TouchFeedback(this))
{
    QCoreApplication::instance()->installEventFilter(this);
    connect(daemon, &TouchFeedback::stateChanged, this, &TouchSound::feedbackKnown);
    connect(daemon, &TouchFeedback::profileChanged, this, &TouchSound::connectWhenWanted);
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
    switch (daemon->state()) {
    case TouchFeedback::Idle:
    case TouchFeedback::LookingUp:
        // Given once the bus has told whether the daemon is there.
        pendingPress.start();
        daemon->lookUp();
        break;
    default:
        give();
        break;
    }
    return true;
}

void TouchSound::give()
{
    daemon->press();
    if (clickWanted())
        clicker->play();
}

bool TouchSound::clickWanted() const
{
    switch (daemon->state()) {
    case TouchFeedback::Absent:
        return true;
    case TouchFeedback::Present:
        return daemon->profile() == TouchFeedback::Full && !daemon->soundsThePress();
    default:
        return false;
    }
}

void TouchSound::feedbackKnown()
{
    if (daemon->state() != TouchFeedback::Absent && daemon->state() != TouchFeedback::Present)
        return;
    if (pendingPress.isValid() && pendingPress.elapsed() <= TouchClick::lateMs && enabled)
        give();
    pendingPress.invalidate();
    connectWhenWanted();
}

void TouchSound::connectWhenWanted()
{
    if (!framePainted || !pointerSeen || !enabled)
        return;
    if (daemon->state() == TouchFeedback::Idle)
        QTimer::singleShot(0, daemon, &TouchFeedback::lookUp);
    else if (clicker->state() == TouchClick::Idle && clickWanted())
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
