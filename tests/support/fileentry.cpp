// SPDX-License-Identifier: MIT
// Files for the tests, and what a name is on disk (see fileentry.h).
#include "fileentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace testing {

namespace {

bool makeSocket(const QByteArray& name)
{
    // Zeroed, so the part of sun_path behind the name holds no stray bytes when bind() is given
    // the whole structure.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The name and its closing zero must both fit: with Linux's 108 bytes for sun_path, a name of
    // 107 bytes passes and one of 108 is refused.
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()) + 1);
    // bind() is what creates the name on disk. Closing the descriptor does not remove it, so a
    // socket that nobody listens on stays behind.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace

QStringList entries(const QString& dir)
{
    // AllEntries alone leaves out FIFOs, sockets, devices and dangling links; System brings them
    // in.
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    // For empty contents the opening alone decides, since write() then returns 0. A failed write
    // returns -1, which equals no size.
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

bool makeFile(FileKind kind, const QString& path, const QString& other, const QByteArray& contents,
    QString* fifo)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray otherName = QFile::encodeName(other);
    QString waitsOn;
    bool made = false;
    switch (kind) {
    case FileKind::Regular:
        made = writeFile(path, contents);
        break;
    case FileKind::Fifo:
        waitsOn = path;
        made = ::mkfifo(name.constData(), 0600) == 0;
        break;
    case FileKind::Socket:
        made = makeSocket(name);
        break;
    case FileKind::Directory:
        made = QDir().mkdir(path);
        break;
    case FileKind::Device:
        // The same device as /dev/null, but in the test's own directory.
        made = ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        break;
    case FileKind::LinkToRegular:
        // What the link leads to is made first, and a failure there leaves no link. QFile::link()
        // takes the target first, then the link's own name.
        made = writeFile(other, contents) && QFile::link(other, path);
        break;
    case FileKind::LinkToFifo:
        waitsOn = other;
        made = ::mkfifo(otherName.constData(), 0600) == 0 && QFile::link(other, path);
        break;
    case FileKind::LinkToDirectory:
        made = QDir().mkdir(other) && QFile::link(other, path);
        break;
    case FileKind::LinkToDevice:
        made = QFile::link(QStringLiteral("/dev/zero"), path);
        break;
    case FileKind::DanglingLink:
        // Nothing is made under other here, so the link dangles only as long as the caller keeps
        // that name free.
        made = QFile::link(other, path);
        break;
    }
    if (fifo)
        *fifo = waitsOn;
    return made;
}

QString fileEntry(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    // lstat() looks at the name itself: a link is reported as a link, and a dangling one is not
    // "missing".
    if (::lstat(name.constData(), &st) != 0)
        return QStringLiteral("missing");
    // The type is printed in decimal, 32768 for a regular file and 40960 for a link. The inode
    // tells apart two files with the same bytes, as when one was replaced.
    QString d = QStringLiteral("type %1 inode %2").arg(st.st_mode & S_IFMT).arg(st.st_ino);
    if (S_ISLNK(st.st_mode))
        d += QStringLiteral(" link ") + QFile::symLinkTarget(path);
    // isFile() follows links and is false for FIFOs and devices, so the read below neither waits
    // for a writer nor runs on without end. A file holding "ab" adds "bytes 6162".
    if (QFileInfo(path).isFile()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            d += QStringLiteral(" bytes ") + QString::fromLatin1(file.readAll().toHex());
    }
    return d;
}

} // namespace testing
