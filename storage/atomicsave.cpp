// SPDX-License-Identifier: MIT
// The checked save of the program's files (see atomicsave.h).
#include "atomicsave.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

int (*syncFileData)(int fd) = ::fdatasync;

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : fd(fd)
    {
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

// Writes all of bytes at offset; *done says how many went to the file,
// whether it succeeded or not. One call, unless the system takes fewer bytes.
bool writeAt(int fd, const QByteArray& bytes, off_t offset, qsizetype* done)
{
    *done = 0;
    while (*done < bytes.size()) {
        const ssize_t n = ::pwrite(
            fd, bytes.constData() + *done, size_t(bytes.size() - *done), offset + off_t(*done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        *done += n;
    }
    return true;
}

bool readAt(int fd, qsizetype size, QByteArray* bytes)
{
    bytes->resize(size);
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes->data() + done, size_t(size - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The permissions a new file gets: everyone's read and write, less the
// process's mask, as a plain create would give.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The temporary files are named after their target: NAME.XXXXXX, the six
// characters letters or digits as mkostemp makes them.
const int temporarySuffixLength = 7;

bool isTemporarySuffix(const char* suffix)
{
    if (suffix[0] != '.')
        return false;
    for (int i = 1; i < temporarySuffixLength; ++i) {
        const char c = suffix[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return suffix[temporarySuffixLength] == '\0';
}

// A new file beside target, named after it, that holds bytes on the disk;
// its name in *name. -1 with errno set when it cannot be made or written,
// and then nothing is left of it. The file is locked for as long as it is
// open, which tells a sweep (sweepStaleTemporaries) that a save is at work
// on it.
int writeTemporary(const QByteArray& target, const QByteArray& bytes, mode_t mode, QByteArray* name)
{
    *name = target + ".XXXXXX";
    const int fd = ::mkostemp(name->data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    qsizetype done = 0;
    if (::fchmod(fd, mode) != 0 || !writeAt(fd, bytes, 0, &done) || syncFileData(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(name->constData());
        errno = error;
        return -1;
    }
    return fd;
}

// Writes bytes over the start of the open regular file, then cuts a longer
// file to their length. The file is never made shorter first: until the new
// bytes are on the disk it holds the old ones, and what a failed write or
// sync overwrote is written back.
bool writeInPlace(int fd, const QByteArray& bytes)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    QByteArray previous;
    if (!readAt(fd, qMin(qsizetype(st.st_size), bytes.size()), &previous))
        return false;
    qsizetype done = 0;
    if (!writeAt(fd, bytes, 0, &done) || syncFileData(fd) != 0) {
        qsizetype restored = 0;
        (void)writeAt(fd, previous, 0, &restored);
        // A file shorter than the new contents is cut back to its length.
        // Should that fail, its old bytes in front of the new ones past them
        // would be neither file: the new ones go back over them, so that it
        // holds as much of the new contents as the write took, and no more.
        if (done > qsizetype(st.st_size)) {
            int cut;
            do
                cut = ::ftruncate(fd, st.st_size);
            while (cut != 0 && errno == EINTR);
            if (cut != 0)
                (void)writeAt(fd, bytes.left(qsizetype(st.st_size)), 0, &restored);
        }
        (void)syncFileData(fd);
        return false;
    }
    // The new contents are whole on the disk already; what follows them is
    // never read, so a cut that fails leaves a good file.
    if (st.st_size > off_t(bytes.size()) && ::ftruncate(fd, off_t(bytes.size())) == 0)
        (void)syncFileData(fd);
    return true;
}

// Removes what stands under the temporary file's name: this program's file,
// or a regular file that a swap put there, never anything else.
void removeTemporary(const QByteArray& temporary)
{
    struct stat st;
    if (::lstat(temporary.constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(temporary.constData());
}

// Puts the temporary file in the place of target, where a regular
// file or, with targetMissing, nothing was seen. The two names are swapped
// in one step, and what comes out of the place is looked at then: anything
// but a regular file goes back where it was, and the save fails.
bool commitTemporary(const QByteArray& temporary, const QByteArray& target, bool targetMissing)
{
    if (targetMissing) {
        if (::renameat2(
                AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
            == 0)
            return true;
        if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) {
            removeTemporary(temporary);
            return false;
        }
    }
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE)
        != 0) {
        // A file system that cannot swap two names: the last look at the
        // name as near to the rename as can be.
        struct stat st;
        const bool fits = (errno == EINVAL || errno == ENOSYS)
            && (::lstat(target.constData(), &st) == 0 ? S_ISREG(st.st_mode) : errno == ENOENT);
        if (fits && ::rename(temporary.constData(), target.constData()) == 0)
            return true;
        removeTemporary(temporary);
        return false;
    }
    struct stat out;
    if (::lstat(temporary.constData(), &out) == 0 && S_ISREG(out.st_mode)) {
        ::unlink(temporary.constData());
        return true;
    }
    // Swapped in while the file was written: put back, and the new file
    // removed.
    (void)::renameat2(
        AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE);
    removeTemporary(temporary);
    return false;
}

// The writer's contents, whole, before anything is touched on the disk.
bool contentsOf(const ContentWriter& write, QByteArray* bytes)
{
    QBuffer buffer(bytes);
    return buffer.open(QIODevice::WriteOnly) && write(buffer);
}

// The directory part of a path and the name in it.
void splitPath(const QByteArray& path, QByteArray* directory, QByteArray* name)
{
    const qsizetype slash = path.lastIndexOf('/');
    *directory = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    *name = path.mid(slash + 1);
}

} // namespace

void sweepStaleTemporaries(
    const QString& directory, const std::function<bool(const QByteArray& name)>& madeFor)
{
    const Descriptor dir(
        ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return;
    // The names first, then each one looked at: nothing is removed while the
    // listing is read.
    QList<QByteArray> names;
    {
        const int listed = ::dup(dir.get());
        DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
        if (!listing) {
            if (listed >= 0)
                ::close(listed);
            return;
        }
        while (const dirent* entry = ::readdir(listing)) {
            const size_t length = ::strlen(entry->d_name);
            if (length > size_t(temporarySuffixLength)
                && isTemporarySuffix(entry->d_name + length - temporarySuffixLength)
                && madeFor(QByteArray(entry->d_name, qsizetype(length) - temporarySuffixLength)))
                names.append(QByteArray(entry->d_name));
        }
        ::closedir(listing);
    }
    for (const QByteArray& name : names) {
        // A regular file of this user, as it stands under the name, not
        // through a link; opened without waiting, and the same file.
        struct stat seen;
        if (::fstatat(dir.get(), name.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(seen.st_mode) || seen.st_uid != ::geteuid())
            continue;
        const Descriptor file(::openat(dir.get(), name.constData(),
            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened;
        if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)
            || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino)
            continue;
        // A save that is still at work holds its file locked; one that was
        // killed holds nothing any more.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::fstatat(dir.get(), name.constData(), &seen, AT_SYMLINK_NOFOLLOW) == 0
            && seen.st_dev == opened.st_dev && seen.st_ino == opened.st_ino)
            ::unlinkat(dir.get(), name.constData(), 0);
    }
}

bool saveAtomically(const QString& path, const ContentWriter& write, const SaveRules& rules)
{
    QByteArray bytes;
    if (!contentsOf(write, &bytes))
        return false;
    const QByteArray name = QFile::encodeName(path);
    // A link that is followed leads to the file that is then replaced, in
    // its own directory; the link stays. From here on no link is followed:
    // one that appears under the name now was not there to be chosen.
    QByteArray target = name;
    char resolved[PATH_MAX];
    if (rules.followLink) {
        struct stat st;
        if (::realpath(name.constData(), resolved))
            target = resolved;
        else if (errno != ENOENT || ::lstat(name.constData(), &st) == 0)
            return false; // a link that leads nowhere, or a name not to be read
    }

    // What stands there, seen through a descriptor that opening cannot make
    // wait or act (O_PATH): a regular file, nothing, or something refused.
    bool missing = false;
    mode_t mode = newFileMode();
    {
        const Descriptor seen(::open(target.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (seen.get() < 0) {
            if (errno != ENOENT)
                return false;
            missing = true;
        } else if (::fstat(seen.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            return false;
        }
    }
    // An existing file must be one that this user may write, as a plain
    // open for writing would demand, though a rename would not. The new one
    // gets its permissions.
    if (!missing) {
        const Descriptor writable(
            ::open(target.constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        struct stat st;
        if (writable.get() < 0 || ::fstat(writable.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        mode = st.st_mode & 07777;
    }

    // What earlier saves of the name left when they were killed goes first.
    QByteArray directory;
    QByteArray targetName;
    splitPath(target, &directory, &targetName);
    sweepStaleTemporaries(QFile::decodeName(directory),
        [&targetName](const QByteArray& name) { return name == targetName; });

    QByteArray temporary;
    const Descriptor file(writeTemporary(target, bytes, mode, &temporary));
    if (file.get() < 0) {
        // No file may be made beside it (a directory this user may not
        // write): written in place, if it is there and may be.
        if (!rules.inPlaceFallback || missing
            || (errno != EACCES && errno != EPERM && errno != EROFS))
            return false;
        const Descriptor inPlace(
            ::open(target.constData(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        return inPlace.get() >= 0 && writeInPlace(inPlace.get(), bytes);
    }
    return commitTemporary(temporary, target, missing);
}

bool saveAsNewFile(const QString& path, const ContentWriter& write, QString* written)
{
    *written = path;
    QByteArray bytes;
    if (!contentsOf(write, &bytes))
        return false;
    const QByteArray name = QFile::encodeName(path);
    QByteArray temporary;
    const Descriptor file(writeTemporary(name, bytes, newFileMode(), &temporary));
    if (file.get() < 0)
        return false;

    // The name, then NAME-2.EXT, NAME-3.EXT and so on: each taken only if
    // nothing at all stands there, in one step, so that nothing made under
    // it meanwhile is replaced.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString stem = dot > slash ? path.left(dot) : path;
    const QString suffix = dot > slash ? path.mid(dot) : QString();
    for (int n = 1; n <= 1000; ++n) {
        const QString candidate
            = n == 1 ? path : QStringLiteral("%1-%2%3").arg(stem, QString::number(n), suffix);
        const QByteArray candidateName = QFile::encodeName(candidate);
        int result = ::renameat2(
            AT_FDCWD, temporary.constData(), AT_FDCWD, candidateName.constData(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system that cannot rename without replacing: a second
            // name for the file, which no existing name gives way to.
            result = ::link(temporary.constData(), candidateName.constData());
            if (result == 0)
                removeTemporary(temporary);
        }
        if (result == 0) {
            *written = candidate;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    removeTemporary(temporary);
    return false;
}
