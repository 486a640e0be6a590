// The touch-screen click: a short, soft tick of our own (sounds/click.wav),
// played through Qt Multimedia. Without an audio output it stays silent.
#ifndef MORVANE_PLATFORM_TOUCHCLICK_H
#define MORVANE_PLATFORM_TOUCHCLICK_H

#include <QObject>
#include <QUrl>

class QSoundEffect;

class TouchClick : public QObject
{
    Q_OBJECT

public:
    explicit TouchClick(QObject* parent = nullptr);
    ~TouchClick() override;

    // The click as a resource of the program.
    static QUrl source();

    // Makes the sound effect and starts reading the click into it, once; the
    // first play() after it is not late.
    void load();
    bool loaded() const;
    // Plays the click from its start; loads it first if need be.
    void play();

private:
    QSoundEffect* effect;
};

#endif
