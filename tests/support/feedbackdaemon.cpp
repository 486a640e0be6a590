// SPDX-License-Identifier: MIT
// A session bus, the desktop's settings and the feedback daemon for the
// tests (see feedbackdaemon.h).
#include "feedbackdaemon.h"

#include "childprocess.h"
#include "daemonprocess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/wait.h>
#include <unistd.h>

namespace testing {

namespace {

// A connection of the tests' own to the bus at address, made once.
QDBusConnection busAt(const QString& address)
{
    // The address is part of the connection's name, so each bus gets a connection of its own,
    // apart from Qt's shared session bus connection. The destructor of SessionBus builds the same
    // name to close it, so the two must change together.
    const QString name = QStringLiteral("morvane-tests ") + address;
    const QDBusConnection existing(name);
    return existing.isConnected() ? existing : QDBusConnection::connectToBus(address, name);
}

QList<QByteArray> bytes(const QStringList& pairs)
{
    QList<QByteArray> out;
    for (const QString& p : pairs)
        out.append(p.toLocal8Bit());
    return out;
}

} // namespace

// --- The bus ----------------------------------------------------------------

SessionBus::SessionBus()
    : dir(QStringLiteral("/tmp/morvane-bus-XXXXXX"))
{
}

SessionBus::~SessionBus()
{
    // Our connection is closed before the daemon at its other end is stopped. The directory with
    // the socket and the log goes last, as a member destroyed after this body.
    QDBusConnection::disconnectFromBus(QStringLiteral("morvane-tests ") + address());
    end(pid);
}

QString SessionBus::address() const
{
    return QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("bus"));
}

bool SessionBus::start(QString* error)
{
    // With --nofork the daemon stays the process that spawn() started, so pid is the one to wait
    // for and to end. A daemon that forked would look to waitForSocket() as if it had ended.
    pid = spawn({ "dbus-daemon", "--session", "--nofork", "--nopidfile",
                    "--address=" + address().toLocal8Bit() },
        dir.filePath(QStringLiteral("dbus-daemon.log")).toLocal8Bit(), {});
    if (!dir.isValid() || pid < 0 || !waitForSocket(pid, dir.filePath(QStringLiteral("bus")))) {
        *error = QStringLiteral("dbus-daemon did not start: ") + logOf(dir, "dbus-daemon.log");
        // When the daemon ended by itself, waitForSocket() has already reaped it and set pid to 0,
        // and this sends nothing; when it merely took too long, it is stopped here.
        end(pid);
        return false;
    }
    return true;
}

QString SessionBus::log() const
{
    return logOf(dir, "dbus-daemon.log");
}

bool SessionBus::hasOwner(const QString& address, const QString& name)
{
    const QDBusConnection bus = busAt(address);
    // The interface is null when the connection to the bus failed, which counts as no owner.
    return bus.interface() && bus.interface()->isServiceRegistered(name).value();
}

// --- The settings -----------------------------------------------------------

SessionSettings::SessionSettings()
    : dir(QStringLiteral("/tmp/morvane-settings-XXXXXX"))
{
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    QDir(dir.path()).mkpath(QStringLiteral("data"));
}

QStringList SessionSettings::environment() const
{
    // The keyfile backend keeps the settings in a file under XDG_CONFIG_HOME, so the tests neither
    // read nor change the user's own settings, and clear() can reset them by removing that file.
    return { QStringLiteral("GSETTINGS_BACKEND=keyfile"),
        QStringLiteral("XDG_CONFIG_HOME=") + dir.filePath(QStringLiteral("config")),
        QStringLiteral("XDG_DATA_HOME=") + dataDirectory() };
}

QString SessionSettings::dataDirectory() const
{
    return dir.filePath(QStringLiteral("data"));
}

bool SessionSettings::set(const QString& schema, const QString& key, const QString& value) const
{
    ChildOptions options;
    // Only the first '=' separates: "A=b=c" gives the name A and the value "b=c".
    for (const QString& pair : environment())
        options.environment.insert(
            pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    const ChildResult r = runChild(ProgramKind::System, QStringLiteral("gsettings"),
        { QStringLiteral("set"), schema, key, value }, options);
    return r.succeeded();
}

void SessionSettings::clear() const
{
    // Without the keyfile each key is back at its default.
    QFile::remove(dir.filePath(QStringLiteral("config/glib-2.0/settings/keyfile")));
    QDir(dataDirectory() + QStringLiteral("/sounds")).removeRecursively();
}

// Changes the environment of the whole test process, and only once the bus is up. It has to come
// before the first use of Qt's session bus, which keeps the address it connected to, and before
// starting children that are to inherit these values.
bool PrivateSession::start(QString* error)
{
    if (!bus.start(error))
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
    for (const QString& pair : settings.environment())
        qputenv(qPrintable(pair.section(QLatin1Char('='), 0, 0)),
            pair.section(QLatin1Char('='), 1).toLocal8Bit());
    return true;
}

// --- The daemon -------------------------------------------------------------

const QString FeedbackDaemon::name = QStringLiteral("org.sigxcpu.Feedback");

FeedbackDaemon::FeedbackDaemon(const QString& busAddress, const QStringList& environment)
    : bus(busAddress)
    , env(environment)
    , dir(QStringLiteral("/tmp/morvane-feedbackd-XXXXXX"))
{
}

FeedbackDaemon::~FeedbackDaemon()
{
    end(pid);
}

bool FeedbackDaemon::start(QString* error)
{
    // A cache of its own: libcanberra, through which it plays its sounds,
    // keeps where it found each one in the user's cache, which would carry a
    // sound theme of one test over to another.
    const QStringList all = QStringList { QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + bus,
        QStringLiteral("G_MESSAGES_DEBUG=all"),
        QStringLiteral("XDG_CACHE_HOME=") + dir.filePath(QStringLiteral("cache")) }
        + env;
    pid = spawn({ "/usr/libexec/feedbackd" },
        dir.filePath(QStringLiteral("feedbackd.log")).toLocal8Bit(), bytes(all));
    // Up to 1000 rounds of 20 ms, so about 20 seconds. The daemon counts as started once it owns
    // its name on the bus, since calls to that name can reach it from then on.
    for (int i = 0; dir.isValid() && pid > 0 && i < 1000; ++i) {
        if (SessionBus::hasOwner(bus, name))
            return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            break;
        usleep(20000);
    }
    *error = QStringLiteral("feedbackd did not start: ") + log();
    end(pid);
    return false;
}

bool FeedbackDaemon::setProfile(const QString& profile)
{
    QDBusMessage set = QDBusMessage::createMethodCall(name, QStringLiteral("/org/sigxcpu/Feedback"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // Set takes the interface, the property and a variant. The interface is spelled like the
    // service, hence name here too; the QDBusVariant makes the value travel as a variant, where a
    // bare QString would go as a string and not match the signature.
    set << name << QStringLiteral("Profile") << QVariant::fromValue(QDBusVariant(profile));
    return busAt(bus).call(set).type() == QDBusMessage::ReplyMessage;
}

void FeedbackDaemon::freeze()
{
    // The stopped daemon keeps its connection and its name, so calls to it are still delivered but
    // stay unanswered until thaw().
    testing::freeze(pid);
}

void FeedbackDaemon::thaw()
{
    testing::thaw(pid);
}

void FeedbackDaemon::kill()
{
    // end() also reaps the process and sets pid to 0, so a later freeze(), thaw() or the
    // destructor sends nothing.
    end(pid, SIGKILL);
}

QString FeedbackDaemon::log() const
{
    return logOf(dir, "feedbackd.log");
}

// Counts over the whole log, which is only appended to, so a test of one press compares the counts
// before and after it. The quotes around the id keep 'org.a' from counting the presses of
// 'org.a.b'.
int FeedbackDaemon::presses(const QString& applicationId) const
{
    return int(
        log().count(QStringLiteral("Event 'button-pressed' for '%1' from").arg(applicationId)));
}

QString FeedbackDaemon::applicationProfile(const QString& applicationId) const
{
    const QRegularExpression line(QStringLiteral("\\b%1 uses app profile (\\w+)")
                                      .arg(QRegularExpression::escape(applicationId)));
    QString profile;
    // Each match overwrites the one before, so the latest profile logged wins; it stays empty when
    // the application has none in the log.
    for (auto it = line.globalMatch(log()); it.hasNext();)
        profile = it.next().captured(1);
    return profile;
}

} // namespace testing
