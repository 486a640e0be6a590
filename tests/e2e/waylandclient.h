// SPDX-License-Identifier: MIT
// The environment of the program under test as a Qt Wayland client, on
// whichever compositor: Qt's Wayland client keeps the compositor's globals,
// the seat's pointer and keyboard and its activation requests to the end of
// the process, which LeakSanitizer counts as leaks. Those, and only those, are set aside, by
// the functions that make them (which needs the full stacks); a leak of the
// program's own is still reported, and an abort prints its stack.
#ifndef MORVANE_TESTS_E2E_WAYLANDCLIENT_H
#define MORVANE_TESTS_E2E_WAYLANDCLIENT_H

#include <QString>
#include <QStringList>

namespace e2e::waylandclient {

// Writes the suppressions into directory and returns the NAME=VALUE pairs
// that use them; nothing, with error set, when the file cannot be written.
QStringList environment(const QString& directory, QString* error);

} // namespace e2e::waylandclient

#endif
