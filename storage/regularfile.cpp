// SPDX-License-Identifier: MIT
// Reading the program's files by name without blocking on anything but a
// regular file (see regularfile.h).
#include "regularfile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer. The kind is then read from the open file itself, so that
    // nothing can be swapped in between the test and the read.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    QByteArray data;
    const qint64 chunk = 64 * 1024;
    bool ok = true;
    while (maxBytes < 0 || data.size() < maxBytes) {
        const qint64 want = maxBytes < 0 ? chunk : qMin(chunk, maxBytes - data.size());
        const qsizetype had = data.size();
        data.resize(had + want);
        const ssize_t got = ::read(fd, data.data() + had, size_t(want));
        if (got < 0 && errno == EINTR) {
            data.resize(had);
            continue;
        }
        if (got <= 0) {
            data.resize(had);
            ok = got == 0;
            break;
        }
        data.resize(had + got);
    }
    ::close(fd);
    if (ok)
        *bytes = data;
    return ok;
}
