// The program under LeakSanitizer: every command used many times, each
// message box made and closed each time, then a normal exit, at which the
// sanitizer reports whatever was allocated and lost on the way.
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

private slots:
    void everyCommandManyTimes();
};

void TestLeaks::everyCommandManyTimes()
{
    Program program;
    // Leak detection on, with no suppression at all: the program needs none.
    QVERIFY(program.start({ "ASAN_OPTIONS=detect_leaks=1", "LSAN_OPTIONS=" }));

    int boxes = 0;
    const auto command = [&](Program::MenuItem item, const char* expected) {
        QVERIFY(program.choose(item));
        const Program::Box box = program.closeMessageBox();
        QVERIFY2(box.text.contains(QLatin1String(expected)), qPrintable(box.text));
        ++boxes;
    };

    for (int round = 0; round < rounds; ++round) {
        program.key({ "Left", "Up", "Right", "Down", "Next", "Left", "Prior", "a" });
        for (const QPoint tap : { QPoint(120, 10), QPoint(10, 129), QPoint(120, 129) })
            program.tapBoard(tap);
        command(Program::Save, "Game Saved!");
        command(Program::Load, "Game Loaded!");
        command(Program::About, "About Morvane");
        QVERIFY(program.choose(Program::ResetGame));
        QVERIFY(program.choose(Program::TouchSounds));
        QVERIFY(program.chooseTiles(round % 2));
        program.midSoftKey();
        if (round % 4 == 0) {
            command(Program::Screenshot, "Saved!");
            // A load of no file, and a save that cannot be written (a
            // directory stands where the file would go).
            QVERIFY(QFile::remove(program.directory() + "/save.dat"));
            command(Program::Load, "Load Error!");
            QVERIFY(QDir().mkdir(program.directory() + "/save.dat"));
            command(Program::Save, "Save Error!");
            QVERIFY(QDir().rmdir(program.directory() + "/save.dat"));
        }
        QVERIFY(!e2e::sanitizerReport(program.errors()));
    }

    // Every box was deleted, not only hidden: the program has no window
    // left but its main window.
    const auto tree = program.tree();
    QVERIFY(tree.has_value());
    QCOMPARE(tree->children.size(), 1);

    QVERIFY(program.choose(Program::Exit));
    int code = -1;
    QVERIFY(program.waitForExit(60000, &code));
    const QByteArray errors = program.errors();
    QVERIFY2(!e2e::sanitizerReport(errors), errors.constData());
    QCOMPARE(code, 0);
    qInfo("%d rounds, %d message boxes, no leak reported", rounds, boxes);
}

MORVANE_E2E_MAIN(TestLeaks)
#include "tst_leaks.moc"
