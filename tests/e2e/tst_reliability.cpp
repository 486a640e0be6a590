// SPDX-License-Identifier: MIT
// The real program against what its surroundings may do to it: a screen
// scale it cannot be shown at, signals that end it amid a save, an About
// picture that takes minutes to decode, and a window far larger than its
// screen.
#include "childprocess.h"
#include "harness.h"
#include "slowpicture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <csignal>

#include <unistd.h>

using e2e::Program;
using e2e::SaveFile;

namespace {

// The temporary files of the program's saves: the name they stand for, a
// dot and six letters or digits.
QStringList temporaries(const Program& program, const QString& of)
{
    return program.files(of + ".??????");
}

// For a program that strace will trace: LeakSanitizer cannot look at a
// process under ptrace, and would fail its exit. (tst_leaks checks leaks.)
QStringList traceableEnvironment()
{
    QString options = qEnvironmentVariable("ASAN_OPTIONS");
    options += QString(options.isEmpty() ? "" : ":") + "detect_leaks=0";
    return { "ASAN_OPTIONS=" + options };
}

// Chooses "Save Game" with every fdatasync of the program's main thread held
// back a long while by strace, and returns once the save's temporary file is
// written whole and waits on that sync: its name, or nothing.
QString saveThatWaitsOnItsSync(Program& program, ChildProcess& strace)
{
    if (!startTracer(strace, pid_t(program.pid()),
            { "-e", "trace=fdatasync", "-e", "inject=fdatasync:delay_enter=3000000" }))
        return QString();
    if (!program.choose(Program::Save))
        return QString();
    QString waiting;
    Program::waitFor([&] {
        for (const QString& name : temporaries(program, "save.dat")) {
            if (QFileInfo(program.directory() + "/" + name).size() == 84)
                waiting = name;
        }
        return !waiting.isEmpty();
    });
    return waiting;
}

// The processor time a process has taken, all its threads, in ms.
qint64 processorMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // After the command's name in brackets: the state, then utime and stime
    // as the 12th and 13th fields.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong();
    return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
}

// Whether the process has a thread of that name now.
bool hasThread(qint64 pid, const QByteArray& name)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + "/" + task + "/comm");
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            return true;
    }
    return false;
}

// A line of /proc/PID/status, in kB (VmSize, VmPeak, VmHWM); -1 when unknown.
qint64 statusKb(qint64 pid, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The thread in which the program decodes the About picture.
const QByteArray decoderThread = "About picture";

} // namespace

class TestReliability : public QObject
{
    Q_OBJECT

    Program program;

private slots:
    void cleanup() { program.stop(); }

    void unusableScreenScale_data();
    void unusableScreenScale();
    void signalDuringASave_data();
    void signalDuringASave();
    void aLaterSaveSweepsWhatAKilledOneLeft();
    void aboutPictureThatTakesMinutesToDecode();
    void hugeWindowUnderAMemoryLimit();
};

void TestReliability::unusableScreenScale_data()
{
    QTest::addColumn<QString>("setting");
    // Qt takes any number for the scale. At these it makes no window at all
    // (its sizes are zero, not numbers, or overflow), and a program that
    // went on would wait unseen for good.
    QTest::newRow("zero") << "QT_SCALE_FACTOR=0";
    QTest::newRow("not a number") << "QT_SCALE_FACTOR=nan";
    QTest::newRow("infinite") << "QT_SCALE_FACTOR=inf";
    QTest::newRow("negative") << "QT_SCALE_FACTOR=-1";
    QTest::newRow("too small to show a pixel") << "QT_SCALE_FACTOR=1e-9";
    QTest::newRow("too large for any window") << "QT_SCALE_FACTOR=1e9";
    QTest::newRow("a screen's own, infinite") << "QT_SCREEN_SCALE_FACTORS=inf";
}

// Such a scale ends the program at once with one line that says so, and
// status 1. (A usable one is the program's as before: the Wayland groups
// run it at scales 2 and 3.)
void TestReliability::unusableScreenScale()
{
    QFETCH(QString, setting);
    QVERIFY2(!program.start({ setting }), "a window came up");
    int code = -1;
    QVERIFY2(program.waitForExit(30000, &code), "still running, without a window");
    QCOMPARE(code, 1);
    QCOMPARE(program.output(), QByteArray());
    const QByteArray errors = program.errors();
    QVERIFY2(errors.startsWith("morvane: ") && errors.endsWith('\n') && errors.count('\n') == 1,
        errors.constData());
    QVERIFY2(errors.contains("QT_SCALE_FACTOR"), errors.constData());
}

void TestReliability::signalDuringASave_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// A signal that asks the program to end, coming while a save waits on its
// sync, ends it as "Exit" does, once the save is done: the whole game in
// save.dat, no temporary file beside it, status 0 and nothing on the
// console.
void TestReliability::signalDuringASave()
{
    QFETCH(int, signal);
    // Ended by the signal, with status 0.
    QVERIFY2(program.start(traceableEnvironment(), Program::Ending::OwnExit),
        "the program did not come up");
    program.key({ "Left", "Up", "Right" });
    program.sync();
    const QList<int> shown = program.shownBoard();

    ChildProcess strace;
    const QString waiting = saveThatWaitsOnItsSync(program, strace);
    QVERIFY2(!waiting.isEmpty(), "no save waits on its sync");
    QCOMPARE(::kill(pid_t(program.pid()), signal), 0);
    int code = -1;
    QVERIFY2(program.waitForExit(60000, &code), "still running after the signal");
    QVERIFY2(code == 0,
        qPrintable(QStringLiteral("status %1: %2").arg(code).arg(QString(program.errors()))));
    const std::optional<SaveFile> saved = SaveFile::parse(program.readFile("save.dat"));
    QVERIFY2(saved.has_value(), "save.dat holds no game");
    QCOMPARE(QList<int>(saved->cells, saved->cells + 16), shown);
    QCOMPARE(temporaries(program, "save.dat"), QStringList());
    QCOMPARE(program.errors(), QByteArray());
    QCOMPARE(program.output(), QByteArray());
}

// A save killed outright (SIGKILL, a power cut) leaves its temporary file;
// the next save of the name, in a later run, takes it away, and a screenshot
// takes away what a killed screenshot left. Nothing else goes: not a name
// that only looks alike, not a link, not another name's.
void TestReliability::aLaterSaveSweepsWhatAKilledOneLeft()
{
    Program first;
    QVERIFY2(
        first.start(traceableEnvironment(), Program::Ending::Kill), "the program did not come up");
    {
        ChildProcess strace;
        const QString waiting = saveThatWaitsOnItsSync(first, strace);
        QVERIFY2(!waiting.isEmpty(), "no save waits on its sync");
        QCOMPARE(::kill(pid_t(first.pid()), SIGKILL), 0);
        int code = 0;
        QVERIFY(first.waitForExit(60000, &code));
    }
    const QStringList killed = temporaries(first, "save.dat");
    QCOMPARE(killed.size(), 1);

    // What a killed screenshot leaves, and names that stay whatever they hold.
    const QString dir = first.directory();
    QVERIFY(first.writeFile("1766230000.png.Ab3dE9", "half a picture"));
    QVERIFY(first.writeFile("notes.png.Ab3dE9", "keep"));
    QVERIFY(first.writeFile("save.dat.Ab3dE", "keep"));
    QVERIFY(first.writeFile("save.dat.Ab3dE9x", "keep"));
    QVERIFY(first.writeFile("kept", "keep"));
    QVERIFY(QFile::link(dir + "/kept", dir + "/save.dat.LinKed"));
    const QStringList staying { "kept", "notes.png.Ab3dE9", "save.dat.Ab3dE", "save.dat.Ab3dE9x",
        "save.dat.LinKed" };

    // The same game in the same directory, started again.
    Program second;
    QVERIFY2(second.startCommand(dir + "/morvane", {}, dir + "/cwd"), "it did not come up again");
    QVERIFY2(second.choose(Program::Save), "no main menu");
    const QString saved = second.closeMessageBox().text;
    QVERIFY2(saved.startsWith("Game Saved!"), qPrintable(saved));
    QVERIFY(!QFileInfo::exists(dir + "/" + killed[0]));
    QVERIFY(QFileInfo::exists(dir + "/1766230000.png.Ab3dE9"));
    QVERIFY2(second.choose(Program::Screenshot), "no main menu");
    const QString shot = second.closeMessageBox().text;
    QVERIFY2(shot.startsWith("Saved!"), qPrintable(shot));
    QVERIFY(!QFileInfo::exists(dir + "/1766230000.png.Ab3dE9"));

    QStringList expected = staying;
    expected << "cwd"
             << "morvane"
             << "save.dat" << first.files("*.png");
    expected.sort();
    QStringList left = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    QCOMPARE(left, expected);
    QCOMPARE(first.readFile("kept"), QByteArray("keep"));
    QCOMPARE(QFile::symLinkTarget(dir + "/save.dat.LinKed"), dir + "/kept");
    // Killed with nothing on the console, and the second one ends cleanly.
    if (first.stop())
        second.stop();
}

// An About picture of some 4 MB that would keep a decoder busy for minutes:
// a progressive JPEG (under the picture's .png name) with its last scan
// repeated a hundred thousand times. The box is there within a second, its
// key and its button answer while the picture is decoded, closing it stops
// the decoder, and left open, the decoder stops at its time limit (three
// seconds) with the box still there; the game plays on.
void TestReliability::aboutPictureThatTakesMinutesToDecode()
{
    QVERIFY2(program.start(), "the program did not come up");
    QVERIFY(program.writeFile("ezx_dia_50x50.png", testing::slowJpeg(4096, 4096, 100000)));
    const qint64 pid = program.pid();
    const auto boxShown = [&] {
        QElapsedTimer clock;
        clock.start();
        if (!Program::waitFor([&] { return program.messageBox().has_value(); }))
            return qint64(-1);
        return clock.elapsed();
    };

    // The times the program's own: under the emulator, which runs it up to
    // ten times slower, ten times as long.
    const qint64 second = forBuiltProgram(1000);
    const qint64 decoderLimit = forBuiltProgram(3000);

    // Closed by its key while the picture is decoded.
    qint64 before = processorMs(pid);
    QVERIFY2(program.choose(Program::About), "no main menu");
    qint64 shownAfter = boxShown();
    QVERIFY2(shownAfter >= 0 && shownAfter <= second,
        qPrintable(QStringLiteral("the box came after %1 ms").arg(shownAfter)));
    QVERIFY2(hasThread(pid, decoderThread), "no picture being decoded");
    program.keyToFocus({ "Escape" });
    QVERIFY2(Program::waitFor([&] { return !program.messageBox().has_value(); }),
        "the box did not close");
    QVERIFY2(Program::waitFor([&] { return !hasThread(pid, decoderThread); }),
        "the decoder went on after the box closed");
    // Less than the time limit's worth: the decoder stopped with the box.
    const qint64 spent = processorMs(pid) - before;
    QVERIFY2(
        spent < decoderLimit, qPrintable(QStringLiteral("%1 ms of processor time").arg(spent)));

    // The game answers its keys.
    QVERIFY2(program.moveATile(), "the arrow keys move no tile");

    // Left open: the decoder stops at its limit, the box stays, and its
    // button closes it.
    before = processorMs(pid);
    QVERIFY2(program.choose(Program::About), "no main menu");
    shownAfter = boxShown();
    QVERIFY2(shownAfter >= 0 && shownAfter <= second,
        qPrintable(QStringLiteral("the box came after %1 ms").arg(shownAfter)));
    QVERIFY2(Program::waitFor([&] { return !hasThread(pid, decoderThread); }),
        "the decoder ran past its time limit");
    QVERIFY(program.messageBox().has_value());
    QVERIFY2(processorMs(pid) - before < 2 * decoderLimit,
        qPrintable(QStringLiteral("%1 ms of processor time").arg(processorMs(pid) - before)));
    const Program::Box box = program.closeMessageBox();
    QVERIFY2(box.text.startsWith("About Morvane"), qPrintable(box.text));
    QCOMPARE(box.button, QString("Close"));
    QVERIFY(!program.messageBox().has_value());

    program.stop();
}

// A window of 30000 x 30000 pixels (X11 lets a window manager, or a user
// through one, make a window far larger than its screen) on the 640 x 480
// screen, with the program held to an address space of 6 GiB. Qt's own
// picture of the window takes 3.6 GB of that, and the C library reserves
// some for each thread; the program's board, tiles and screenshot take no
// more than the screen shows, so it stays inside (it took 2.2 GB more for
// the board alone, and 2.7 GB for a screenshot, when they followed the
// window): the
// screenshot is taken, and its box and the menu show on the screen, where
// the player can reach them. Run on a build without the sanitizers, whose
// reserved address space no such limit allows (MORVANE_E2E_BINARY).
void TestReliability::hugeWindowUnderAMemoryLimit()
{
    const qint64 limit = qint64(6) << 30;
    // Ended with its "Exit", by the keys.
    QVERIFY2(program.start({}, Program::Ending::OwnExit), "the program did not come up");
    const qint64 pid = program.pid();
    // A 32-bit program under the emulator: the emulator's process reserves
    // all of the program's 4 GiB at its start, where a limit on it would hold
    // nothing of the program's; the program's own address space is the
    // tighter limit.
    const bool ownSpace = sizeof(void*) == 4 && !testEmulator().isEmpty();
    if (ownSpace) {
        qInfo("a 32-bit program under the emulator: held to its own address space");
    } else {
        QVERIFY2(statusKb(pid, "VmSize") * 1024 < limit / 2, "the program is sanitized, or larger");
        const ChildResult prlimit = runChild(ProgramKind::System, "prlimit",
            { "--pid", QString::number(pid), QStringLiteral("--as=%1").arg(limit) });
        QVERIFY2(prlimit.succeeded(), qPrintable(prlimit.error + prlimit.err));
    }

    QVERIFY(program.resizeWindow(QSize(30000, 30000)));
    QVERIFY(Program::waitFor([&] { return program.boardRect().width() == 22500; }));
    const QRect screen(0, 0, 640, 480);

    // From the keyboard: the soft keys lie far below the screen. The menu
    // opens on its first entry, "Take Screenshot".
    program.key({ "F10" });
    QVERIFY2(Program::waitFor([&] { return program.popupShown(); }), "no menu");
    program.keyToFocus({ "Return" });
    std::optional<e2e::Node> box;
    QVERIFY2(Program::waitFor([&] { return (box = program.messageBox()).has_value(); }),
        "no box: the program ended or hangs");
    QVERIFY2(screen.contains(box->extents),
        qPrintable(QStringLiteral("the box at %1,%2 %3 x %4")
                       .arg(box->extents.x())
                       .arg(box->extents.y())
                       .arg(box->extents.width())
                       .arg(box->extents.height())));
    const Program::Box closed = program.closeMessageBox();
    QVERIFY2(closed.text.startsWith("Saved!"), qPrintable(closed.text));
    QVERIFY(!program.messageBox().has_value());

    const QStringList pngs = program.files("*.png");
    QCOMPARE(pngs.size(), 1);
    QImage png;
    QVERIFY(png.load(program.directory() + "/" + pngs[0], "PNG"));
    QCOMPARE(png.size(), QSize(240, 320));
    // The new game's two tiles, a 2 or a 4 each, on the board in it.
    const QList<int> cells = e2e::readBoard(png, QPoint(0, 28), 240);
    QCOMPARE(cells.count(0), 14);
    QCOMPARE(cells.count(2) + cells.count(4), 2);

    qInfo("address space at its peak: %lld MB of %lld; resident at its peak: %lld MB",
        statusKb(pid, "VmPeak") / 1024, limit >> 20, statusKb(pid, "VmHWM") / 1024);
    // "Exit", the last entry, from the keyboard.
    program.key({ "F10" });
    QVERIFY2(Program::waitFor([&] { return program.popupShown(); }), "no menu");
    program.keyToFocus({ "Up", "Return" });
    int code = -1;
    QVERIFY2(program.waitForExit(60000, &code), "still running after Exit");
    QCOMPARE(code, 0);
    QCOMPARE(program.errors(), QByteArray());
}

MORVANE_E2E_MAIN(TestReliability)
#include "tst_reliability.moc"
