// SPDX-License-Identifier: MIT
// The real program against what its surroundings may do to it: a screen
// scale it cannot be shown at.
#include "harness.h"

#include <QTest>

using e2e::Program;

class TestReliability : public QObject
{
    Q_OBJECT

    Program program;

private slots:
    void cleanup() { program.kill(); }

    void unusableScreenScale_data();
    void unusableScreenScale();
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

MORVANE_E2E_MAIN(TestReliability)
#include "tst_reliability.moc"
