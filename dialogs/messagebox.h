// SPDX-License-Identifier: MIT
// What every command that reports to the player shares: a one-button message
// box, the system icons, and the directory that holds every file the program
// touches.
#ifndef MORVANE_DIALOGS_MESSAGEBOX_H
#define MORVANE_DIALOGS_MESSAGEBOX_H

#include <QPixmap>
#include <QString>

class QWidget;
class ZMessageBox;

// A new box with one button captioned buttonText, no icon and no text yet;
// not shown. The caller deletes it.
ZMessageBox* createMessageBox(QWidget* parent, const QString& buttonText);

// The system icon of that name.
QPixmap resourceIcon(const char* name);

// The directory that holds every file the program reads or writes, worked
// out anew at each call: for the installed executable (see runsInstalled)
// the user's data directory, made here if it is missing (with HOME unset,
// under the account's home directory; empty when the account has none
// either); otherwise the absolute directory of the executable as the first
// element of argv names it.
QString appDirectory();

// The same directory, without making it.
QString filesDirectory();

// Whether the running executable is the installed one: its real path lies
// in the directory it is installed to, however it was started.
bool runsInstalled();

#endif
