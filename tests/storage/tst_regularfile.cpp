// SPDX-License-Identifier: MIT
// Reading a name that anyone may have filled, on a real file system: a
// regular file, or a link to one, is read, as much of it as asked; anything
// else is refused at once and never waited on, also when it is swapped in
// under the name while the reads go on.
#include "fifoguard.h"
#include "fileentry.h"
#include "nameswapper.h"
#include "regularfile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

using namespace testing;

namespace {

// Bytes that differ from one place to the next, so that a read that skips,
// repeats or stops short shows.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// What a read that must not be taken for a file leaves: unchanged.
const QByteArray untouched("not read");

} // namespace

class TestRegularFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsARegularFile_data();
    void readsARegularFile();
    void refusesAnythingElse_data();
    void refusesAnythingElse();
    void refusesAMissingName();
    void swappedWhileReading_data();
    void swappedWhileReading();

private:
    QString path() const { return tempDir->filePath(QStringLiteral("save.dat")); }
    QString other() const { return tempDir->filePath(QStringLiteral("other")); }

    std::unique_ptr<QTemporaryDir> tempDir;
};

void TestRegularFile::init()
{
    tempDir = std::make_unique<QTemporaryDir>();
    QVERIFY(tempDir->isValid());
}

void TestRegularFile::cleanup()
{
    tempDir.reset();
}

void TestRegularFile::readsARegularFile_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray game = pattern(84);
    const QByteArray large = pattern(200000); // more than one read takes
    QTest::newRow("all of it") << FileKind::Regular << game << qint64(-1) << game;
    QTest::newRow("the first bytes of a longer file")
        << FileKind::Regular << pattern(100) << qint64(84) << pattern(100).left(84);
    QTest::newRow("a file shorter than asked")
        << FileKind::Regular << game.left(10) << qint64(84) << game.left(10);
    QTest::newRow("exactly as long as asked") << FileKind::Regular << game << qint64(84) << game;
    QTest::newRow("an empty file")
        << FileKind::Regular << QByteArray() << qint64(-1) << QByteArray("");
    QTest::newRow("nothing asked") << FileKind::Regular << game << qint64(0) << QByteArray("");
    QTest::newRow("a large file, all of it") << FileKind::Regular << large << qint64(-1) << large;
    QTest::newRow("a large file, past the first read")
        << FileKind::Regular << large << qint64(70000) << large.left(70000);
    // The phone's open followed links; to a regular file, so does this one.
    QTest::newRow("a link to a regular file")
        << FileKind::LinkToRegular << game << qint64(-1) << game;
    QTest::newRow("a link to a longer regular file, the first bytes")
        << FileKind::LinkToRegular << pattern(100) << qint64(84) << pattern(100).left(84);
}

void TestRegularFile::readsARegularFile()
{
    QFETCH(FileKind, kind);
    QFETCH(QByteArray, contents);
    QFETCH(qint64, maxBytes);
    QFETCH(QByteArray, expected);

    QVERIFY(makeFile(kind, path(), other(), contents));
    const QString before = fileEntry(path());
    const QStringList names = entries(tempDir->path());

    QByteArray bytes = untouched;
    QVERIFY(readRegularFile(path(), maxBytes, &bytes));
    QCOMPARE(bytes.size(), expected.size());
    QCOMPARE(bytes, expected);
    // Read, and nothing else done.
    QCOMPARE(fileEntry(path()), before);
    QCOMPARE(entries(tempDir->path()), names);
}

void TestRegularFile::refusesAnythingElse_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<qint64>("maxBytes");

    // Read as a file, a FIFO would wait for a writer, a device would give
    // what it gives (the system's /dev/zero, zeros without end), a socket
    // or a directory cannot be read at all.
    QTest::newRow("FIFO") << FileKind::Fifo << qint64(-1);
    QTest::newRow("socket") << FileKind::Socket << qint64(-1);
    QTest::newRow("directory") << FileKind::Directory << qint64(-1);
    QTest::newRow("device") << FileKind::Device << qint64(84);
    QTest::newRow("link to a FIFO") << FileKind::LinkToFifo << qint64(-1);
    QTest::newRow("link to a directory") << FileKind::LinkToDirectory << qint64(-1);
    QTest::newRow("link to a device") << FileKind::LinkToDevice << qint64(84);
    QTest::newRow("link to nothing") << FileKind::DanglingLink << qint64(-1);
}

void TestRegularFile::refusesAnythingElse()
{
    QFETCH(FileKind, kind);
    QFETCH(qint64, maxBytes);

    if (kind == FileKind::Device && geteuid() != 0)
        QSKIP("making a device node needs root");
    QString fifo;
    QVERIFY(makeFile(kind, path(), other(), "a regular file's bytes", &fifo));
    const QString before = fileEntry(path());
    const QString otherBefore = fileEntry(other());

    QByteArray bytes = untouched;
    {
        FifoGuard guard(fifo.toStdString());
        QVERIFY(!readRegularFile(path(), maxBytes, &bytes));
        QVERIFY2(!guard.fired(), "the read waited on a FIFO");
    }
    QCOMPARE(bytes, untouched);
    QCOMPARE(fileEntry(path()), before);
    QCOMPARE(fileEntry(other()), otherBefore);
}

void TestRegularFile::refusesAMissingName()
{
    QByteArray bytes = untouched;
    QVERIFY(!readRegularFile(path(), -1, &bytes));
    QCOMPARE(bytes, untouched);
    // Nothing made in its place.
    QCOMPARE(entries(tempDir->path()), QStringList());
}

void TestRegularFile::swappedWhileReading_data()
{
    QTest::addColumn<FileKind>("swappedIn");

    // Whatever the name is when the read looks at it, it reads only what it
    // has opened: a check of the name followed by an open of it would wait
    // on the FIFO, or read the device, when the swap falls between the two.
    QTest::newRow("a FIFO") << FileKind::Fifo;
    QTest::newRow("a link to a FIFO") << FileKind::LinkToFifo;
    QTest::newRow("a link to a device") << FileKind::LinkToDevice;
}

void TestRegularFile::swappedWhileReading()
{
    QFETCH(FileKind, swappedIn);

    const QByteArray contents = pattern(84);
    QVERIFY(makeFile(FileKind::Regular, path(), QString(), contents));
    QString fifo;
    QVERIFY(makeFile(
        swappedIn, other(), tempDir->filePath(QStringLiteral("fifo")), QByteArray(), &fifo));
    NameSwapper swapper(QFile::encodeName(path()), QFile::encodeName(other()));
    // Reads until both ends have been met many times: the file read whole,
    // and the other thing refused.
    long swaps = 0;
    int read = 0;
    int refused = 0;
    QString wrong;
    {
        FifoGuard guard(fifo.toStdString(), std::chrono::seconds(60));
        const QDeadlineTimer deadline(30000);
        while ((read < 1000 || refused < 1000) && !deadline.hasExpired() && wrong.isEmpty()) {
            QByteArray bytes = untouched;
            if (readRegularFile(path(), 84, &bytes)) {
                ++read;
                if (bytes != contents)
                    wrong = QString::fromLatin1(bytes.left(16).toHex(' '));
            } else {
                ++refused;
                if (bytes != untouched)
                    wrong = QStringLiteral("a refused read changed its bytes");
            }
        }
        swaps = swapper.stop();
        QVERIFY2(!guard.fired(), "a read waited on a FIFO");
    }
    qInfo("%ld swaps; %d reads of the file, %d refused", swaps, read, refused);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("read instead of the file: ") + wrong));
    QVERIFY2(read > 0 && refused > 0, "the swaps never met a read");
    // The two things are still there, under one name or the other.
    QByteArray bytes;
    QVERIFY(readRegularFile(path(), -1, &bytes) || readRegularFile(other(), -1, &bytes));
    QCOMPARE(bytes, contents);
}

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
