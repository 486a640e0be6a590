// SPDX-License-Identifier: MIT
// The program under test as a Qt Wayland client (see waylandclient.h).
#include "waylandclient.h"

#include <QFile>

namespace e2e::waylandclient {

namespace {

// One pattern to a line, as LeakSanitizer reads them: a leak is set aside when a frame of its
// allocation stack matches.
const char leaksOfQtWayland[]
    = "leak:QtWaylandClient::QWaylandDisplay::QWaylandDisplay\n"
      "leak:QtWaylandClient::QWaylandDisplay::registry_global\n"
      "leak:QtWaylandClient::QWaylandEglClientBufferIntegration::initialize\n"
      "leak:QtWaylandClient::QWaylandInputDevice::seat_capabilities\n"
      "leak:QtWaylandClient::QWaylandXdgActivationV1::requestXdgActivationToken\n"
      "leak:QtWaylandClient::QWaylandXdgSurface::requestActivate\n";

} // namespace

QStringList environment(const QString& directory, QString* error)
{
    const QString suppressions = directory + QStringLiteral("/qtwayland.supp");
    QFile file(suppressions);
    // Without the terminating NUL that sizeof counts, which would otherwise end up in the file.
    const qint64 size = qint64(sizeof leaksOfQtWayland) - 1;
    if (!file.open(QIODevice::WriteOnly) || file.write(leaksOfQtWayland, size) != size) {
        *error = QStringLiteral("cannot write %1").arg(suppressions);
        return {};
    }
    // Options already in the environment are kept and go first, so the two added below win over
    // them: detect_leaks=1 gives detect_leaks=1:fast_unwind_on_malloc=0:handle_abort=1.
    QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    if (!asan.isEmpty())
        asan += ':';
    // The slow unwinder does not depend on frame pointers, so stacks through Qt's libraries reach
    // the functions that the patterns name.
    return { QStringLiteral("ASAN_OPTIONS=") + asan
            + QStringLiteral("fast_unwind_on_malloc=0:handle_abort=1"),
        QStringLiteral("LSAN_OPTIONS=print_suppressions=0:suppressions=") + suppressions };
}

} // namespace e2e::waylandclient
