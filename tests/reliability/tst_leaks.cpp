// SPDX-License-Identifier: MIT
// The program under LeakSanitizer: every command used many times, each
// message box made and closed each time, then a normal exit, at which the
// sanitizer reports whatever was allocated and lost on the way.
#include "childprocess.h"
#include "harness.h"

#include <QDir>
#include <QFile>
#include <QTest>

using e2e::Program;
using e2e::SaveFile;

class TestLeaks : public QObject
{
    Q_OBJECT

    static constexpr int rounds = 8;

    Program program;

private slots:
    void cleanup() { program.stop(); }
    void everyCommandManyTimes();
};

void TestLeaks::everyCommandManyTimes()
{
    // Leak detection on, with no suppression at all: the program needs none.
    // LeakSanitizer cannot run under the emulator (the test leak_checking
    // says so), where the rest is still checked.
    const bool leakChecking = testEmulator().isEmpty();
    QVERIFY(program.start(leakChecking
            ? QStringList { Program::sanitizerOptions("detect_leaks=1"), "LSAN_OPTIONS=" }
            : QStringList()));

    int boxes = 0;
    // A command and the box it shows, which must say what is expected; what
    // it said instead is kept for the failure message.
    QString said;
    const auto command = [&](Program::MenuItem item, const char* expected) {
        said = QStringLiteral("(no menu)");
        if (!program.choose(item))
            return false;
        said = program.closeMessageBox().text;
        ++boxes;
        return said.contains(QLatin1String(expected));
    };

    for (int round = 0; round < rounds; ++round) {
        program.key({ "Left", "Up", "Right", "Down", "Next", "Left", "Prior", "a" });
        for (const QPoint tap : { QPoint(120, 10), QPoint(10, 129), QPoint(120, 129) })
            program.tapBoard(tap);
        QVERIFY2(command(Program::Save, "Game Saved!"), qPrintable(said));
        QVERIFY2(command(Program::Load, "Game Loaded!"), qPrintable(said));
        QVERIFY2(command(Program::About, "About Morvane"), qPrintable(said));
        QVERIFY(program.choose(Program::ResetGame));
        QVERIFY(program.choose(Program::TouchSounds));
        QVERIFY(program.chooseTiles(round % 2));
        program.midSoftKey();
        if (round % 4 == 0) {
            QVERIFY2(command(Program::Screenshot, "Saved!"), qPrintable(said));
            // A load of no file, and a save that cannot be written (a
            // directory stands where the file would go).
            QVERIFY(QFile::remove(program.directory() + "/save.dat"));
            QVERIFY2(command(Program::Load, "Load Error!"), qPrintable(said));
            QVERIFY(QDir().mkdir(program.directory() + "/save.dat"));
            QVERIFY2(command(Program::Save, "Save Error!"), qPrintable(said));
            QVERIFY(QDir().rmdir(program.directory() + "/save.dat"));
        }
        const QByteArray errors = program.errors();
        QVERIFY2(errors.isEmpty(), errors.constData());
    }

    // At the exit, LeakSanitizer reports whatever was lost on the way.
    if (!program.stop())
        return;
    qInfo("%d rounds, %d message boxes, %s", rounds, boxes,
        leakChecking ? "no leak reported" : "leak checking off under the emulator");
}

MORVANE_E2E_MAIN(TestLeaks)
#include "tst_leaks.moc"
