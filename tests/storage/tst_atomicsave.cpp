// SPDX-License-Identifier: MIT
// The checked save on a real file system: the new contents whole or the
// previous ones kept, nothing left beside the name, links and special files
// as the rules say, and the in-place fallback of a directory that may not be
// written (in a child that gives up root).
#include "atomicsave.h"
#include "fifoguard.h"
#include "fileentry.h"
#include "restrictions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing;

namespace {

// The lengths matter to the in-place cases: the previous contents are 48 bytes, the new ones 12
// and the short ones 5. Writing the new bytes over the first must shrink the file, over the last
// must grow it, so a leftover tail or a lost end shows in a plain comparison.
const QByteArray previousBytes("the previous contents, which a failed save keeps");
const QByteArray newBytes("new contents");
const QByteArray shortBytes("short");

// What fails on the disk during an in-place save.
enum class DiskFault { None, Sync, SyncAndCut };

// How the writer behaves: writes everything, or fails after some bytes.
enum class Writer { Whole, FailsMidway, FailsAtOnce };

// Builds the callback that saveAtomically runs to produce the contents. The kind is captured by
// value, so the callback stays valid after this function returns; its result tells the save
// whether the contents are complete.
ContentWriter writer(Writer kind)
{
    return [kind](QIODevice& device) {
        switch (kind) {
        case Writer::Whole:
            return device.write(newBytes) == newBytes.size();
        case Writer::FailsMidway:
            // The bytes "new " have gone to the device before the failure is reported, so the save
            // has a partial result to throw away.
            device.write(newBytes.left(4));
            return false;
        case Writer::FailsAtOnce:
            return false;
        }
        // Reached only by a value outside the three enumerators; without it the lambda could run
        // off its end with no result.
        return false;
    };
}

// Mind the order of the two flags, as the calls pass bare booleans: links first, in-place writing
// second.
SaveRules rulesOf(bool followLink, bool inPlaceFallback)
{
    SaveRules rules;
    rules.followLink = followLink;
    rules.inPlaceFallback = inPlaceFallback;
    return rules;
}

} // namespace

// QVariant must know these types before the _data functions use them in addColumn and the tests in
// QFETCH. The macro has to stand at global scope, hence after the namespace is closed.
Q_DECLARE_METATYPE(Writer)
Q_DECLARE_METATYPE(DiskFault)
Q_DECLARE_METATYPE(testing::FileKind)

class TestAtomicSave : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each data row, not once per function, so a row
    // never sees files from the one before.
    void init();
    void cleanup();

    // Qt Test pairs the slots by name: X_data fills the table that X then runs through row by row.
    // Renaming one without the other leaves the test with no data.
    void savesWhole_data();
    void savesWhole();
    void failureKeepsThePrevious_data();
    void failureKeepsThePrevious();
    void links_data();
    void links();
    void specialFilesLeftAlone_data();
    void specialFilesLeftAlone();
    void unwritableDirectory_data();
    void unwritableDirectory();
    void staleTemporariesSwept_data();
    void staleTemporariesSwept();

private:
    // The name that the tests save to. It is built from dir, so it means something only once
    // init() has run.
    QString path() const { return dir + QStringLiteral("/file"); }

    std::unique_ptr<QTemporaryDir> tempDir;
    QString dir;
};

void TestAtomicSave::init()
{
    tempDir = std::make_unique<QTemporaryDir>();
    QVERIFY(tempDir->isValid());
    // One level below the temporary directory: a case can take away write permission here, or put
    // a link's target outside, where entries(dir) does not list it.
    dir = tempDir->path() + QStringLiteral("/files");
    QVERIFY(QDir().mkdir(dir));
}

void TestAtomicSave::cleanup()
{
    // A check that fails returns from the test at once, so the real sync is put back here as well;
    // otherwise a failing one could carry over into later rows.
    syncFileData = ::fdatasync;
    if (QFileInfo::exists(dir))
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Deletes the tree, which has to come after the permissions are restored: without write
    // permission on dir an ordinary user could not remove the file inside it.
    tempDir.reset();
}

// Both rules are switched together. For a plain name in a writable directory they must make no
// difference, so all four rows expect the same outcome.
void TestAtomicSave::savesWhole_data()
{
    QTest::addColumn<bool>("followLink");
    QTest::addColumn<bool>("inPlaceFallback");
    QTest::addColumn<bool>("existing");

    QTest::newRow("new name") << false << false << false;
    QTest::newRow("replacing a file") << false << false << true;
    QTest::newRow("new name, links followed, in place allowed") << true << true << false;
    QTest::newRow("replacing a file, links followed, in place allowed") << true << true << true;
}

void TestAtomicSave::savesWhole()
{
    QFETCH(bool, followLink);
    QFETCH(bool, inPlaceFallback);
    QFETCH(bool, existing);

    if (existing)
        QVERIFY(writeFile(path(), previousBytes));
    QVERIFY(saveAtomically(path(), writer(Writer::Whole), rulesOf(followLink, inPlaceFallback)));
    QCOMPARE(readFile(path()), newBytes);
    // No temporary file is left beside it.
    QCOMPARE(entries(dir), QStringList { QStringLiteral("file") });
}

// The rows without a previous file check that a failed save does not leave an empty or partial
// file under the name.
void TestAtomicSave::failureKeepsThePrevious_data()
{
    QTest::addColumn<Writer>("writerKind");
    QTest::addColumn<bool>("syncFails");
    QTest::addColumn<bool>("existing");

    QTest::newRow("writer fails at once") << Writer::FailsAtOnce << false << true;
    QTest::newRow("writer fails midway") << Writer::FailsMidway << false << true;
    QTest::newRow("sync fails") << Writer::Whole << true << true;
    QTest::newRow("writer fails, no file before") << Writer::FailsMidway << false << false;
    QTest::newRow("sync fails, no file before") << Writer::Whole << true << false;
}

void TestAtomicSave::failureKeepsThePrevious()
{
    QFETCH(Writer, writerKind);
    QFETCH(bool, syncFails);
    QFETCH(bool, existing);

    if (existing)
        QVERIFY(writeFile(path(), previousBytes));
    // A description of the entry taken before the save, to compare with afterwards; where there is
    // no file it reads "missing", so both kinds of row share one check.
    const QString before = fileEntry(path());
    if (syncFails)
        syncFileData = failingSync;
    const bool saved = saveAtomically(path(), writer(writerKind), rulesOf(true, true));
    // Put back before the first check, since a failing QVERIFY leaves the function there and then.
    syncFileData = ::fdatasync;
    QVERIFY(!saved);
    QCOMPARE(fileEntry(path()), before);
    QCOMPARE(entries(dir), existing ? QStringList { QStringLiteral("file") } : QStringList());
}

void TestAtomicSave::links_data()
{
    QTest::addColumn<bool>("followLink");
    QTest::newRow("links followed") << true;
    QTest::newRow("links refused") << false;
}

void TestAtomicSave::links()
{
    QFETCH(bool, followLink);

    const QString target = dir + QStringLiteral("/target");
    // The link and the file it leads to are both in dir, so a temporary file left beside either
    // would show in the listing at the end.
    QVERIFY(makeFile(FileKind::LinkToRegular, path(), target, previousBytes));
    const QString link = fileEntry(path());
    const QString targetBefore = fileEntry(target);

    // In-place writing is off, so a followed link has to succeed by the ordinary route.
    const bool saved = saveAtomically(path(), writer(Writer::Whole), rulesOf(followLink, false));
    QCOMPARE(saved, followLink);
    // Followed, the file it leads to holds the contents and the link stays;
    // refused, both are as they were.
    QCOMPARE(QFile::symLinkTarget(path()), target);
    if (followLink) {
        QCOMPARE(readFile(target), newBytes);
    } else {
        QCOMPARE(fileEntry(path()), link);
        QCOMPARE(fileEntry(target), targetBefore);
    }
    QCOMPARE(entries(dir), QStringList({ QStringLiteral("file"), QStringLiteral("target") }));
}

// Every row expects a refusal, whether links are followed or not, so the table has no column for
// the outcome.
void TestAtomicSave::specialFilesLeftAlone_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<bool>("followLink");

    QTest::newRow("FIFO") << FileKind::Fifo << true;
    QTest::newRow("socket") << FileKind::Socket << true;
    QTest::newRow("directory") << FileKind::Directory << true;
    QTest::newRow("link to a FIFO") << FileKind::LinkToFifo << true;
    QTest::newRow("link to a directory") << FileKind::LinkToDirectory << true;
    QTest::newRow("link to nothing") << FileKind::DanglingLink << true;
    QTest::newRow("FIFO, links refused") << FileKind::Fifo << false;
    QTest::newRow("link to nothing, links refused") << FileKind::DanglingLink << false;
}

void TestAtomicSave::specialFilesLeftAlone()
{
    QFETCH(FileKind, kind);
    QFETCH(bool, followLink);

    const QString other = dir + QStringLiteral("/other");
    QString fifo;
    QVERIFY(makeFile(kind, path(), other, previousBytes, &fifo));
    const QString name = fileEntry(path());
    // For kinds that make nothing at the other path this should stay "missing": for the dangling
    // link it shows that the save did not create the target.
    const QString target = fileEntry(other);
    const QStringList before = entries(dir);
    {
        // Opening a FIFO can block until somebody opens the other end, which would hang the test.
        // The guard covers just the save, and fired() tells afterwards whether it had to step in.
        FifoGuard guard(fifo.toStdString());
        QVERIFY(!saveAtomically(path(), writer(Writer::Whole), rulesOf(followLink, true)));
        QVERIFY2(!guard.fired(), "the save waited on a FIFO");
    }
    QCOMPARE(fileEntry(path()), name);
    QCOMPARE(fileEntry(other), target);
    QCOMPARE(entries(dir), before);
}

void TestAtomicSave::unwritableDirectory_data()
{
    // The columns from saved on are expectations: what saveAtomically returns in the child, and
    // what the parent then reads from the file.
    QTest::addColumn<bool>("inPlaceFallback");
    QTest::addColumn<Writer>("writerKind");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<DiskFault>("fault");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("no fallback") << false << Writer::Whole << previousBytes << DiskFault::None
                                 << false << previousBytes;
    QTest::newRow("written in place")
        << true << Writer::Whole << previousBytes << DiskFault::None << true << newBytes;
    QTest::newRow("written in place over a shorter file")
        << true << Writer::Whole << shortBytes << DiskFault::None << true << newBytes;
    // A writer that fails leaves the file as it was.
    QTest::newRow("in place, writer fails midway") << true << Writer::FailsMidway << previousBytes
                                                   << DiskFault::None << false << previousBytes;
    // A failed sync puts back the bytes the new ones overwrote, and cuts a
    // shorter file back to its length.
    QTest::newRow("in place, sync fails")
        << true << Writer::Whole << previousBytes << DiskFault::Sync << false << previousBytes;
    // Twelve bytes went over five. Putting back the five without the cut would leave
    // "shortontents", the old word followed by the last seven new bytes.
    QTest::newRow("in place over a shorter file, sync fails")
        << true << Writer::Whole << shortBytes << DiskFault::Sync << false << shortBytes;
    // Where the cut fails too, the file is the new contents, not the old
    // ones in front of the new ones' end.
    QTest::newRow("in place over a shorter file, sync and cut fail")
        << true << Writer::Whole << shortBytes << DiskFault::SyncAndCut << false << newBytes;
}

void TestAtomicSave::unwritableDirectory()
{
    QFETCH(bool, inPlaceFallback);
    QFETCH(Writer, writerKind);
    QFETCH(QByteArray, before);
    QFETCH(DiskFault, fault);
    QFETCH(bool, saved);
    QFETCH(QByteArray, after);

    // Written while the directory still allows it; the permissions are taken away afterwards.
    QVERIFY(writeFile(path(), before));
    // The child may run as another user, who must reach the directory and
    // write the file but not the directory.
    const auto rx = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(tempDir->path(), rx | QFile::WriteOwner));
    QVERIFY(QFile::setPermissions(
        path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
    QVERIFY(QFile::setPermissions(dir, rx));

    // Giving up root and setting a system call filter cannot be undone in a process, so both
    // happen in a child. Its exit status carries the result: 0 saved, 1 not saved, 2 privileges
    // not dropped, 3 no filter set.
    const pid_t pid = fork();
    QVERIFY(pid >= 0);
    // The child must leave through _exit on every path. Returning would let it carry on with the
    // remaining tests and delete the parent's temporary directory.
    if (pid == 0) {
        if (!dropPrivileges())
            _exit(2);
        if (fault != DiskFault::None)
            syncFileData = failingSync;
        if (fault == DiskFault::SyncAndCut && !failFileCuts())
            _exit(3);
        const bool ok = saveAtomically(path(), writer(writerKind), rulesOf(true, inPlaceFallback));
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status));
    // Checked before the result is compared: a 2 would otherwise count as "not saved" and pass the
    // rows that expect a failure.
    QVERIFY(WEXITSTATUS(status) != 2);
    if (WEXITSTATUS(status) == 3)
        QSKIP("No seccomp filter can be set here (under qemu-user?): a cut cannot be made to fail");
    QCOMPARE(WEXITSTATUS(status) == 0, saved);
    QCOMPARE(readFile(path()), after);
    QCOMPARE(entries(dir), QStringList { QStringLiteral("file") });
}

void TestAtomicSave::staleTemporariesSwept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<FileKind>("kind");
    // Who else has the file: nobody, a save still at work on it (which
    // holds it locked), or another user, who owns it.
    QTest::addColumn<QString>("holder");
    QTest::addColumn<bool>("swept");

    // What a save killed midway leaves: its temporary file, named after
    // the file it was to replace, which nothing holds any more.
    QTest::newRow("a killed save's") << "file.Ab3dE9" << FileKind::Regular << "" << true;
    QTest::newRow("a killed save's, digits only")
        << "file.012345" << FileKind::Regular << "" << true;
    // Everything else stays as it is.
    QTest::newRow("a save's at work") << "file.Ab3dE9" << FileKind::Regular << "save" << false;
    QTest::newRow("another user's") << "file.Ab3dE9" << FileKind::Regular << "user" << false;
    QTest::newRow("a link to a file") << "file.Ab3dE9" << FileKind::LinkToRegular << "" << false;
    QTest::newRow("a FIFO") << "file.Ab3dE9" << FileKind::Fifo << "" << false;
    QTest::newRow("a directory") << "file.Ab3dE9" << FileKind::Directory << "" << false;
    // From here on the name is varied one part at a time. Only "file." followed by exactly six
    // letters or digits, with nothing after, counts as a leftover of a save to "file".
    QTest::newRow("five characters") << "file.Ab3dE" << FileKind::Regular << "" << false;
    QTest::newRow("seven characters") << "file.Ab3dE9x" << FileKind::Regular << "" << false;
    QTest::newRow("not a letter or digit") << "file.Ab-dE9" << FileKind::Regular << "" << false;
    QTest::newRow("no dot") << "file_Ab3dE9" << FileKind::Regular << "" << false;
    QTest::newRow("another name's") << "files.Ab3dE9" << FileKind::Regular << "" << false;
    QTest::newRow("a longer name's") << "xfile.Ab3dE9" << FileKind::Regular << "" << false;
    QTest::newRow("more after it") << "file.Ab3dE9.png" << FileKind::Regular << "" << false;
}

// A save takes away what earlier saves of its name left when they were
// killed, and nothing else.
void TestAtomicSave::staleTemporariesSwept()
{
    QFETCH(QString, name);
    QFETCH(FileKind, kind);
    QFETCH(QString, holder);
    QFETCH(bool, swept);

    const QString stray = dir + QLatin1Char('/') + name;
    const QString elsewhere = tempDir->path() + QStringLiteral("/elsewhere");
    QVERIFY(makeFile(kind, stray, elsewhere, previousBytes));
    const QByteArray strayName = QFile::encodeName(stray);
    int held = -1;
    if (holder == "save") {
        // A flock lock belongs to the open file description, not the process, so this descriptor
        // conflicts with one the save opens itself. That lets one process play both saves.
        held = ::open(strayName.constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    } else if (holder == "user") {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        const passwd* nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        QCOMPARE(::chown(strayName.constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    // Taken after the lock and the change of owner, so it describes the file as the save will find
    // it.
    const QString before = fileEntry(stray);
    const QString target = fileEntry(elsewhere);

    {
        // An empty name is passed for the kinds that are not a FIFO.
        FifoGuard guard(kind == FileKind::Fifo ? stray.toStdString() : std::string());
        QVERIFY(saveAtomically(path(), writer(Writer::Whole), rulesOf(true, true)));
        QVERIFY2(!guard.fired(), "the save waited on a FIFO");
    }
    // The lock has to last until the save is over; closing the descriptor releases it.
    if (held >= 0)
        ::close(held);
    QCOMPARE(readFile(path()), newBytes);
    QCOMPARE(fileEntry(stray), swept ? QStringLiteral("missing") : before);
    QCOMPARE(fileEntry(elsewhere), target);
    QStringList left { QStringLiteral("file") };
    if (!swept)
        left.append(name);
    // QStringList comparison depends on order, so the expected names are sorted before they are
    // set against the listing.
    left.sort();
    QCOMPARE(entries(dir), left);
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestAtomicSave)
#include "tst_atomicsave.moc"
