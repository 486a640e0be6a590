// SPDX-License-Identifier: MIT
// End-to-end harness: the real program on a private display server, driven
// as a player would, and read back the way a player or a screen reader
// would: the accessibility tree (AT-SPI over a private D-Bus), the pixels on
// the screen, and the files the program writes.
//
// Two display backends, picked by MORVANE_E2E_DISPLAY for the whole run
// (display.h has the details; CMake's morvane_add_e2e and
// morvane_add_wayland_e2e set it):
// - X11 (unset): Xvfb, input through xdotool, keys, mouse and taps alike.
// - Wayland ("wayland:720x1440@2"): a headless sway with one phone-shaped
//   output, keys through wtype, pictures through grim, and no pointer:
//   Program then opens the menu with F10, chooses entries with the keys and
//   closes message boxes with Return, so the same test functions run on
//   both where they use no pointer. Under root the run goes on as nobody.
// Coordinates are the screen's on both (on Wayland the accessibility
// tree's window-relative ones are placed where sway shows each window).
//
// A test program owns one display server, one session bus and the
// accessibility bus that bus starts; each Program is a fresh copy of the
// binary in its own directory. The parts: display.h (the server, input and
// pictures; sway.h, waylandclient.h and spawn.h under it), accessibility.h
// (the bus), screen.h (the pixels), savefile.h (save.dat), program.h (the
// program as the player meets it), phosh.h (a phone's shell on the X
// server, which starts the program itself).
#ifndef MORVANE_TESTS_E2E_HARNESS_H
#define MORVANE_TESTS_E2E_HARNESS_H

#include "accessibility.h"
#include "program.h"
#include "savefile.h"
#include "screen.h"

#include <QObject>

namespace e2e {

// Runs the test object inside the environment: a private session bus (the
// test program starts itself again inside it), the display server, the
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
