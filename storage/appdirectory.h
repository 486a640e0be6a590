// SPDX-License-Identifier: MIT
// Where the program's files go: the directory that holds every file it reads
// or writes, as the way it was started decides.
#ifndef MORVANE_STORAGE_APPDIRECTORY_H
#define MORVANE_STORAGE_APPDIRECTORY_H

#include <QString>

// The directory that holds every file the program reads or writes, worked
// out anew at each call: for the installed executable (see runsInstalled)
// the user's data directory (userDataDirectory), made here if it is
// missing; otherwise the absolute directory of the executable as the first
// element of argv names it.
QString appDirectory();

// The same directory, without making it.
QString filesDirectory();

// The installed game's directory: morvane (the application's name) in
// XDG_DATA_HOME, or else in .local/share under HOME, or under the account's
// home directory when HOME is unset. A relative or empty value of either
// variable counts as unset. Empty when no home is known at all.
QString userDataDirectory();

// Whether the running executable is the installed one: its real path lies
// in the directory it is installed to, however it was started.
bool runsInstalled();

#endif
