// SPDX-License-Identifier: MIT
// The feedback of a press on the touch screen, while the sound is on: where
// a feedback daemon runs (a phone's, touchfeedback.h), what the profile
// that it applies to the program has; elsewhere our own click
// (touchclick.h) at each press. And the moment that each connects.
//
// With the daemon, each press goes to it, and the profile decides what the
// program itself adds: in "full" the click, heard once (the daemon's sound
// theme usually has no sound for a press; when it has one, that sound is the
// click and ours stays silent); in "quiet" (the daemon's vibration) and
// "silent", no sound. A daemon that stalls keeps the last profile it told: a
// phone set to silent stays silent.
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
//
// The daemon is looked for at the same moment, on the bus connection that Qt
// has made already, and first: the click connects once it is known to be
// wanted, so that a phone whose profile is quiet never loads the sound
// library. A press that comes before the bus has answered waits for it, as
// long as a click may come late.
#ifndef MORVANE_SOUND_TOUCHSOUND_H
#define MORVANE_SOUND_TOUCHSOUND_H

#include <QElapsedTimer>
#include <QObject>

class TouchClick;
class TouchFeedback;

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
    // One press on the touch screen: its feedback, while the sound is on.
    // Returns whether the feedback was asked for.
    bool press();

    // The click and the daemon's feedback, for a look at how they stand.
    TouchClick* click() const { return clicker; }
    TouchFeedback* feedback() const { return daemon; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectWhenWanted();
    void feedbackKnown();
    bool clickWanted() const;
    void give();

    TouchClick* clicker;
    TouchFeedback* daemon;
    QElapsedTimer pendingPress;
    bool enabled = true;
    bool shown = false;
    bool framePainted = false;
    bool pointerSeen = false;
};

#endif
