// SPDX-License-Identifier: MIT
// Replacing one of the program's files so that a save that fails keeps what
// was there: the saved game and the screenshots both go through this. Qt Core
// and POSIX only.
#ifndef MORVANE_STORAGE_ATOMICSAVE_H
#define MORVANE_STORAGE_ATOMICSAVE_H

#include <QtGlobal>

#include <functional>

class QFileDevice;
class QIODevice;
class QString;

// Puts the whole new contents on the device: true when every byte was
// accepted.
using ContentWriter = std::function<bool(QIODevice& device)>;

// How a save treats what stands under the name, beyond a regular file.
struct SaveRules
{
    // A symbolic link that leads to a regular file is written through: the
    // file it leads to gets the contents and the link stays. Otherwise any
    // link under the name is refused.
    bool followLink = false;

    // Where no temporary file can be made beside the name (a directory that
    // may not be written) but the file itself may be, it is written in
    // place; a failure midway then puts back the first restoreBytes bytes
    // that it held. Otherwise such a save fails.
    bool inPlaceFallback = false;
    qint64 restoreBytes = 0;
};

// Writes the contents to path through a temporary file that is renamed over
// the name only once everything is on the disk, every step checked; true
// when the new contents stand under the name. Only a missing name or a
// regular file (or, by the rules, a link to one) is replaced: a FIFO, a
// device, a directory or anything else under the name is left as it is.
bool saveAtomically(const QString& path, const ContentWriter& write, const SaveRules& rules);

// Puts the file's data on the disk: false when the system reports that it
// could not, which a write that seemed to succeed can still run into.
bool syncToDisk(QFileDevice& file);

// The call that syncToDisk makes, fdatasync; tests point it elsewhere to see
// a failing disk.
extern int (*syncFileData)(int fd);

#endif
