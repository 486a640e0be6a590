// SPDX-License-Identifier: MIT
// The checked save of the program's files (see atomicsave.h).
#include "atomicsave.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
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

// A new file beside target, named after it, that holds bytes on the disk;
// its name in *name. -1 with errno set when it cannot be made or written,
// and then nothing is left of it.
int writeTemporary(const QByteArray& target, const QByteArray& bytes, mode_t mode, QByteArray* name)
{
    *name = target + ".XXXXXX";
    const int fd = ::mkostemp(name->data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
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

} // namespace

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
