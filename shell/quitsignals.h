// SPDX-License-Identifier: MIT
// The signals that ask a program to end, SIGTERM (a logout, a phone closing
// its apps), SIGHUP (its terminal gone) and SIGINT (Ctrl-C), end the game as
// "Exit" does.
#ifndef MORVANE_SHELL_QUITSIGNALS_H
#define MORVANE_SHELL_QUITSIGNALS_H

class QCoreApplication;

// From now on each of the three makes the application's event loop end at
// its next turn, as quit() does; main then closes what is open. Whatever the
// program is doing when the signal comes, a save among it, runs to its end
// first.
void quitOnSignals(QCoreApplication* app);

#endif
