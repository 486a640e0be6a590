// SPDX-License-Identifier: MIT
// The program's files (save.dat, the screenshots, the About picture) lie in a
// directory that anyone may have filled: what stands under a name may be a
// FIFO, a device, a socket, a directory or a link to one. This reads such a
// name so that it never blocks and never reads anything but a regular file
// (atomicsave.h writes them). Qt Core and POSIX only.
#ifndef MORVANE_STORAGE_REGULARFILE_H
#define MORVANE_STORAGE_REGULARFILE_H

#include <QByteArray>
#include <QString>

// Reads at most maxBytes (everything, when maxBytes is negative) of the
// regular file at path, through a symbolic link to one. Anything else is
// refused without waiting on it: false.
bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes);

#endif
