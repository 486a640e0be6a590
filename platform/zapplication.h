// SPDX-License-Identifier: MIT
// The phone framework's application object: the QApplication of the program,
// with the phone's way of showing the main window and its touch-screen click.
#ifndef MORVANE_PLATFORM_ZAPPLICATION_H
#define MORVANE_PLATFORM_ZAPPLICATION_H

#include <QApplication>

class TouchSound;

class ZApplication : public QApplication
{
    Q_OBJECT

public:
    // The kinds of application of the phone's toolkit; the program is a
    // GuiClient. Qt 6 makes no such distinction, so the type is kept only.
    enum Type { Tty, GuiClient, GuiServer };

    ZApplication(int& argc, char** argv, Type type = GuiClient);
    ~ZApplication() override;

    // Shows the program's main window, a phone main window at a size that
    // suits the screen (see ZMainWidget::openingSize). Its first frame is
    // what the touch click waits for before it connects (TouchSound).
    void showMainWidget(QWidget* mainWidget);

    // While on (the initial setting), every press on the touch screen, that
    // is every mouse press anywhere in the application, gives a short click
    // (a sound of its own, never the system bell), or where a phone's
    // feedback daemon runs, what its profile for the program gives.
    void enableTouchSound(bool on);

signals:
    // Given with each press's touch feedback, as it is asked for.
    void touchClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TouchSound* sound;
    bool pressSeen;
    quint64 lastPress;
};

#endif
