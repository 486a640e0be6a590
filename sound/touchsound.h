// SPDX-License-Identifier: MIT
// The sound of a press on the touch screen: the click (touchclick.h) at each
// press while the sound is on, and the moment its connection to the sound
// server is made.
//
// The sound library and its own libraries weigh on the memory, so the click
// connects only when a press can be near: from the event loop, once the main
// window's first frame is out and a pointer has come over one of the
// program's windows (a mouse enters or moves, a pen comes near), while the
// sound is on. The first frame never waits for it, a player on the keyboard
// alone never loads the library, and a mouse that presses has come over the
// window first, so the first press finds the click ready. A finger on a
// touch screen brings no such event: its first press connects, and its click
// follows if the connection is up soon enough (TouchClick::lateMs).
#ifndef MORVANE_SOUND_TOUCHSOUND_H
#define MORVANE_SOUND_TOUCHSOUND_H

#include <QObject>

class TouchClick;

class TouchSound : public QObject
{
    Q_OBJECT

public:
    // Watches the application's events for the first frame and the pointer.
    explicit TouchSound(QObject* parent = nullptr);
    // The click lets its connection go: call it while the event loop that
    // the click runs in is still there.
    ~TouchSound() override;

    // The main window is being shown: its first paint is the first frame.
    void windowShown();
    // On at first.
    void setEnabled(bool on);
    bool isEnabled() const { return enabled; }
    // One press on the touch screen: its click, while the sound is on.
    // Returns whether the click was asked to sound.
    bool press();

    // The click itself, for a look at how its connection stands.
    TouchClick* click() const { return clicker; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectWhenWanted();

    TouchClick* clicker;
    bool enabled = true;
    bool shown = false;
    bool framePainted = false;
    bool pointerSeen = false;
};

#endif
