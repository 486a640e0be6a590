// SPDX-License-Identifier: MIT
// The program's files (save.dat, the screenshots, the About picture) lie in a
// directory that anyone may have filled: what stands under a name may be a
// FIFO, a device, a socket, a directory or a link to one. These open such a
// name so that it never blocks and never leads to anything but a regular
// file. Qt Core and POSIX only.
#ifndef MORVANE_STORAGE_REGULARFILE_H
#define MORVANE_STORAGE_REGULARFILE_H

#include <QByteArray>
#include <QString>

// Reads at most maxBytes (everything, when maxBytes is negative) of the
// regular file at path, through a symbolic link to one. Anything else is
// refused without waiting on it: false.
bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes);

// What stands at path, for a command that is about to replace it. With
// followLink a symbolic link counts as what it leads to (a link that leads
// nowhere is Other); without it every link is Other.
enum class WriteTarget { Missing, Regular, Other };
WriteTarget writeTarget(const QString& path, bool followLink);

// Whether the open descriptor fd is the file that path names (through links).
bool isSameFile(int fd, const QString& path);

#endif
