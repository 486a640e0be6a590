// SPDX-License-Identifier: MIT
// The accessibility bus of an end-to-end run: the program's widgets as a
// screen reader reads them, through AT-SPI on the bus that the session bus
// starts (at-spi-bus-launcher).
#ifndef MORVANE_TESTS_E2E_ACCESSIBILITY_H
#define MORVANE_TESTS_E2E_ACCESSIBILITY_H

#include <QList>
#include <QRect>
#include <QString>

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

} // namespace accessibility

} // namespace e2e

#endif
