// SPDX-License-Identifier: MIT
// The application object (see zapplication.h).
#include "zapplication.h"

#include "touchsound.h"
#include "zmainwidget.h"

#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

ZApplication::ZApplication(int& argc, char** argv, Type)
    : QApplication(argc, argv)
    , sound(new TouchSound(this))
    , pressSeen(false)
    , lastPress(0)
{
    installEventFilter(this);
}

// The click lets its connection go while the event loop it runs in is
// still there.
ZApplication::~ZApplication()
{
    delete sound;
}

void ZApplication::showMainWidget(QWidget* mainWidget)
{
    sound->windowShown();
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
    sound->setEnabled(on);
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
            if (sound->press())
                emit touchClicked();
        }
    }
    return QApplication::eventFilter(watched, event);
}
