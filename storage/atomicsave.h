// SPDX-License-Identifier: MIT
// Writing one of the program's files so that it holds the complete old
// contents or the complete new ones, whatever fails and whenever the program
// is killed: the saved game and the screenshots both go through this. The
// directory may have been filled, and may be changed while a save runs, by
// anyone: every decision is taken on a file that was opened, not on the name,
// nothing blocks, and nothing but a regular file is ever written or replaced.
// Qt Core and POSIX only.
#ifndef MORVANE_STORAGE_ATOMICSAVE_H
#define MORVANE_STORAGE_ATOMICSAVE_H

#include <QtGlobal>

#include <functional>

class QByteArray;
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
    // place: the new contents over its first bytes in one write, synced, and
    // only then a longer file cut to them. A write or sync that fails puts
    // back the bytes it overwrote. Otherwise such a save fails.
    bool inPlaceFallback = false;
};

// Writes the contents to path through a temporary file beside it, synced,
// then swapped in for the name in one step; true when the new contents stand
// under the name. Only a missing name or a regular file (or, by the rules, a
// link to one) is replaced: a FIFO, a device, a directory or anything else
// found under the name, at the start or at the swap, is left as it is.
bool saveAtomically(const QString& path, const ContentWriter& write, const SaveRules& rules);

// Writes the contents, complete and synced, to a new file under path, or
// when anything at all stands there (a file, a link, whatever it leads to),
// under the first free name of NAME-2.EXT, NAME-3.EXT and so on: nothing is
// ever replaced or written through. The name used, or tried, goes to
// *written.
bool saveAsNewFile(const QString& path, const ContentWriter& write, QString* written);

// Removes what saves killed midway (a power cut, SIGKILL) left in the
// directory: the temporary files of this program's saves, named NAME.XXXXXX
// (six letters or digits) after a name that madeFor accepts, that are
// regular files of this user and that no save at work holds. Nothing else is
// touched: not a link, a FIFO or a directory under such a name, not another
// user's file, not a name that only looks alike. saveAtomically sweeps those
// of its own name before it writes.
void sweepStaleTemporaries(
    const QString& directory, const std::function<bool(const QByteArray& name)>& madeFor);

// The call that puts a file's data on the disk, fdatasync; tests point it
// elsewhere to see a failing disk.
extern int (*syncFileData)(int fd);

#endif
