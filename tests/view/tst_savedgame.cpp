// SPDX-License-Identifier: MIT
// The save and load commands of the board view, with their message boxes and
// what they leave on disk (the file's bytes are tests/storage's).
#include "atomicsave.h"
#include "boxcloser.h"
#include "fifoguard.h"
#include "fileentry.h"
#include "game.h"
#include "gamestate.h"
#include "phonescreen.h"
#include "regularfile.h"
#include "restrictions.h"
#include "savedgameformat.h"
#include "savedsample.h"
#include "widget.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing;

namespace {

// The sample with other flags.
QByteArray sampleWithFlags(int won, int over)
{
    QByteArray bytes = sampleBytes();
    qToBigEndian<qint32>(won, bytes.data() + 76);
    qToBigEndian<qint32>(over, bytes.data() + 80);
    return bytes;
}

// The game core's state now, and set.
QList<int> gameState()
{
    return GameState::now().values();
}

void setGameState(const QList<int>& state)
{
    GameState::of(state).restore();
}

// The state's 76 bytes after the date and time, as the format lays them out.
QByteArray stateBytes(const QList<int>& state)
{
    QByteArray bytes(state.size() * 4, '\0');
    for (int i = 0; i < state.size(); ++i)
        qToBigEndian<qint32>(state[i], bytes.data() + 4 * i);
    return bytes;
}

const QString savedPrefix = QStringLiteral("<h3>Game Saved!</h3><br>State on:\n");
const QString loadedPrefix = QStringLiteral("<h3>Game Loaded!</h3><br>State on:\n");
const QString saveError = QStringLiteral("<h3>Save Error!</h3><br>Cannot create save.dat file.");
const QString loadError = QStringLiteral("<h3>Load Error!</h3><br>Cannot find save.dat file.");

// A game unlike a new one and unlike the sample.
const QList<int> playedState
    = { 2, 0, 4, 8, 0, 16, 32, 0, 64, 128, 0, 0, 256, 512, 1024, 2048, 1234, 1, 0 };
const QList<int> otherState = { 0, 0, 0, 2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0 };

// What the child process saw of its one save.
struct ChildReport
{
    bool exited = false;
    int boxes = 0;
    bool errorIcon = false;
    QString text;
};

// What stops the child's save: nothing, a file-size limit below one game,
// permission bits (with root given up in the child), a disk that fails to
// sync, or permission bits with one of the others.
enum class Restriction {
    None,
    FileSizeLimit,
    ReadOnlyFile,
    UnwritableDirectory,
    UnwritableDirectoryWritableFile,
    UnwritableDirectoryFileSizeLimit,
    UnwritableDirectorySyncFails
};

bool unwritableDirectory(Restriction r)
{
    return r == Restriction::UnwritableDirectory
        || r == Restriction::UnwritableDirectoryWritableFile
        || r == Restriction::UnwritableDirectoryFileSizeLimit
        || r == Restriction::UnwritableDirectorySyncFails;
}

// Whether the first 84 bytes of the file are the whole of one of the games:
// the sample, or playedState or otherState with any date.
bool holdsAWholeGame(const QByteArray& bytes)
{
    if (bytes.size() < 84)
        return false;
    const QByteArray state = bytes.mid(8, 76);
    return bytes.left(84) == sampleBytes() || state == stateBytes(playedState)
        || state == stateBytes(otherState);
}

mode_t kindOf(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

} // namespace

Q_DECLARE_METATYPE(Restriction)
Q_DECLARE_METATYPE(testing::FileKind)

class TestSavedGame : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveThenLoadRestores();
    void savedFileHoldsTheFields();
    void loadHandMadeFile_data();
    void loadHandMadeFile();
    void loadRefused_data();
    void loadRefused();
    void saveRefused_data();
    void saveRefused();
    void saveInChild_data();
    void saveInChild();
    void failedSyncKeepsThePreviousSave();
    void notARegularFile_data();
    void notARegularFile();
    void loadReadsOnlyTheGame();
    void killedDuringTheInPlaceSave();
    void namesSwappedDuringSavesAndLoads_data();
    void namesSwappedDuringSavesAndLoads();

private:
    QString savePath() const { return appDir + QStringLiteral("/save.dat"); }
    ChildReport saveInChild(Restriction restriction);

    std::unique_ptr<QTemporaryDir> tempDir;
    QString appDir;
    std::unique_ptr<PhoneScreen> screen;
    Widget* view = nullptr;
};

void TestSavedGame::init()
{
    tempDir = std::make_unique<QTemporaryDir>();
    QVERIFY(tempDir->isValid());
    appDir = tempDir->path() + QStringLiteral("/app");
    QVERIFY(QDir().mkdir(appDir));
    setAppDirectory(appDir);

    screen = std::make_unique<PhoneScreen>();
    view = screen->view;
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
}

void TestSavedGame::cleanup()
{
    screen.reset();
    view = nullptr;
    // Directories a test made unwritable must be removable again.
    if (QFileInfo::exists(appDir))
        QFile::setPermissions(appDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    tempDir.reset();
}

void TestSavedGame::saveThenLoadRestores()
{
    // A second save replaces the first: the load brings the second game and
    // its date.
    setGameState(otherState);
    QCOMPARE(closingBoxes([this] { view->save(); }).boxes, 1);
    setGameState(playedState);
    const BoxReport saved = closingBoxes([this] { view->save(); });
    QCOMPARE(saved.boxes, 1);
    QCOMPARE(saved.buttons, 1);
    QVERIFY2(saved.text.startsWith(savedPrefix), qPrintable(saved.text));
    QCOMPARE(saved.icon, completeIcon());
    const QString savedAt = saved.text.mid(savedPrefix.size());
    QVERIFY(!savedAt.isEmpty());

    // Another game on the screen, its score announced.
    newGame();
    setGameState(otherState);
    view->repaint();
    QSignalSpy announced(view, &Widget::scoreChanged);

    const BoxReport loaded = closingBoxes([this] { view->load(); });
    QCOMPARE(loaded.boxes, 1);
    QCOMPARE(gameState(), playedState);
    QCOMPARE(loaded.text, loadedPrefix + savedAt);
    QCOMPARE(loaded.icon, completeIcon());

    // The load asked for a paint, and the paint announces the loaded score,
    // which the title bar shows.
    QTRY_VERIFY(!announced.isEmpty());
    QCOMPARE(announced.last().at(0).toInt(), 1234);
}

void TestSavedGame::savedFileHoldsTheFields()
{
    const QList<int> state = sampleState(0, 1);
    setGameState(state);
    const QDateTime before = QDateTime::currentDateTime();
    const BoxReport closer = closingBoxes([this] { view->save(); });
    const QDateTime after = QDateTime::currentDateTime();

    const QByteArray bytes = readFile(savePath());
    QCOMPARE(bytes.size(), 84);
    QCOMPARE(bytes.mid(8).toHex(' '), stateBytes(state).toHex(' '));
    QCOMPARE(bytes.mid(72, 4), QByteArray::fromHex("00000104"));

    // The date as a Julian Day, then the time as milliseconds since
    // midnight, local time, both big-endian.
    const quint32 day = qFromBigEndian<quint32>(bytes.constData());
    const quint32 ms = qFromBigEndian<quint32>(bytes.constData() + 4);
    QVERIFY(day == before.date().toJulianDay() || day == after.date().toJulianDay());
    if (before.date() == after.date()) {
        QVERIFY(ms >= quint32(before.time().msecsSinceStartOfDay()));
        QVERIFY(ms <= quint32(after.time().msecsSinceStartOfDay()));
    }
    const QDateTime written(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
    QCOMPARE(closer.text, savedPrefix + written.toString());

    // Nothing left beside it.
    QCOMPARE(entries(appDir), QStringList { QStringLiteral("save.dat") });
}

void TestSavedGame::loadHandMadeFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("won");
    QTest::addColumn<int>("over");

    // The sample's board can still move left, so the over flag alone stops it.
    QTest::newRow("won") << sampleWithFlags(1, 0) << 1 << 0;
    QTest::newRow("over on a board that can move") << sampleWithFlags(0, 1) << 0 << 1;
    QTest::newRow("both flags") << sampleBytes() << 1 << 1;
    QTest::newRow("flag of 7 counts as set") << sampleWithFlags(7, 0) << 7 << 0;
    QTest::newRow("longer file") << sampleBytes() + QByteArray::fromHex("00000000 00000009") << 1
                                 << 1;
}

void TestSavedGame::loadHandMadeFile()
{
    QFETCH(QByteArray, file);
    QFETCH(int, won);
    QFETCH(int, over);

    QVERIFY(writeFile(savePath(), file));
    setGameState(otherState);

    const BoxReport closer = closingBoxes([this] { view->load(); });
    QCOMPARE(closer.boxes, 1);
    QCOMPARE(closer.text, loadedPrefix + sampleSavedAt.toString());
    QCOMPARE(closer.icon, completeIcon());
    const QList<int> loaded = sampleState(won, over);
    QCOMPARE(gameState(), loaded);
    QCOMPARE(readFile(savePath()), file);

    // A won or over game takes only the reset key.
    for (int key : { keyLeft, keyRight, keyUp, keyDown, 0 }) {
        processKey(key);
        QCOMPARE(gameState(), loaded);
    }
    processKey(keyReset);
    QCOMPARE(score, 0);
    QCOMPARE(gameWon, 0);
    QCOMPARE(gameOver, 0);
    QVERIFY(gameState().mid(0, 16) != sampleCells);
}

void TestSavedGame::loadRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("directory");

    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("83 bytes") << sampleBytes().left(83) << false;
    QTest::newRow("a directory") << QByteArray() << true;
}

void TestSavedGame::loadRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, directory);

    if (directory)
        QVERIFY(QDir().mkdir(savePath()));
    else if (!file.isNull())
        QVERIFY(writeFile(savePath(), file));
    setGameState(playedState);

    const BoxReport closer = closingBoxes([this] { view->load(); });
    QCOMPARE(closer.boxes, 1);
    QCOMPARE(closer.text, loadError);
    QCOMPARE(closer.icon, errorIcon());
    QCOMPARE(gameState(), playedState);
}

void TestSavedGame::saveRefused_data()
{
    QTest::addColumn<bool>("missingDirectory");

    QTest::newRow("application directory missing") << true;
    QTest::newRow("save.dat is a directory") << false;
}

void TestSavedGame::saveRefused()
{
    QFETCH(bool, missingDirectory);

    const QString missing = appDir + QStringLiteral("/gone");
    if (missingDirectory)
        setAppDirectory(missing);
    else
        QVERIFY(QDir().mkdir(savePath()));
    setGameState(playedState);

    const BoxReport closer = closingBoxes([this] { view->save(); });
    QCOMPARE(closer.boxes, 1);
    QCOMPARE(closer.text, saveError);
    QCOMPARE(closer.icon, errorIcon());

    QVERIFY(!QFileInfo::exists(missing));
    if (missingDirectory) {
        QVERIFY(entries(appDir).isEmpty());
    } else {
        QCOMPARE(entries(appDir), QStringList { QStringLiteral("save.dat") });
        QVERIFY(QFileInfo(savePath()).isDir());
        QVERIFY(entries(savePath()).isEmpty());
    }
}

// Runs one save of playedState in a child process (this program, started
// again) under the restriction, and reports the child's boxes.
ChildReport TestSavedGame::saveInChild(Restriction restriction)
{
    ChildReport report;
    const ChildResult child = runChildProgram(
        { QStringLiteral("--save-child"), appDir, QString::number(int(restriction)) });
    if (!child.succeeded())
        return report;
    const QByteArray out = child.out;
    const QList<QByteArray> lines = out.split('\n');
    if (lines.size() < 3)
        return report;
    report.exited = true;
    report.boxes = lines[0].toInt();
    report.errorIcon = lines[1] == "error";
    report.text = QString::fromUtf8(out.mid(lines[0].size() + lines[1].size() + 2));
    return report;
}

void TestSavedGame::saveInChild_data()
{
    QTest::addColumn<Restriction>("restriction");
    QTest::addColumn<QByteArray>("previous");
    QTest::addColumn<bool>("saved");

    const QByteArray sample = sampleBytes();
    QTest::newRow("no restriction") << Restriction::None << sample << true;
    QTest::newRow("file size limit hit midway") << Restriction::FileSizeLimit << sample << false;
    QTest::newRow("read-only save.dat") << Restriction::ReadOnlyFile << sample << false;
    QTest::newRow("unwritable directory")
        << Restriction::UnwritableDirectory << QByteArray() << false;
    // No temporary file can be made beside save.dat: it is written in place.
    QTest::newRow("unwritable directory, writable save.dat")
        << Restriction::UnwritableDirectoryWritableFile << sample << true;
    // The in-place write stops after 40 bytes; the previous 30 bytes, which
    // the limit lets through, are written back.
    QTest::newRow("unwritable directory, file size limit hit midway")
        << Restriction::UnwritableDirectoryFileSizeLimit << sample.left(30) << false;
    // The write stops at the limit, never cutting the file first: the 40
    // bytes it overwrote are put back, and the whole previous game stays.
    QTest::newRow("unwritable directory, file size limit below the previous game")
        << Restriction::UnwritableDirectoryFileSizeLimit << sample << false;
    // Written over the start, then cut to one game.
    QTest::newRow("unwritable directory, writable save.dat longer than a game")
        << Restriction::UnwritableDirectoryWritableFile << sample + QByteArray(16, '\x7f') << true;
    // Written in place, then the sync fails: the previous game is written back.
    QTest::newRow("unwritable directory, sync fails")
        << Restriction::UnwritableDirectorySyncFails << sample << false;
}

void TestSavedGame::saveInChild()
{
    QFETCH(Restriction, restriction);
    QFETCH(QByteArray, previous);
    QFETCH(bool, saved);

    if (!previous.isNull())
        QVERIFY(writeFile(savePath(), previous));
    setGameState(playedState);

    const auto rwx = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const auto rx = QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const auto w = QFile::WriteGroup | QFile::WriteOther;
    // The child may run as another user, who must reach the directory.
    QVERIFY(QFile::setPermissions(tempDir->path(), rwx | rx));
    QVERIFY(QFile::setPermissions(appDir, rwx | rx));
    switch (restriction) {
    case Restriction::None:
    case Restriction::FileSizeLimit:
        break;
    case Restriction::ReadOnlyFile:
        QVERIFY(QFile::setPermissions(appDir, rwx | rx | w));
        QVERIFY(QFile::setPermissions(
            savePath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        break;
    case Restriction::UnwritableDirectory:
        QVERIFY(QFile::setPermissions(appDir, QFile::ReadOwner | QFile::ExeOwner | rx));
        break;
    case Restriction::UnwritableDirectoryWritableFile:
    case Restriction::UnwritableDirectoryFileSizeLimit:
    case Restriction::UnwritableDirectorySyncFails:
        QVERIFY(QFile::setPermissions(savePath(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther | w));
        QVERIFY(QFile::setPermissions(appDir, QFile::ReadOwner | QFile::ExeOwner | rx));
        break;
    }
    const QStringList entriesBefore = entries(appDir);

    const ChildReport report = saveInChild(restriction);
    QVERIFY(report.exited);
    QCOMPARE(report.boxes, 1);

    // Nothing is left beside save.dat either way.
    QCOMPARE(entries(appDir), entriesBefore);
    if (saved) {
        QVERIFY2(report.text.startsWith(savedPrefix), qPrintable(report.text));
        QVERIFY(!report.errorIcon);
        const QByteArray bytes = readFile(savePath());
        QCOMPARE(bytes.size(), 84);
        QCOMPARE(bytes.mid(8).toHex(' '), stateBytes(playedState).toHex(' '));
        return;
    }
    QCOMPARE(report.text, saveError);
    QVERIFY(report.errorIcon);
    if (!previous.isNull())
        QCOMPARE(readFile(savePath()).toHex(' '), previous.toHex(' '));
}

void TestSavedGame::failedSyncKeepsThePreviousSave()
{
    // Everything written, then the disk reports that it could not keep it:
    // the temporary file goes, the previous save stays.
    QVERIFY(writeFile(savePath(), sampleBytes()));
    setGameState(playedState);
    syncFileData = failingSync;
    const BoxReport closer = closingBoxes([this] { view->save(); });
    syncFileData = ::fdatasync;
    QCOMPARE(closer.boxes, 1);
    QCOMPARE(closer.text, saveError);
    QCOMPARE(closer.icon, errorIcon());
    QCOMPARE(readFile(savePath()).toHex(' '), sampleBytes().toHex(' '));
    QCOMPARE(entries(appDir), QStringList { QStringLiteral("save.dat") });
}

void TestSavedGame::notARegularFile_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<bool>("usable");

    QTest::newRow("FIFO") << FileKind::Fifo << false;
    QTest::newRow("socket") << FileKind::Socket << false;
    QTest::newRow("directory") << FileKind::Directory << false;
    QTest::newRow("device") << FileKind::Device << false;
    // The phone's open followed a link; to a regular file so does this one.
    QTest::newRow("link to a regular file") << FileKind::LinkToRegular << true;
    QTest::newRow("link to a FIFO") << FileKind::LinkToFifo << false;
    QTest::newRow("link to a directory") << FileKind::LinkToDirectory << false;
    QTest::newRow("link to nothing") << FileKind::DanglingLink << false;
}

void TestSavedGame::notARegularFile()
{
    QFETCH(FileKind, kind);
    QFETCH(bool, usable);

    if (kind == FileKind::Device && geteuid() != 0)
        QSKIP("making a device node needs root");
    const QString other = appDir + QStringLiteral("/elsewhere");
    QString fifo;
    QVERIFY(makeFile(kind, savePath(), other, sampleBytes(), &fifo));
    const QString name = fileEntry(savePath());
    const QString target = fileEntry(other);
    const QString link = QFile::symLinkTarget(savePath());

    // Load: refused without waiting, the game untouched; or, through a link
    // to a game, loaded.
    setGameState(playedState);
    BoxReport loaded;
    {
        FifoGuard guard(fifo.toStdString());
        loaded = closingBoxes([this] { view->load(); });
        QVERIFY2(!guard.fired(), "the load waited on a FIFO");
    }
    QCOMPARE(loaded.boxes, 1);
    if (usable) {
        QCOMPARE(loaded.text, loadedPrefix + sampleSavedAt.toString());
        QCOMPARE(gameState(), sampleState(1, 1));
    } else {
        QCOMPARE(loaded.text, loadError);
        QCOMPARE(loaded.icon, errorIcon());
        QCOMPARE(gameState(), playedState);
    }

    // Save: refused, and whatever stood there is left as it was; or, through
    // a link to a regular file, the file it leads to holds the game and the
    // link stays.
    setGameState(playedState);
    BoxReport saved;
    {
        FifoGuard guard(fifo.toStdString());
        saved = closingBoxes([this] { view->save(); });
        QVERIFY2(!guard.fired(), "the save waited on a FIFO");
    }
    QCOMPARE(saved.boxes, 1);
    if (usable) {
        QVERIFY2(saved.text.startsWith(savedPrefix), qPrintable(saved.text));
        QCOMPARE(QFile::symLinkTarget(savePath()), link);
        QCOMPARE(readFile(other).mid(8).toHex(' '), stateBytes(playedState).toHex(' '));
    } else {
        QCOMPARE(saved.text, saveError);
        QCOMPARE(saved.icon, errorIcon());
        QCOMPARE(fileEntry(savePath()), name);
        QCOMPARE(fileEntry(other), target);
    }
    QStringList expected { QStringLiteral("save.dat") };
    if (QFileInfo(other).exists() || QFileInfo(other).isSymLink())
        expected.prepend(QStringLiteral("elsewhere"));
    QCOMPARE(entries(appDir), expected);
}

void TestSavedGame::loadReadsOnlyTheGame()
{
    // A game and then a long tail: the load takes its 84 bytes and reads no
    // further, whatever follows.
    QByteArray bytes;
    QVERIFY(writeFile(savePath(), sampleBytes() + QByteArray(1 << 20, 'x')));
    QVERIFY(readRegularFile(savePath(), savedGameSize, &bytes));
    QCOMPARE(bytes.toHex(' '), sampleBytes().toHex(' '));
    QVERIFY(readRegularFile(savePath(), -1, &bytes));
    QCOMPARE(bytes.size(), 84 + (1 << 20));
}

void TestSavedGame::killedDuringTheInPlaceSave()
{
    // A child that saves in place again and again (a directory it may not
    // write, a save.dat it may), its calls on the file slowed down by strace,
    // killed at a moment chosen at random: save.dat holds a whole game every time,
    // the previous one or one of the two it saves.
    const auto rwx = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const auto rx = QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const auto rw = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
        | QFile::ReadOther | QFile::WriteOther;
    QVERIFY(QFile::setPermissions(tempDir->path(), rwx | rx));
    QRandomGenerator random(20261221);
    int newGames = 0;
    for (int round = 0; round < 30; ++round) {
        QFile::setPermissions(appDir, rwx | rx);
        QVERIFY(writeFile(savePath(), sampleBytes()));
        QVERIFY(QFile::setPermissions(savePath(), rw));
        QVERIFY(QFile::setPermissions(appDir, QFile::ReadOwner | QFile::ExeOwner | rx));

        ChildProcess child;
        QVERIFY2(startChildProgram(child, { QStringLiteral("--kill-child"), appDir }),
            qPrintable(child.error()));
        const qint64 pid = child.readLine(60000).trimmed().toLongLong();
        QVERIFY2(pid > 0, "the child did not come up");

        // Every call on save.dat waits 20 ms before it runs.
        ChildProcess strace;
        QVERIFY2(startTracer(strace, pid_t(pid),
                     { QStringLiteral("-P"), savePath(), QStringLiteral("-e"),
                         QStringLiteral("inject=all:delay_enter=20000") }),
            qPrintable("strace did not attach: " + strace.error()));

        QVERIFY(child.write("go\n"));
        QTest::qSleep(int(random.bounded(1000)));
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(child.finish().finished);
        QVERIFY(strace.finish().finished);

        const QByteArray bytes = readFile(savePath());
        QVERIFY2(holdsAWholeGame(bytes),
            qPrintable(QStringLiteral("round %1: %2").arg(round).arg(QString(bytes.toHex(' ')))));
        QCOMPARE(bytes.size(), 84);
        newGames += bytes != sampleBytes();
        QCOMPARE(entries(appDir), QStringList { QStringLiteral("save.dat") });
    }
    // The kills fell while the child was saving, not only before.
    QVERIFY(newGames > 0);
}

void TestSavedGame::namesSwappedDuringSavesAndLoads_data()
{
    QTest::addColumn<bool>("writableDirectory");

    // The directory belongs to another user, who swaps save.dat with a FIFO
    // beside it: the player's saves write in place.
    QTest::newRow("unwritable directory, save.dat swapped with a FIFO") << false;
    // The player may write the directory: the saves go through a temporary
    // file, and save.dat is swapped with a link to a FIFO elsewhere.
    QTest::newRow("writable directory, save.dat swapped with a link to a FIFO") << true;
}

void TestSavedGame::namesSwappedDuringSavesAndLoads()
{
    QFETCH(bool, writableDirectory);

    const auto rwx = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const auto rx = QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const auto w = QFile::WriteGroup | QFile::WriteOther;
    const QByteArray saved = QFile::encodeName(savePath());
    const QByteArray other = QFile::encodeName(appDir + QStringLiteral("/other"));
    const QByteArray fifo = QFile::encodeName(tempDir->path() + QStringLiteral("/fifo"));
    QVERIFY(QFile::setPermissions(tempDir->path(), rwx | rx));
    QVERIFY(writeFile(savePath(), sampleBytes()));
    QVERIFY(QFile::setPermissions(savePath(), QFile::ReadOwner | QFile::WriteOwner | rx | w));
    if (writableDirectory) {
        QCOMPARE(::mkfifo(fifo.constData(), 0666), 0);
        QCOMPARE(::symlink(fifo.constData(), other.constData()), 0);
        QVERIFY(QFile::setPermissions(appDir, rwx | rx | w));
    } else {
        QCOMPARE(::mkfifo(other.constData(), 0666), 0);
        QCOMPARE(::chmod(other.constData(), 0666), 0);
        QVERIFY(QFile::setPermissions(appDir, rwx | rx));
    }
    const mode_t otherKind = kindOf(other);

    // The other user's swapping, as fast as it goes, until the child is done.
    std::atomic<bool> stop { false };
    std::atomic<int> swaps { 0 };
    std::thread swapper([&] {
        while (!stop) {
            if (::renameat2(
                    AT_FDCWD, saved.constData(), AT_FDCWD, other.constData(), RENAME_EXCHANGE)
                == 0)
                ++swaps;
            // A pause after every 63 swaps, with the names one way round,
            // then the other, for a command to get through whole.
            if (swaps % 63 == 0)
                ::usleep(5000);
        }
    });
    // A child waiting on the FIFO is killed when the time is up, as nothing
    // else would end the wait.
    const ChildResult child = runChildProgram({ QStringLiteral("--race-child"), appDir });
    stop = true;
    swapper.join();
    QVERIFY2(child.finished, "a save or a load waited on the FIFO");
    QCOMPARE(child.exitCode, 0);
    QVERIFY(swaps > 0);

    // Each command answered with one box of its own; the saves and loads
    // that found the game did their work.
    const QList<QByteArray> counts = child.out.trimmed().split(' ');
    QCOMPARE(counts.size(), 5);
    const int rounds = counts[0].toInt();
    const int savedBoxes = counts[1].toInt();
    const int saveErrors = counts[2].toInt();
    const int loadedBoxes = counts[3].toInt();
    const int loadErrors = counts[4].toInt();
    QCOMPARE(savedBoxes + saveErrors, rounds);
    QCOMPARE(loadedBoxes + loadErrors, rounds);
    QVERIFY2(savedBoxes > 0 && loadedBoxes > 0, counts.join(' ').constData());

    // Nothing but a regular file was replaced: the FIFO (and the link to
    // it) is under one of the two names, a whole game under the other, and
    // nothing is left beside them.
    QCOMPARE(kindOf(fifo), writableDirectory ? mode_t(S_IFIFO) : mode_t(0));
    const QList<mode_t> kinds = { kindOf(saved), kindOf(other) };
    QVERIFY(kinds.contains(otherKind));
    QVERIFY(kinds.contains(mode_t(S_IFREG)));
    const QString regular = kinds[0] == S_IFREG ? savePath() : QFile::decodeName(other);
    QVERIFY(holdsAWholeGame(readFile(regular)));
    QCOMPARE(
        entries(appDir), (QStringList { QStringLiteral("other"), QStringLiteral("save.dat") }));
}

// The child of saveInChild: the board view on the phone's screen, one save of
// playedState under the restriction, and what its box showed on stdout.
int runSaveChild(const QString& dir, Restriction restriction)
{
    ChildProgram program(dir);
    Widget* view = program.screen.view;
    setGameState(playedState);

    if (unwritableDirectory(restriction) || restriction == Restriction::ReadOnlyFile) {
        if (!dropPrivileges())
            return 2;
    }
    if (restriction == Restriction::FileSizeLimit
        || restriction == Restriction::UnwritableDirectoryFileSizeLimit) {
        // Less than one game: the write stops after 40 bytes with EFBIG
        // rather than the signal.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { 40, 40 };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
    }
    if (restriction == Restriction::UnwritableDirectorySyncFails)
        syncFileData = failingSync;

    const BoxReport seen = closingBoxes([view] { view->save(); });
    const QByteArray out = QByteArray::number(seen.boxes) + '\n'
        + (seen.icon == errorIcon() ? "error" : "other") + '\n' + seen.text.toUtf8();
    fwrite(out.constData(), 1, size_t(out.size()), stdout);
    fflush(stdout);
    // Straight out: a process that gave up root may not be examined for
    // leaks at exit.
    _exit(0);
}

// The child of killedDuringTheInPlaceSave: saves in place, alternating two
// games, from the line "go" on stdin until it is killed.
int runKillChild(const QString& dir)
{
    ChildProgram program(dir);
    Widget* view = program.screen.view;
    if (!dropPrivileges())
        return 2;
    std::printf("%d\n", int(getpid()));
    std::fflush(stdout);
    char line[8];
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    for (int i = 0;; ++i) {
        setGameState(i % 2 == 0 ? playedState : otherState);
        closingBoxes([view] { view->save(); });
    }
}

// The child of namesSwappedDuringSavesAndLoads: saves and loads, one after
// the other, and prints the number of rounds, then how many boxes said the
// game was saved, a save error, loaded, a load error.
int runRaceChild(const QString& dir)
{
    ChildProgram program(dir);
    Widget* view = program.screen.view;
    if (!dropPrivileges())
        return 2;
    const int rounds = 100;
    int counts[4] = {};
    for (int i = 0; i < rounds; ++i) {
        setGameState(playedState);
        const BoxReport saved = closingBoxes([view] { view->save(); });
        if (saved.boxes == 1 && saved.text.startsWith(savedPrefix))
            ++counts[0];
        else if (saved.boxes == 1 && saved.text == saveError)
            ++counts[1];
        const BoxReport loaded = closingBoxes([view] { view->load(); });
        if (loaded.boxes == 1 && loaded.text.startsWith(loadedPrefix))
            ++counts[2];
        else if (loaded.boxes == 1 && loaded.text == loadError)
            ++counts[3];
    }
    std::printf("%d %d %d %d %d\n", rounds, counts[0], counts[1], counts[2], counts[3]);
    std::fflush(stdout);
    _exit(0);
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--save-child") == 0)
        return runSaveChild(QString::fromLocal8Bit(argv[2]), Restriction(atoi(argv[3])));
    if (argc == 3 && qstrcmp(argv[1], "--kill-child") == 0)
        return runKillChild(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--race-child") == 0)
        return runRaceChild(QString::fromLocal8Bit(argv[2]));

    int appArgc = 1;
    char* appArgv[] = { programPath(), nullptr };
    QApplication app(appArgc, appArgv);
    TestSavedGame test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savedgame.moc"
