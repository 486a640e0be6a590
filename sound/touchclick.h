// SPDX-License-Identifier: MIT
// The touch-screen click: a short, soft tick of our own (sounds/click.wav),
// uploaded once into the sound server's sample cache and played from there
// at each press, through the PulseAudio client library (PipeWire serves the
// same protocol) on its own GLib main loop (pulselibrary.h).
//
// Nothing here waits on the server. The connection and the upload run in
// Qt's event loop under a time limit; a play is sent and forgotten; a server
// that is missing, stalls, closes or goes away costs the click and nothing
// else, and a later press tries it again, so a server that comes after the
// start is used from then on. Without the libraries, or where Qt's event
// loop is not GLib's, the click is silent.
#ifndef MORVANE_SOUND_TOUCHCLICK_H
#define MORVANE_SOUND_TOUCHCLICK_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <vector>

struct pa_context;
struct pa_stream;
struct pa_glib_mainloop;

class TouchClick : public QObject
{
    Q_OBJECT

public:
    enum State {
        Idle, // no connection tried yet
        Connecting, // connecting, or uploading the click
        Ready, // the click is in the server's cache: a press plays it
        Failed, // no server, or it failed us: the next press tries again
        Unavailable, // no client library here, or an event loop not GLib's
    };
    Q_ENUM(State)

    // How long the connection and the upload may take, and how long a play
    // may go unanswered, before the server is given up.
    static constexpr int timeoutMs = 3000;
    // A press waits no longer than this for a connection it started: a
    // click that would come later than that is dropped.
    static constexpr int lateMs = 200;
    // A connection is tried again no sooner than this after the last try
    // began or failed.
    static constexpr int retryMs = 1000;

    explicit TouchClick(QObject* parent = nullptr);
    ~TouchClick() override;

    // The click as a WAV file: 16-bit PCM.
    static QByteArray waveFile();

    // Starts connecting to the sound server and uploading the click, unless
    // that is under way or done, or began or failed less than retryMs ago;
    // returns at once.
    void connectToServer();
    State state() const { return current; }
    // Plays the click, without waiting for anything. When it is not on the
    // server yet, starts connecting, and plays it if that succeeds soon
    // enough.
    void play();

signals:
    void stateChanged(TouchClick::State state);

private:
    static void contextChanged(pa_context* context, void* self);
    static void streamChanged(pa_stream* stream, void* self);
    static void playAnswered(pa_context* context, int success, void* self);
    void sendPlay();
    void drop();
    void freeRetired();
    void giveUp();
    void setState(State state);

    pa_glib_mainloop* loop; // made at the first connection, kept
    pa_context* context;
    pa_stream* upload;
    struct Retired
    {
        pa_context* context;
        pa_stream* upload;
    };
    std::vector<Retired> retired;
    QByteArray pcm;
    QTimer deadline;
    QElapsedTimer lastTry;
    QElapsedTimer pendingPress;
    int unanswered;
    State current;
};

#endif
