// SPDX-License-Identifier: MIT
// The application object (see zapplication.h).
#include "zapplication.h"

#include "touchclick.h"

#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

ZApplication::ZApplication(int& argc, char** argv, Type)
    : QApplication(argc, argv)
    , click(new TouchClick(this))
    , mainWidgetShown(false)
    , framePainted(false)
    , touchSound(true)
    , pressSeen(false)
    , lastPress(0)
{
    installEventFilter(this);
}

ZApplication::~ZApplication() = default;

void ZApplication::showMainWidget(QWidget* mainWidget)
{
    mainWidgetShown = true;
    mainWidget->show();
    mainWidget->activateWindow();
}

void ZApplication::enableTouchSound(bool on)
{
    touchSound = on;
    connectClickWhenWanted();
}

// From the event loop once the main window's first frame is out; a press
// that comes before that connects by itself (play()).
void ZApplication::connectClickWhenWanted()
{
    if (framePainted && touchSound && click->state() == TouchClick::Idle)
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
