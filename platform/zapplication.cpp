// SPDX-License-Identifier: MIT
// The application object (see zapplication.h).
#include "zapplication.h"

#include "touchclick.h"
#include "zmainwidget.h"

#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

ZApplication::ZApplication(int& argc, char** argv, Type)
    : QApplication(argc, argv)
    , click(new TouchClick(this))
    , mainWidgetShown(false)
    , framePainted(false)
    , pointerSeen(false)
    , touchSound(true)
    , pressSeen(false)
    , lastPress(0)
{
    installEventFilter(this);
}

// The click lets its connection go while the event loop it runs in is
// still there.
ZApplication::~ZApplication()
{
    delete click;
}

void ZApplication::showMainWidget(QWidget* mainWidget)
{
    mainWidgetShown = true;
    // On a desktop the phone's screen opens at a size to play at, a whole
    // multiple of it. A compositor that gives its windows their size (a
    // phone's, or a tiling one) sets another, and the screen follows.
    if (qobject_cast<ZMainWidget*>(mainWidget)) {
        if (const QScreen* screen = mainWidget->screen())
            mainWidget->resize(ZMainWidget::openingSize(screen));
    }
    mainWidget->show();
    mainWidget->activateWindow();
}

void ZApplication::enableTouchSound(bool on)
{
    touchSound = on;
    connectClickWhenWanted();
}

// The sound library and its own libraries weigh on the memory, so the click
// connects only when a press can be near: from the event loop, once the
// main window's first frame is out and a pointer is over the program. A
// press that comes first connects by itself (play()).
void ZApplication::connectClickWhenWanted()
{
    if (framePainted && pointerSeen && touchSound && click->state() == TouchClick::Idle)
        QTimer::singleShot(0, click, &TouchClick::connectToServer);
}

bool ZApplication::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        // The first paint after the main window is shown.
        if (mainWidgetShown && !framePainted) {
            framePainted = true;
            connectClickWhenWanted();
        }
        break;
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::TabletEnterProximity:
        // From the window system: a pointer over one of our windows (the
        // enter and move events that Qt makes for widgets are not).
        if (!pointerSeen && event->spontaneous()) {
            pointerSeen = true;
            connectClickWhenWanted();
        }
        break;
    default:
        break;
    }
    // One press reaches the filter several times: at the window, at the
    // widget under it and at each parent it propagates to. They all carry
    // the press's time stamp, so one click per time stamp is one per press.
    if (event->type() == QEvent::MouseButtonPress && event->spontaneous()) {
        const quint64 stamp = static_cast<QMouseEvent*>(event)->timestamp();
        if (!pressSeen || stamp != lastPress) {
            pressSeen = true;
            lastPress = stamp;
            if (touchSound) {
                click->play();
                emit touchClicked();
            }
        }
    }
    return QApplication::eventFilter(watched, event);
}
