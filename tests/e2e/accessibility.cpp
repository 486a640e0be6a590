// SPDX-License-Identifier: MIT
// The accessibility bus of an end-to-end run (see accessibility.h).
#include "accessibility.h"

#include "childprocess.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QPair>

namespace e2e {

// Reads other programs' widgets over AT-SPI and records their change signals. connect() must
// succeed first: it opens a D-Bus connection under a fixed name, and later calls, those of
// EventWatch included, look it up by that name through bus(). tree() finds the registered
// application whose connection belongs to a process, and readNode() copies it recursively into
// plain Node values, a snapshot that does not follow later changes. nameOf(), descriptionOf() and
// Node::description() ask the live object again by its service and path.
QList<const Node*> Node::all() const
{
    // The pointers lead into this node and its nested children lists, so they hold only while the
    // tree lives and is not changed.
    QList<const Node*> out { this };
    for (const Node& c : children)
        out += c.all();
    return out;
}

const Node* Node::find(const std::function<bool(const Node&)>& match) const
{
    // Parents are tested before their children, and this node first of all, so a match on an outer
    // object hides those inside it.
    for (const Node* n : all()) {
        if (match(*n))
            return n;
    }
    return nullptr;
}

QString Node::description() const
{
    return accessibility::descriptionOf(service, path);
}

namespace accessibility {

namespace {

const char* const connectionName = "morvane-e2e-a11y";

QDBusConnection bus()
{
    return QDBusConnection(QString::fromLatin1(connectionName));
}

// Blocks without running the event loop. A failure or timeout comes back as a message of another
// type than ReplyMessage, which callers check before they read arguments.
QDBusMessage call(const QString& service, const QString& path, const QString& interface,
    const QString& method, const QVariantList& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    // Answered by the program on its event loop, when it gets to it.
    return bus().call(m, QDBus::Block, forBuiltProgram(5000));
}

// A failed call gives an empty list, the same as an object without children.
QList<QPair<QString, QString>> childrenOf(const QString& service, const QString& path)
{
    QList<QPair<QString, QString>> out;
    const QDBusMessage reply = call(service, path, "org.a11y.atspi.Accessible", "GetChildren");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return out;
    // It is const so that beginArray() and the others resolve to their reading overloads; the
    // non-const ones write.
    const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString s;
        QDBusObjectPath p;
        arg.beginStructure();
        // Each element is a pair of bus name and object path, read in that order. A child may name
        // another service than its parent's.
        arg >> s >> p;
        arg.endStructure();
        out.append({ s, p.path() });
    }
    arg.endArray();
    return out;
}

QString accessibleProperty(const QString& service, const QString& path, const char* property)
{
    const QDBusMessage reply = call(service, path, "org.freedesktop.DBus.Properties", "Get",
        { QStringLiteral("org.a11y.atspi.Accessible"), QString::fromLatin1(property) });
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    // Get wraps the value in a D-Bus variant, which has to be unwrapped before the string can be
    // read.
    return reply.arguments().at(0).value<QDBusVariant>().variant().toString();
}

QDBusMessage registryCall(const char* method, const QVariantList& args)
{
    return call(QStringLiteral("org.a11y.atspi.Registry"),
        QStringLiteral("/org/a11y/atspi/registry"), QStringLiteral("org.a11y.atspi.Registry"),
        QString::fromLatin1(method), args);
}

const char* const objectEvents = "org.a11y.atspi.Event.Object";

// Fills the node and then its children. It returns false only when the role cannot be read, and
// the caller then drops the object; failed state or extents calls leave those fields at their
// defaults.
bool readNode(const QString& service, const QString& path, Node* node, int depth)
{
    node->service = service;
    node->path = path;
    const QDBusMessage role = call(service, path, "org.a11y.atspi.Accessible", "GetRoleName");
    if (role.type() != QDBusMessage::ReplyMessage || role.arguments().isEmpty())
        return false;
    node->role = role.arguments().at(0).toString();
    node->name = accessibility::nameOf(service, path);

    const QDBusMessage state = call(service, path, "org.a11y.atspi.Accessible", "GetState");
    if (state.type() == QDBusMessage::ReplyMessage && !state.arguments().isEmpty()) {
        QList<uint> bits;
        const QVariant v = state.arguments().at(0);
        // The array of state words arrives either still marshalled or already as a list, depending
        // on what Qt has registered, so both are taken.
        if (v.canConvert<QDBusArgument>())
            v.value<QDBusArgument>() >> bits;
        else
            bits = v.value<QList<uint>>();
        const uint checkedBit = 1u << 4; // ATSPI_STATE_CHECKED
        // For example, a first word of 18 (binary 10010) has bit 4, worth 16, set and so is
        // checked; a first word of 2 is not.
        node->checked = !bits.isEmpty() && (bits[0] & checkedBit) != 0;
    }

    // The argument must be a uint: a plain 0 would go out as a signed integer, with another D-Bus
    // signature.
    const QDBusMessage ext = call(
        service, path, "org.a11y.atspi.Component", "GetExtents", { QVariant::fromValue(uint(0)) });
    if (ext.type() == QDBusMessage::ReplyMessage && !ext.arguments().isEmpty()) {
        const QDBusArgument arg = ext.arguments().at(0).value<QDBusArgument>();
        int x = 0, y = 0, w = 0, h = 0;
        arg.beginStructure();
        arg >> x >> y >> w >> h;
        arg.endStructure();
        node->extents = QRect(x, y, w, h);
    }

    // Bounds the recursion. The root has depth 0, so objects at depth 13 are still read, but
    // without their children.
    if (depth > 12)
        return true;
    for (const auto& child : childrenOf(service, path)) {
        Node n;
        // An object that vanished since its parent listed it is left out, and its siblings are
        // still read.
        if (readNode(child.first, child.second, &n, depth + 1))
            node->children.append(n);
    }
    return true;
}

} // namespace

QString nameOf(const QString& service, const QString& path)
{
    return accessibleProperty(service, path, "Name");
}

QString descriptionOf(const QString& service, const QString& path)
{
    return accessibleProperty(service, path, "Description");
}

bool connect(QString* error)
{
    // The session bus starts the accessibility bus (at-spi-bus-launcher) on
    // this first call, before the program starts and looks for it.
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
        QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 30000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        *error = QStringLiteral("no accessibility bus: %1").arg(reply.errorMessage());
        return false;
    }
    const QString address = reply.arguments().at(0).toString();
    // Qt keeps the connection under this name after the local handle goes, which is what bus()
    // relies on.
    const QDBusConnection c
        = QDBusConnection::connectToBus(address, QString::fromLatin1(connectionName));
    if (!c.isConnected()) {
        *error = QStringLiteral("cannot connect to the accessibility bus at %1").arg(address);
        return false;
    }
    return true;
}

std::optional<Node> tree(qint64 pid)
{
    const QDBusMessage idCall = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    for (const auto& app : childrenOf(QStringLiteral("org.a11y.atspi.Registry"),
             QStringLiteral("/org/a11y/atspi/accessible/root"))) {
        QDBusMessage m = idCall;
        m.setArguments({ app.first });
        const QDBusMessage reply = bus().call(m, QDBus::Block, 5000);
        // An error's text converts to 0, so an application that has just left the bus matches no
        // process and is passed over.
        if (reply.arguments().isEmpty() || reply.arguments().at(0).toLongLong() != pid)
            continue;
        Node root;
        if (readNode(app.first, app.second, &root, 0))
            return root;
    }
    return std::nullopt;
}

} // namespace accessibility

EventWatch::EventWatch(const QStringList& events)
{
    // Changes of an object (its properties, text, states) are the signals of
    // one interface, whichever object and program they come from.
    connected = accessibility::bus().connect(QString(), QString(),
        QString::fromLatin1(accessibility::objectEvents), QString(), this,
        SLOT(received(QDBusMessage)));
    // The signal handler is connected before the events are registered, so nothing sent in between
    // is missed. An event the registry refuses stays out of the list, and the destructor does not
    // deregister it.
    for (const QString& e : events) {
        const QDBusMessage reply = accessibility::registryCall(
            "RegisterEvent", { e, QVariant::fromValue(QStringList()), QString() });
        if (reply.type() == QDBusMessage::ReplyMessage)
            registered << e;
    }
}

EventWatch::~EventWatch()
{
    for (const QString& e : registered)
        accessibility::registryCall("DeregisterEvent", { e });
    accessibility::bus().disconnect(QString(), QString(),
        QString::fromLatin1(accessibility::objectEvents), QString(), this,
        SLOT(received(QDBusMessage)));
}

bool EventWatch::listening() const
{
    // One accepted event is enough; this does not say that all those asked for were registered.
    return connected && !registered.isEmpty();
}

QList<EventWatch::Event> EventWatch::events() const
{
    return seen;
}

void EventWatch::clear()
{
    seen.clear();
}

// Qt delivers signals through the event loop, so a test has to let it run before new events show
// up in events().
void EventWatch::received(const QDBusMessage& m)
{
    if (m.type() != QDBusMessage::SignalMessage)
        return;
    Event e { m.service(), m.path(), m.member(), QString() };
    // A signal without arguments is still recorded, with an empty detail.
    if (!m.arguments().isEmpty())
        e.detail = m.arguments().at(0).toString();
    seen.append(e);
}

} // namespace e2e
