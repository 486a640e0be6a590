// SPDX-License-Identifier: MIT
// The phone's feedback daemon for the tests of the touch feedback: a real
// feedbackd on a session bus, and what it shares with the program under
// test (the bus, the desktop's settings, the sound server).
//
// SessionBus is a private dbus-daemon with the session's own configuration,
// so that the programs installed to be started on demand (the daemon is one)
// are started by it as on a desktop, and a test can see that nothing asked
// for that. SessionSettings is a private GSettings store (a key file in a
// directory of its own) with a private data directory (for sound themes),
// set through the environment of every program that shares them.
// FeedbackDaemon runs /usr/libexec/feedbackd with its debugging messages on:
// its log says which events it took, for which program and under which
// profile (there is no vibration motor here to feel).
#ifndef MORVANE_TESTS_SUPPORT_FEEDBACKDAEMON_H
#define MORVANE_TESTS_SUPPORT_FEEDBACKDAEMON_H

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

namespace testing {

class SessionBus
{
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool start(QString* error);
    // DBUS_SESSION_BUS_ADDRESS's value for it.
    QString address() const;
    // What it logged: among others, each program it started for a name.
    QString log() const;

    // Whether name has an owner on the bus at address now.
    static bool hasOwner(const QString& address, const QString& name);

private:
    QTemporaryDir dir;
    pid_t pid = 0;
};

class SessionSettings
{
public:
    SessionSettings();
    // The variables that point a program at these settings and data.
    QStringList environment() const;
    // Where sound themes go: DIR/sounds/THEME.
    QString dataDirectory() const;
    // Sets key of schema (SCHEMA or SCHEMA:PATH) as a user does, with
    // gsettings; false when it fails.
    bool set(const QString& schema, const QString& key, const QString& value) const;
    // Every setting back to its default, and no sound theme.
    void clear() const;

private:
    QTemporaryDir dir;
};

// A bus and settings of the test program's own for its whole run, named in
// its environment before anything reads it (GIO reads where its settings
// are once in a process).
struct PrivateSession
{
    SessionBus bus;
    SessionSettings settings;
    bool start(QString* error);
};

class FeedbackDaemon
{
public:
    static const QString name; // its name on the bus

    // On the bus at busAddress, with environment (NAME=VALUE) added to ours:
    // the settings', the sound server's.
    FeedbackDaemon(const QString& busAddress, const QStringList& environment);
    ~FeedbackDaemon();
    FeedbackDaemon(const FeedbackDaemon&) = delete;
    FeedbackDaemon& operator=(const FeedbackDaemon&) = delete;

    // Returns once it owns its name; false, with the reason in error, if it
    // does not.
    bool start(QString* error);
    bool running() const { return pid > 0; }
    // Sets the profile for every program, over the bus, as a client may.
    bool setProfile(const QString& profile);
    // Stops it where it stands, as a hung daemon is, and lets it go on.
    void freeze();
    void thaw();
    void kill();

    // From its log: the presses ("button-pressed" events) it took from
    // application id, and the profile of that program's own settings that it
    // read for the last of them (empty: none).
    int presses(const QString& applicationId) const;
    QString applicationProfile(const QString& applicationId) const;
    QString log() const;

private:
    QString bus;
    QStringList env;
    QTemporaryDir dir;
    pid_t pid = 0;
};

} // namespace testing

#endif
