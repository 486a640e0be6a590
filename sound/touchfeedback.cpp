// SPDX-License-Identifier: MIT
// Touch feedback through the feedback daemon (see touchfeedback.h).
#include "touchfeedback.h"

#include "desktopsettings.h"
#include "soundtheme.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QVariantMap>

#include <algorithm>

namespace {

const QString service = QStringLiteral("org.sigxcpu.Feedback");
const QString objectPath = QStringLiteral("/org/sigxcpu/Feedback");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString pressEvent = QStringLiteral("button-pressed");

TouchFeedback::Profile profileNamed(const QString& name)
{
    if (name == QLatin1String("silent"))
        return TouchFeedback::Silent;
    if (name == QLatin1String("quiet"))
        return TouchFeedback::Quiet;
    return TouchFeedback::Full; // the daemon's default
}

} // namespace

TouchFeedback::TouchFeedback(QObject* parent)
    : QObject(parent)
{
}

TouchFeedback::~TouchFeedback() = default;

QString TouchFeedback::applicationId()
{
    // QGuiApplication's property, read by name: nothing here needs Qt GUI.
    const QCoreApplication* app = QCoreApplication::instance();
    QString id = app ? app->property("desktopFileName").toString() : QString();
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    return id.isEmpty() ? QCoreApplication::applicationName() : id;
}

QByteArray TouchFeedback::settingsName(const QString& applicationId)
{
    QByteArray name = applicationId.toUtf8();
    for (char& c : name) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        else if (!kept)
            c = '-';
    }
    return name;
}

void TouchFeedback::lookUp()
{
    if (current != Idle)
        return;
    appId = applicationId();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        setState(Absent);
        return;
    }
    // The daemon followed as it comes and goes, from before the question
    // whether it is there, so that no change falls between the two.
    auto* watcher
        = new QDBusServiceWatcher(service, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](
            const QString&, const QString&, const QString& newOwner) { ownerChanged(newOwner); });
    // Its profile's changes, from any sender: the daemon's own are picked
    // out here. Naming the daemon would have Qt ask the bus for its owner
    // and wait for the answer.
    bus.connect(QString(), objectPath, properties, QStringLiteral("PropertiesChanged"), this,
        SLOT(propertiesChanged(QDBusMessage)));
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("GetNameOwner"));
    ask << service;
    auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(ask, timeoutMs), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, answer] {
        answer->deleteLater();
        // No owner is an error answer; so is no answer.
        const QDBusMessage reply = answer->reply();
        ownerChanged(reply.type() == QDBusMessage::ReplyMessage
                ? reply.arguments().value(0).toString()
                : QString());
    });
    setState(LookingUp);
}

void TouchFeedback::ownerChanged(const QString& newOwner)
{
    if (newOwner == owner && current != LookingUp)
        return;
    owner = newOwner;
    daemonProfile = std::nullopt;
    delete pendingPress;
    pendingPress = nullptr;
    if (owner.isEmpty()) {
        setState(Absent);
        return;
    }
    if (!daemonSettings) {
        daemonSettings = std::make_unique<DesktopSettings>("org.sigxcpu.feedbackd");
        appSettings = std::make_unique<DesktopSettings>("org.sigxcpu.feedbackd.application",
            "/org/sigxcpu/feedbackd/application/" + settingsName(appId) + '/');
        // The daemon takes its sound theme from the desktop's setting on a
        // GNOME desktop (Phosh is one) and uses the default theme elsewhere.
        if (qEnvironmentVariable("XDG_CURRENT_DESKTOP")
                .split(QLatin1Char(':'))
                .contains(QLatin1String("GNOME")))
            soundSettings = std::make_unique<DesktopSettings>("org.gnome.desktop.sound");
    }
    askForProfile();
    setState(Present);
}

void TouchFeedback::askForProfile()
{
    QDBusMessage get
        = QDBusMessage::createMethodCall(owner, objectPath, properties, QStringLiteral("Get"));
    get << service << QStringLiteral("Profile");
    auto* answer = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(get, timeoutMs), this);
    const QString asked = owner;
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, answer, asked] {
        answer->deleteLater();
        const QDBusMessage reply = answer->reply();
        // Unanswered, or another daemon since: the setting stands in.
        if (asked != owner || reply.type() != QDBusMessage::ReplyMessage)
            return;
        daemonProfile
            = profileNamed(reply.arguments().value(0).value<QDBusVariant>().variant().toString());
        emit profileChanged();
    });
}

void TouchFeedback::propertiesChanged(const QDBusMessage& message)
{
    const QList<QVariant> args = message.arguments();
    if (owner.isEmpty() || message.service() != owner || args.size() < 2
        || args[0].toString() != service)
        return;
    const QVariantMap changed = qdbus_cast<QVariantMap>(args[1]);
    const auto profile = changed.constFind(QStringLiteral("Profile"));
    if (profile == changed.constEnd())
        return;
    daemonProfile = profileNamed(profile->toString());
    emit profileChanged();
}

TouchFeedback::Profile TouchFeedback::profile() const
{
    if (current != Present)
        return Full;
    const QString full = QStringLiteral("full");
    const Profile everyProgram
        = daemonProfile.value_or(profileNamed(daemonSettings->string("profile", full)));
    return std::min(everyProgram, profileNamed(appSettings->string("profile", full)));
}

bool TouchFeedback::soundsThePress() const
{
    if (current != Present)
        return false;
    const QString freedesktop = QStringLiteral("freedesktop");
    const QString theme
        = soundSettings ? soundSettings->string("theme-name", freedesktop) : freedesktop;
    if (themeLookedUp != theme) {
        themeLookedUp = theme;
        themeSounds = soundThemeHasSound(theme, pressEvent);
    }
    return themeSounds;
}

void TouchFeedback::press()
{
    if (current != Present || pendingPress)
        return;
    // To the daemon that is there now, by its unique name, which no bus
    // starts a program for.
    QDBusMessage trigger = QDBusMessage::createMethodCall(
        owner, objectPath, service, QStringLiteral("TriggerFeedback"));
    // Each of the event's feedbacks once (-1), no hints.
    trigger << appId << pressEvent << QVariantMap() << -1;
    trigger.setAutoStartService(false);
    pendingPress = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(trigger, timeoutMs), this);
    connect(
        pendingPress, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            if (pendingPress == w)
                pendingPress = nullptr;
            w->deleteLater();
        });
}

void TouchFeedback::setState(State state)
{
    if (state == current)
        return;
    current = state;
    emit stateChanged(state);
}
