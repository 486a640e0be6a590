// SPDX-License-Identifier: MIT
// The phone framework's application object: the QApplication of the program,
// with the phone's way of showing the main window and its touch-screen click.
#ifndef MORVANE_PLATFORM_ZAPPLICATION_H
#define MORVANE_PLATFORM_ZAPPLICATION_H

#include <QApplication>

class TouchClick;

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
    // suits the screen (see ZMainWidget::openingSize). The touch click
    // connects to the sound server once the window has been painted and a
    // pointer has come over one of the program's windows (a mouse enters or
    // moves, a pen comes near), while the sound is on: the first frame never
    // waits for it, a player on the keyboard alone never loads the sound
    // library, and a mouse that presses has come over the window first, so
    // the first press finds the click ready. A finger on a touch screen
    // brings no such event: its first press connects, and its click follows
    // as soon as the connection is up.
    void showMainWidget(QWidget* mainWidget);

    // While on (the initial setting), every press on the touch screen, that
    // is every mouse press anywhere in the application, gives a short click
    // (a sound of its own, never the system bell).
    void enableTouchSound(bool on);
    // The click itself, for a look at how its connection stands.
    TouchClick* touchClick() const { return click; }

signals:
    // Given with each touch click, as it is asked to sound.
    void touchClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectClickWhenWanted();

    TouchClick* click;
    bool mainWidgetShown;
    bool framePainted;
    bool pointerSeen;
    bool touchSound;
    bool pressSeen;
    quint64 lastPress;
};

#endif
