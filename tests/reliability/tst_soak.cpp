// SPDX-License-Identifier: MIT
// GUI soak: thousands of random inputs on the real program (keys, taps
// anywhere on the window, soft keys, menu commands with their message
// boxes). It must keep answering throughout, and its memory must settle:
// once warmed up, the resident size stays within a fixed allowance.
#include "harness.h"

#include <QRegularExpression>
#include <QTest>

#include <random>

using e2e::Program;

class TestSoak : public QObject
{
    Q_OBJECT

    Program program;

private slots:
    void cleanup() { program.stop(); }
    void randomInputs();
};

void TestSoak::randomInputs()
{
    const int inputs = 3000;
    // Resident memory may grow by this much after the warm-up (the first
    // quarter of the inputs, which fills the toolkit's caches). Measured
    // over the remaining 2250 inputs: the sanitized build grows by about
    // 4 MB (the sanitizer's records of allocation stacks), an optimised
    // build without sanitizers by 0.2 MB. A leak of one board-sized picture
    // per input would pass it within fifty inputs.
    const qint64 allowanceKb = 12 * 1024;

    // A small quarantine, so that the sanitizer's own holding of freed
    // memory does not pass for growth.
    QVERIFY(program.start({ Program::sanitizerOptions("quarantine_size_mb=4") }));
    std::mt19937 random(20261220);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QStringList keys { "Left", "Right", "Up", "Down", "Left", "Right", "Up", "Down", "Prior",
        "Next", "a", "space", "Return", "Escape", "F1", "KP_5", "Home" };
    const QRegularExpression title("^ Morvane \\| Score: \\d+ $");

    qint64 warmKb = -1;
    qint64 peakKb = 0;
    int sent = 0;
    int commands = 0;
    int lastReport = 0;
    while (sent < inputs) {
        const int roll = pick(100);
        if (roll < 55) {
            // A burst of keys.
            QStringList burst;
            for (int i = 0, n = 1 + pick(20); i < n; ++i)
                burst << keys[pick(int(keys.size()))];
            program.key(burst);
            sent += int(burst.size());
        } else if (roll < 85) {
            // Taps anywhere in the board, edges and corners included.
            QList<QPoint> taps;
            for (int i = 0, n = 1 + pick(10); i < n; ++i)
                taps << QPoint(pick(240), pick(258));
            program.tapBoard(taps);
            sent += int(taps.size());
        } else if (roll < 88) {
            program.midSoftKey();
            sent += 1;
        } else {
            static const Program::MenuItem items[] = { Program::Save, Program::Load,
                Program::ResetGame, Program::TouchSounds, Program::Tiles, Program::About };
            const Program::MenuItem item = items[pick(6)];
            bool box = item == Program::Save || item == Program::Load || item == Program::About;
            if (item == Program::Tiles)
                QVERIFY(program.chooseTiles(pick(2)));
            else if (pick(2) == 0)
                QVERIFY(program.choose(item));
            else
                QVERIFY(program.chooseByKeyboard(item));
            if (item == Program::Load && program.files("save.dat").isEmpty())
                box = true; // the load error
            if (box)
                QVERIFY2(program.closeMessageBox().shown, "no message box came");
            sent += 1;
            ++commands;
        }

        // Still answering, with a title that makes sense.
        QVERIFY2(program.running(), "the program ended");
        const QString t = program.title();
        QVERIFY2(title.match(t).hasMatch(), qPrintable(t));

        const qint64 kb = program.residentKb();
        if (warmKb < 0 && sent >= inputs / 4)
            warmKb = kb;
        if (sent / 500 != lastReport) {
            lastReport = sent / 500;
            qInfo("after %d inputs: %lld kB", sent, kb);
        }
        peakKb = qMax(peakKb, kb);
    }
    const qint64 endKb = program.residentKb();
    qInfo("%d inputs (%d menu commands); resident %lld kB after the warm-up, %lld kB at the "
          "end, %lld kB at most",
        sent, commands, warmKb, endKb, peakKb);
    QVERIFY2(endKb - warmKb <= allowanceKb, qPrintable(QString::number(endKb - warmKb)));

    // And it still exits cleanly.
    program.stop();
}

MORVANE_E2E_MAIN(TestSoak)
#include "tst_soak.moc"
