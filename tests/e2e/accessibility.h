// SPDX-License-Identifier: MIT
// The accessibility bus of an end-to-end run: the program's widgets as a
// screen reader reads them, through AT-SPI on the bus that the session bus
// starts (at-spi-bus-launcher).
#ifndef MORVANE_TESTS_E2E_ACCESSIBILITY_H
#define MORVANE_TESTS_E2E_ACCESSIBILITY_H

#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace e2e {

// One object of the accessibility tree, as read at one moment.
struct Node
{
    QString service;
    QString path;
    QString role; // AT-SPI role name: "label", "push button", "dialog", ...
    QString name;
    QRect extents; // screen coordinates
    bool checked = false;
    QList<Node> children;

    // Every node below this one, depth first, this one included.
    QList<const Node*> all() const;
    const Node* find(const std::function<bool(const Node&)>& match) const;
    // The object's description, read anew; a null string when it is gone.
    QString description() const;
};

// The accessibility events that a screen reader listens to, as they arrive
// on the bus: registered with the registry (so that programs send them) for
// as long as the watch lives.
class EventWatch : public QObject
{
    Q_OBJECT

public:
    struct Event
    {
        QString sender; // the program's name on the bus
        QString path; // the object the event is about
        QString member; // of org.a11y.atspi.Event.Object: "PropertyChange", ...
        QString detail; // e.g. "accessible-description"
    };

    // The events are AT-SPI event names: "object:property-change", ...
    explicit EventWatch(const QStringList& events);
    ~EventWatch() override;
    bool listening() const;
    QList<Event> events() const;
    void clear();

private slots:
    void received(const QDBusMessage& message);

private:
    QStringList registered;
    bool connected = false;
    QList<Event> seen;
};

namespace accessibility {

// Connects this process to the accessibility bus, starting it; after the
// application object exists and before the program under test starts, so
// that the program finds the bus.
bool connect(QString* error);

// The application of the process on the bus, with everything below it, or
// nothing when it is not there (yet, or any more).
std::optional<Node> tree(qint64 pid);

// The name of one object, read anew; a null string when it is gone.
QString nameOf(const QString& service, const QString& path);
// The same for its description.
QString descriptionOf(const QString& service, const QString& path);

} // namespace accessibility

} // namespace e2e

#endif
