// SPDX-License-Identifier: MIT
// Touch feedback through the phone's feedback daemon (feedbackd, the name
// org.sigxcpu.Feedback on the session bus): each press asks it for the
// "button-pressed" event of this program, and the daemon gives what the
// profile it applies to the program has for the event (a vibration, its
// sound theme's sound, nothing). The user chooses the profile: "full"
// (sound and vibration), "quiet" (vibration only) or "silent", for every
// program (the daemon's Profile property) and for each one (the settings
// org.sigxcpu.feedbackd.application, at a path named after the program); the
// daemon applies the quieter of the two, and so does profile().
//
// The daemon's profile is read from the daemon and followed as it changes.
// The program's own has no face on the bus: the daemon reads it from the
// desktop's settings at each event, so it is read from there too
// (desktopsettings.h), at each press. Until the daemon has told its
// profile, and while it does not answer, the setting that it keeps it in
// (org.sigxcpu.feedbackd) stands in for it, so a stalled daemon still has
// the profile the user chose.
//
// Everything goes through the session bus connection that Qt makes at the
// start for its accessibility bridge (or at the first look, where there is
// none), and nothing waits on the daemon: the calls are sent and their
// answers come through the event loop, under a time limit. A daemon that
// stalls, goes away or answers with an error costs its feedback, never a
// press. A daemon that is not running is never started: the name can be
// started on demand where the daemon is installed (on a desktop that has the
// phone's shell installed, say), but the session starts it where it is
// wanted, and a missing daemon means the program's own click.
#ifndef MORVANE_SOUND_TOUCHFEEDBACK_H
#define MORVANE_SOUND_TOUCHFEEDBACK_H

#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class DesktopSettings;
class QDBusPendingCallWatcher;

class TouchFeedback : public QObject
{
    Q_OBJECT

public:
    enum State {
        Idle, // not looked for yet
        LookingUp, // asking the bus whether the daemon is there
        Absent, // no daemon on the session bus, or no session bus
        Present, // the daemon is there: presses go to it
    };
    Q_ENUM(State)
    // From the quietest up: the quieter of two is the lower.
    enum Profile { Silent, Quiet, Full };
    Q_ENUM(Profile)

    // How long a call may go unanswered before it is given up.
    static constexpr int timeoutMs = 3000;

    explicit TouchFeedback(QObject* parent = nullptr);
    ~TouchFeedback() override;

    // The program's name to the daemon and in its settings: the desktop
    // entry's name (QGuiApplication's desktopFileName), or the
    // application's name without one.
    static QString applicationId();
    // The part of the settings' path that the daemon makes of an id: ASCII
    // letters, digits and dashes, in lower case, any other byte a dash.
    static QByteArray settingsName(const QString& applicationId);

    // Starts looking for the daemon, once; returns at once. From then on,
    // the daemon is followed as it comes and goes.
    void lookUp();
    State state() const { return current; }
    // The profile that the daemon applies to this program now (Present).
    Profile profile() const;
    // Whether the daemon's sound theme has a sound for a press, which the
    // daemon plays in the full profile: then that sound is the click.
    bool soundsThePress() const;
    // Asks the daemon for the press's feedback (Present), without waiting
    // for it. While the daemon has not answered the last one, a press asks
    // nothing: a stalled daemon finds no pile of presses to play out late.
    void press();
    // Whether the last press has not been answered yet (so that a press now
    // asks nothing).
    bool pressUnanswered() const { return pendingPress != nullptr; }

signals:
    void stateChanged(TouchFeedback::State state);
    // The daemon's profile changed.
    void profileChanged();

private slots:
    void propertiesChanged(const QDBusMessage& message);

private:
    void ownerChanged(const QString& owner);
    void askForProfile();
    void setState(State state);

    State current = Idle;
    QString appId;
    QString owner; // the daemon's unique name on the bus
    std::optional<Profile> daemonProfile;
    std::unique_ptr<DesktopSettings> daemonSettings;
    std::unique_ptr<DesktopSettings> appSettings;
    std::unique_ptr<DesktopSettings> soundSettings;
    QDBusPendingCallWatcher* pendingPress = nullptr;
    mutable QString themeLookedUp;
    mutable bool themeSounds = false;
};

#endif
