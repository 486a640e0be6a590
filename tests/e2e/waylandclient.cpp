// SPDX-License-Identifier: MIT
// The program under test as a Qt Wayland client (see waylandclient.h).
#include "waylandclient.h"

#include <QFile>

namespace e2e::waylandclient {

namespace {

// Allocations that Qt's Wayland client makes and never frees, by the Qt
// function that makes them; LeakSanitizer then sets aside a leak only when
// that function is on its stack.
const char leaksOfQtWayland[]
    // The display connection and the compositor's globals, kept to the end
    // of the process.
    = "leak:QtWaylandClient::QWaylandDisplay::QWaylandDisplay\n"
      "leak:QtWaylandClient::QWaylandDisplay::registry_global\n"
      "leak:QtWaylandClient::QWaylandEglClientBufferIntegration::initialize\n"
      // The seat's pointer and keyboard.
      "leak:QtWaylandClient::QWaylandInputDevice::seat_capabilities\n"
      // The activation requests of a window that asks for the focus.
      "leak:QtWaylandClient::QWaylandXdgActivationV1::requestXdgActivationToken\n"
      "leak:QtWaylandClient::QWaylandXdgSurface::requestActivate\n"
      // A window's surface, which Qt 6.4 left undestroyed at the exit once
      // in many runs that were otherwise clean: the surface is Qt's own; a
      // window of the program's left behind would still be reported by the
      // allocations of its widget.
      "leak:QtWaylandClient::QWaylandDisplay::createSurface\n";

} // namespace

QStringList environment(const QString& directory, QString* error)
{
    const QString suppressions = directory + QStringLiteral("/qtwayland.supp");
    QFile file(suppressions);
    const qint64 size = qint64(sizeof leaksOfQtWayland) - 1;
    if (!file.open(QIODevice::WriteOnly) || file.write(leaksOfQtWayland, size) != size) {
        *error = QStringLiteral("cannot write %1").arg(suppressions);
        return {};
    }
    QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    if (!asan.isEmpty())
        asan += ':';
    return { QStringLiteral("ASAN_OPTIONS=") + asan
            + QStringLiteral("fast_unwind_on_malloc=0:handle_abort=1"),
        QStringLiteral("LSAN_OPTIONS=print_suppressions=0:suppressions=") + suppressions };
}

} // namespace e2e::waylandclient
