// SPDX-License-Identifier: MIT
// The installed game as an ordinary user meets it: started by its bare name
// through PATH from some other directory, it keeps its saved game and
// screenshots in the user's data directory and writes nothing beside the
// executable or into the current directory; a copy of the same executable
// in a folder of its own keeps its files beside itself. Run as a user who
// cannot write to the prefix (tests/install/asuser.sh).
#include "harness.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using e2e::Program;
using e2e::SaveFile;

namespace {

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<int> cellsOf(const SaveFile& f)
{
    return QList<int>(f.cells, f.cells + 16);
}

} // namespace

class TestInstalled : public QObject
{
    Q_OBJECT

    Program program;
    QString bindir;

    // Chooses a menu entry and returns the text of the box it brought up.
    QString command(Program::MenuItem item)
    {
        if (!program.choose(item))
            return QStringLiteral("(no main menu)");
        const Program::Box box = program.closeMessageBox();
        return box.shown ? box.text : QStringLiteral("(no box)");
    }

private slots:
    void initTestCase()
    {
        const QString prefix = qEnvironmentVariable("MORVANE_E2E_PREFIX");
        QVERIFY2(!prefix.isEmpty(), "MORVANE_E2E_PREFIX names the prefix");
        bindir = QFileInfo(prefix + "/bin").canonicalFilePath();
        QVERIFY(QFileInfo(bindir + "/morvane").isExecutable());
        // What makes the test worth running: the user cannot write there.
        QVERIFY2(!QFileInfo(bindir).isWritable(), qPrintable(bindir + " is writable"));
        QVERIFY2(!QFileInfo(prefix).isWritable(), qPrintable(prefix + " is writable"));
    }
    void cleanup()
    {
        program.kill();
        const QByteArray errors = program.errors();
        QVERIFY2(!e2e::sanitizerReport(errors), errors.constData());
    }

    void installedGameKeepsItsFilesInTheUserDataDirectory();
    void copiedGameKeepsItsFilesBesideItself();
};

void TestInstalled::installedGameKeepsItsFilesInTheUserDataDirectory()
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    QVERIFY(!dataHome.isEmpty());
    const QString dataDir = dataHome + "/morvane";
    QVERIFY2(!QFileInfo::exists(dataDir), "made on first use, not before");
    // The shell finds the game through PATH.
    QCOMPARE(QFileInfo(QStandardPaths::findExecutable("morvane")).canonicalFilePath(),
        bindir + "/morvane");

    QTemporaryDir cwd;
    QVERIFY(cwd.isValid());
    const QStringList binBefore = entries(bindir);
    // exec by bare name: argv[0] is "morvane", as typed at a prompt.
    QVERIFY2(program.startCommand("/bin/sh", { "-c", "exec morvane" }, cwd.path()),
        "the installed game did not come up");

    program.key({ "Left", "Up", "Right", "Down", "Left" });
    program.sync();
    const QList<int> shown = program.shownBoard();
    const QString title = program.title();

    QString text = command(Program::Save);
    QVERIFY2(text.startsWith("Game Saved!"), qPrintable(text));
    const std::optional<SaveFile> saved = SaveFile::parse(readAll(dataDir + "/save.dat"));
    QVERIFY2(saved.has_value(), qPrintable(entries(dataDir).join(' ')));
    QCOMPARE(cellsOf(*saved), shown);

    // A new game, then the saved one back.
    program.key({ "Next" });
    QVERIFY(Program::waitFor([&] { return program.title() == " Morvane | Score: 0 "; }));
    text = command(Program::Load);
    QVERIFY2(text.startsWith("Game Loaded!"), qPrintable(text));
    QVERIFY(Program::waitFor([&] { return program.title() == title; }));
    QCOMPARE(program.shownBoard(), shown);

    text = command(Program::Screenshot);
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

    const QString text = command(Program::Save);
    QVERIFY2(text.startsWith("Game Saved!"), qPrintable(text));
    const std::optional<SaveFile> saved = SaveFile::parse(program.readFile("save.dat"));
    QVERIFY(saved.has_value());
    QCOMPARE(cellsOf(*saved), shown);
    QCOMPARE(entries(dataHome.path()), QStringList());
}

MORVANE_E2E_MAIN(TestInstalled)
#include "tst_installed.moc"
