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

    // Shows the program's main window. Once it has been painted, while the
    // sound is on, the touch click starts connecting to the sound server, so
    // that the first frame never waits for it and the first press finds the
    // click ready.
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
    bool touchSound;
    bool pressSeen;
    quint64 lastPress;
};

#endif
