// SPDX-License-Identifier: MIT
// The touch-screen click: a short, soft tick of our own (sounds/click.wav),
// played through Qt Multimedia's QSoundEffect. Without an audio output it
// stays silent.
//
// Qt Multimedia and the sound server's libraries under it are many, and
// linking them would make every start pay for loading them before the first
// frame. So the sound effect and the click live in a module of their own
// (morvane_touchclick.so), loaded by load(): beside the executable, or from
// the folder it is installed in.
#ifndef MORVANE_PLATFORM_TOUCHCLICK_H
#define MORVANE_PLATFORM_TOUCHCLICK_H

#include <QObject>
#include <QUrl>

class TouchClick : public QObject
{
    Q_OBJECT

public:
    explicit TouchClick(QObject* parent = nullptr);
    ~TouchClick() override;

    // The click, a resource of the module.
    static QUrl source();

    // Loads the module and makes the sound effect, which starts reading the
    // click; once. The first play() after it is not late.
    void load();
    bool loaded() const;
    // Plays the click from its start; loads it first if need be. Does
    // nothing when the module cannot be loaded.
    void play();

private:
    bool tried;
    QObject* effect; // the module's QSoundEffect
};

#endif
