// SPDX-License-Identifier: MIT
// The application object (see zapplication.h).
#include "zapplication.h"

#include <QMouseEvent>
#include <QWidget>

ZApplication::ZApplication(int& argc, char** argv, Type)
    : QApplication(argc, argv)
    , touchSound(true)
    , pressSeen(false)
    , lastPress(0)
{
    installEventFilter(this);
}

ZApplication::~ZApplication() = default;

void ZApplication::showMainWidget(QWidget* mainWidget)
{
    mainWidget->show();
    mainWidget->activateWindow();
}

void ZApplication::enableTouchSound(bool on)
{
    touchSound = on;
}

bool ZApplication::eventFilter(QObject* watched, QEvent* event)
{
    // One press reaches the filter several times: at the window, at the
    // widget under it and at each parent it propagates to. They all carry
    // the press's time stamp, so one click per time stamp is one per press.
    if (event->type() == QEvent::MouseButtonPress && event->spontaneous()) {
        const quint64 stamp = static_cast<QMouseEvent*>(event)->timestamp();
        if (!pressSeen || stamp != lastPress) {
            pressSeen = true;
            lastPress = stamp;
            if (touchSound) {
                beep();
                emit touchClicked();
            }
        }
    }
    return QApplication::eventFilter(watched, event);
}
