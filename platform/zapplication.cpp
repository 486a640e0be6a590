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
    , loadClickAfterPaint(false)
    , touchSound(true)
    , pressSeen(false)
    , lastPress(0)
{
    installEventFilter(this);
}

ZApplication::~ZApplication() = default;

void ZApplication::showMainWidget(QWidget* mainWidget)
{
    loadClickAfterPaint = !click->loaded();
    mainWidget->show();
    mainWidget->activateWindow();
}

void ZApplication::enableTouchSound(bool on)
{
    touchSound = on;
}

bool ZApplication::eventFilter(QObject* watched, QEvent* event)
{
    // The first paint after the main window is shown: the click is loaded
    // once the frame is out, from the event loop.
    if (loadClickAfterPaint && event->type() == QEvent::Paint) {
        loadClickAfterPaint = false;
        QTimer::singleShot(0, click, &TouchClick::load);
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
