// SPDX-License-Identifier: MIT
// End-to-end harness: the real program in a private X server, driven with
// xdotool as a player would, and read back the way a player or a screen
// reader would: the accessibility tree (AT-SPI over a private D-Bus), the
// pixels on the screen, and the files the program writes.
//
// A test program owns one Xvfb, one session bus and the accessibility bus
// that bus starts; each Program is a fresh copy of the binary in its own
// directory. The parts: display.h (the X server and the processes),
// accessibility.h (the bus), screen.h (the pixels), savefile.h (save.dat),
// program.h (the program as the player meets it).
#ifndef MORVANE_TESTS_E2E_HARNESS_H
#define MORVANE_TESTS_E2E_HARNESS_H

#include "accessibility.h"
#include "program.h"
#include "savefile.h"
#include "screen.h"

#include <QObject>

namespace e2e {

// Runs the test object inside the environment: a private session bus (the
// test program starts itself again inside it), the X server, the
// application object and the accessibility bus, then the tests; and stops
// everything again.
int run(int argc, char** argv, QObject* tests);

} // namespace e2e

#define MORVANE_E2E_MAIN(TestClass)                                                                \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        TestClass tests;                                                                           \
        return e2e::run(argc, argv, &tests);                                                       \
    }

#endif
