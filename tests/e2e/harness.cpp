// SPDX-License-Identifier: MIT
// The end-to-end harness's entry: the environment around a test object.
#include "harness.h"

#include "display.h"

#include <QGuiApplication>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace e2e {

// Enters the private session, starts the display, creates the application object and connects to
// the accessibility bus, in that order, before the tests run.
int run(int argc, char** argv, QObject* tests)
{
    QString error;
    if (!display::enterPrivateSession(argc, argv, &error) || !display::start(&error)) {
        std::fprintf(stderr, "e2e: %s\n", qPrintable(error));
        display::stop();
        return 1;
    }
    std::atexit(display::stop);
    int rc = 1;
    {
        // The inner scope destroys the application before display::stop() takes its display server
        // away.
        QGuiApplication app(argc, argv);
        if (accessibility::connect(&error))
            rc = QTest::qExec(tests, argc, argv);
        else
            std::fprintf(stderr, "e2e: %s\n", qPrintable(error));
    }
    display::stop();
    return rc;
}

} // namespace e2e
