// SPDX-License-Identifier: MIT
// The installed game as an ordinary user meets it: started by its bare name
// through PATH from some other directory, it keeps its saved game and
// screenshots in the user's data directory and writes nothing beside the
// executable or into the current directory; a copy of the same executable
// in a folder of its own keeps its files beside itself. Run as a user who
// cannot write to the installed files (tests/install/asuser.sh).
#include "childprocess.h"
#include "fileentry.h"
#include "harness.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using e2e::Program;
using e2e::SaveFile;
using testing::entries;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<int> cellsOf(const SaveFile& f)
{
    return QList<int>(f.cells, f.cells + 16);
}

QString quoted(const QString& word)
{
    return "'" + QString(word).replace("'", "'\\''") + "'";
}

// The shell command "exec GAME": the game, named as the user names it (by
// its bare name or its path), started by the shell. A game of a cross build
// starts through the emulator, which the shell then gives the path it finds
// for the name, and the name as argv[0].
QString execCommand(const QString& game)
{
    const QStringList emulator = testEmulator();
    if (emulator.isEmpty())
        return "exec " + game;
    QStringList words;
    for (const QString& w : emulator)
        words << quoted(w);
    return QStringLiteral("exec %1 -0 %2 \"$(command -v %2)\"").arg(words.join(' '), quoted(game));
}

} // namespace

class TestInstalled : public QObject
{
    Q_OBJECT

    Program program;
    QString bindir;

    // Chooses a menu entry and returns the text of the box it brought up.
    QString run(Program::MenuItem item)
    {
        if (!program.choose(item))
            return QStringLiteral("(no main menu)");
        const Program::Box box = program.closeMessageBox();
        return box.shown ? box.text : QStringLiteral("(no box)");
    }

private slots:
    void initTestCase()
    {
        bindir = QFileInfo(qEnvironmentVariable("MORVANE_E2E_BINDIR")).canonicalFilePath();
        QVERIFY2(!bindir.isEmpty(), "MORVANE_E2E_BINDIR names the installed bin directory");
        QVERIFY(QFileInfo(bindir + "/morvane").isExecutable());
        // What makes the test worth running: the user cannot write there.
        QVERIFY2(!QFileInfo(bindir).isWritable(), qPrintable(bindir + " is writable"));
    }
    // "Exit", status 0, nothing on the console: no sanitizer report, no
    // message.
    void cleanup() { program.stop(); }

    void installedGameKeepsItsFilesInTheUserDataDirectory_data();
    void installedGameKeepsItsFilesInTheUserDataDirectory();
    void relativeDataHomeIsSetAside();
    void copiedGameKeepsItsFilesBesideItself();
};

void TestInstalled::installedGameKeepsItsFilesInTheUserDataDirectory_data()
{
    QTest::addColumn<QString>("command"); // for sh -c
    // exec by bare name: argv[0] is "morvane", as typed at a prompt.
    QTest::newRow("by bare name through PATH") << execCommand("morvane");
    // The menu entry's command line, beside the bin directory's share/.
    const QString entry = bindir + "/../share/applications/morvane.desktop";
    QFile f(entry);
    QString exec;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
            if (line.startsWith("Exec="))
                exec = line.mid(5);
        }
    }
    QTest::newRow("by the desktop entry's command")
        << (exec.isEmpty() ? QString() : execCommand(exec));
}

void TestInstalled::installedGameKeepsItsFilesInTheUserDataDirectory()
{
    QFETCH(QString, command);
    QVERIFY2(!command.isEmpty(), "no Exec line in the desktop entry");
    // The shell finds the game through PATH.
    QCOMPARE(QFileInfo(QStandardPaths::findExecutable("morvane")).canonicalFilePath(),
        bindir + "/morvane");

    QTemporaryDir dataHome;
    QVERIFY(dataHome.isValid());
    const QString dataDir = dataHome.path() + "/morvane";
    QTemporaryDir cwd;
    QVERIFY(cwd.isValid());
    const QStringList binBefore = entries(bindir);
    QVERIFY2(program.startCommand(
                 "/bin/sh", { "-c", command }, cwd.path(), { "XDG_DATA_HOME=" + dataHome.path() }),
        "the installed game did not come up");
    QVERIFY2(!QFileInfo::exists(dataDir), "made on first use, not before");

    program.key({ "Left", "Up", "Right", "Down", "Left" });
    program.sync();
    const QList<int> shown = program.shownBoard();
    const QString title = program.title();

    QString text = run(Program::Save);
    QVERIFY2(text.startsWith("Game Saved!"), qPrintable(text));
    const std::optional<SaveFile> saved = SaveFile::parse(readAll(dataDir + "/save.dat"));
    QVERIFY2(saved.has_value(), qPrintable(entries(dataDir).join(' ')));
    QCOMPARE(cellsOf(*saved), shown);

    // A new game, then the saved one back.
    program.key({ "Next" });
    QVERIFY(Program::waitFor([&] { return program.title() == " Morvane | Score: 0 "; }));
    text = run(Program::Load);
    QVERIFY2(text.startsWith("Game Loaded!"), qPrintable(text));
    QVERIFY(Program::waitFor([&] { return program.title() == title; }));
    QCOMPARE(program.shownBoard(), shown);

    text = run(Program::Screenshot);
    QVERIFY2(text.startsWith("Saved!"), qPrintable(text));
    const QStringList pngs = QDir(dataDir).entryList({ "*.png" }, QDir::Files);
    QCOMPARE(pngs.size(), 1);
    // The box shows where it went, as it always does.
    const QString shownPath = QString(dataDir + "/" + pngs[0]).replace("/", " / ");
    QVERIFY2(text.simplified().contains(shownPath.simplified()), qPrintable(text));
    QImage png;
    QVERIFY(png.load(dataDir + "/" + pngs[0], "PNG"));

    QCOMPARE(entries(dataDir), QStringList({ pngs[0], "save.dat" }));
    QCOMPARE(entries(bindir), binBefore);
    QCOMPARE(entries(cwd.path()), QStringList());
}

void TestInstalled::relativeDataHomeIsSetAside()
{
    // A relative XDG_DATA_HOME would put the files under whatever directory
    // the game is started from, a separate saved game for each; it is set
    // aside, and they go to .local/share under HOME from anywhere.
    const QString home = qEnvironmentVariable("HOME");
    QVERIFY2(home.startsWith('/'), qPrintable("HOME is " + home));
    const QString dataDir = home + "/.local/share/morvane";
    QVERIFY2(!QFileInfo::exists(dataDir), qPrintable(dataDir + " is there before the game"));
    const QStringList environment { "XDG_DATA_HOME=rel/dir" };

    QTemporaryDir first;
    QVERIFY(first.isValid());
    QVERIFY2(program.startCommand(
                 "/bin/sh", { "-c", execCommand("morvane") }, first.path(), environment),
        "the installed game did not come up");
    program.key({ "Left", "Up", "Right", "Down", "Left" });
    program.sync();
    const QList<int> shown = program.shownBoard();
    const QString title = program.title();
    const QString text = run(Program::Save);
    QVERIFY2(text.startsWith("Game Saved!"), qPrintable(text));
    QCOMPARE(entries(first.path()), QStringList());
    const std::optional<SaveFile> saved = SaveFile::parse(readAll(dataDir + "/save.dat"));
    QVERIFY2(saved.has_value(), qPrintable(entries(dataDir).join(' ')));
    QCOMPARE(cellsOf(*saved), shown);
    if (!program.stop())
        return;

    // Started from another directory, the same game loads.
    QTemporaryDir second;
    QVERIFY(second.isValid());
    QVERIFY2(program.startCommand(
                 "/bin/sh", { "-c", execCommand("morvane") }, second.path(), environment),
        "the installed game did not come up again");
    const QString loaded = run(Program::Load);
    QVERIFY2(loaded.startsWith("Game Loaded!"), qPrintable(loaded));
    QVERIFY(Program::waitFor([&] { return program.title() == title; }));
    QCOMPARE(program.shownBoard(), shown);
    QCOMPARE(entries(second.path()), QStringList());
    QCOMPARE(entries(dataDir), QStringList({ "save.dat" }));
    QVERIFY(QDir(home + "/.local").removeRecursively());
}

void TestInstalled::copiedGameKeepsItsFilesBesideItself()
{
    // The same executable copied into a writable folder is no longer the
    // installed one.
    QTemporaryDir dataHome;
    QVERIFY(dataHome.isValid());
    qputenv("MORVANE_E2E_BINARY", QFile::encodeName(bindir + "/morvane"));
    QVERIFY2(program.start({ "XDG_DATA_HOME=" + dataHome.path() }), "the copy did not come up");
    program.key({ "Left", "Up" });
    program.sync();
    const QList<int> shown = program.shownBoard();

    const QString text = run(Program::Save);
    QVERIFY2(text.startsWith("Game Saved!"), qPrintable(text));
    const std::optional<SaveFile> saved = SaveFile::parse(program.readFile("save.dat"));
    QVERIFY(saved.has_value());
    QCOMPARE(cellsOf(*saved), shown);
    QCOMPARE(entries(dataHome.path()), QStringList());
}

MORVANE_E2E_MAIN(TestInstalled)
#include "tst_installed.moc"
