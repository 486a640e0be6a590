// SPDX-License-Identifier: MIT
// What can stand under a name that the program is about to read or write,
// made for a test, and what a name or a directory is on disk, to compare
// before and after a command. Qt Core and POSIX only.
#ifndef MORVANE_TESTS_SUPPORT_FILEENTRY_H
#define MORVANE_TESTS_SUPPORT_FILEENTRY_H

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace testing {

// Every name in dir, hidden and special ones included, sorted by name.
QStringList entries(const QString& dir);

// The bytes of the file at path; empty when it cannot be read.
QByteArray readFile(const QString& path);

// Writes contents to a new or truncated file at path: whether all of it was
// written.
bool writeFile(const QString& path, const QByteArray& contents);

enum class FileKind {
    Regular,
    Fifo,
    Socket,
    Directory,
    Device,
    LinkToRegular,
    LinkToFifo,
    LinkToDirectory,
    LinkToDevice, // the system's /dev/zero, which never ends
    DanglingLink
};

// Makes kind under path; other is a spare name for what a link leads to. A
// regular file (under path, or under other for a link to one) holds
// contents. fifo, if given, receives the FIFO that an opener would wait on
// (or stays empty). A device needs root.
bool makeFile(FileKind kind, const QString& path, const QString& other, const QByteArray& contents,
    QString* fifo = nullptr);

// What the name is on disk: its type, inode and link text, and the bytes of
// a regular file or of one that a link leads to; "missing" when nothing is
// there.
QString fileEntry(const QString& path);

} // namespace testing

// For the column of a table of cases.
Q_DECLARE_METATYPE(testing::FileKind)

#endif
