// SPDX-License-Identifier: MIT
// The checked save of the program's files (see atomicsave.h).
#include "atomicsave.h"

#include "regularfile.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <cerrno>

#include <unistd.h>

int (*syncFileData)(int fd) = ::fdatasync;

namespace {

// Puts the previous contents back into the file that an in-place save
// truncated, as far as the disk lets it.
void restoreInPlace(int fd, const QByteArray& previous)
{
    qsizetype done = 0;
    while (done < previous.size()) {
        const ssize_t n = ::pwrite(
            fd, previous.constData() + done, size_t(previous.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
    if (::ftruncate(fd, off_t(previous.size())) == 0)
        (void)syncFileData(fd);
}

} // namespace

bool syncToDisk(QFileDevice& file)
{
    const int fd = file.handle();
    return fd >= 0 && syncFileData(fd) == 0;
}

bool saveAtomically(const QString& path, const ContentWriter& write, const SaveRules& rules)
{
    const WriteTarget target = writeTarget(path, rules.followLink);
    if (target == WriteTarget::Other)
        return false;
    // What an in-place save that fails is to put back.
    QByteArray previous;
    if (rules.inPlaceFallback && target == WriteTarget::Regular
        && !readRegularFile(path, rules.restoreBytes, &previous))
        previous.clear();

    QSaveFile file(path);
    file.setDirectWriteFallback(rules.inPlaceFallback);
    // Every step below is checked: a QSaveFile whose flush fails (a full
    // disk, a file-size limit) still commits the short file, and its commit
    // ignores a failed sync. Where the file may be written in place it is
    // also unbuffered, so that every write has reached the file, or failed,
    // before the previous bytes are put back.
    // QSaveFile refuses an existing file that may not be written (read-only,
    // a directory) as a plain open would, so that one is left alone too.
    const QIODevice::OpenMode mode = rules.inPlaceFallback
        ? QIODevice::WriteOnly | QIODevice::Unbuffered
        : QIODevice::OpenMode(QIODevice::WriteOnly);
    if (!file.open(mode))
        return false;
    const bool inPlace = rules.inPlaceFallback && isSameFile(file.handle(), path);
    // Again now that the file is open: QSaveFile follows a link that stood
    // under the name when it opened, and replaces the name itself after that.
    const bool refusedLink = !rules.followLink && writeTarget(path, false) == WriteTarget::Other;
    if (refusedLink || !write(file) || !file.flush() || file.error() != QFileDevice::NoError
        || !syncToDisk(file)) {
        if (inPlace)
            restoreInPlace(file.handle(), previous);
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
