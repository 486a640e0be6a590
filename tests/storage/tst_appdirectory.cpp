// SPDX-License-Identifier: MIT
// Where the program's files go: appDirectory for the ways a program can be
// started, seen from a probe started as a shell would start it.
#include "childprocess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Starts the probe as a shell would, with argv[0] exactly as given and the
// working directory cwd, and returns what it printed.
QString probeAppDirectory(const QByteArray& argv0, const QByteArray& cwd)
{
    ChildOptions options;
    options.argv0 = argv0;
    options.workingDirectory = QFile::decodeName(cwd);
    const ChildResult probe = runChild(ProgramKind::Built, APPDIR_PROBE, {}, options);
    if (!probe.succeeded())
        return QString("probe failed: %1 %2").arg(probe.error).arg(probe.exitCode);
    return QString::fromLocal8Bit(probe.out);
}

} // namespace

class TestAppDirectory : public QObject
{
    Q_OBJECT

private slots:
    void appDirectoryOfStart_data();
    void appDirectoryOfStart();
};

void TestAppDirectory::appDirectoryOfStart_data()
{
    QTest::addColumn<QByteArray>("argv0");
    QTest::addColumn<QString>("expected"); // relative to the working directory, or absolute
    QTest::newRow("absolute") << QByteArray("/opt/games/prog") << QString("/opt/games");
    QTest::newRow("at the root") << QByteArray("/prog") << QString("/");
    QTest::newRow("relative") << QByteArray("bin/prog") << QString("bin");
    QTest::newRow("dot") << QByteArray("./prog") << QString(".");
    QTest::newRow("parent") << QByteArray("../games/prog") << QString("../games");
    QTest::newRow("bare name from PATH") << QByteArray("prog") << QString(".");
    // Not a path to build on (it would put the files at the root): taken as
    // the current directory.
    QTest::newRow("empty argv[0]") << QByteArray("") << QString(".");
}

void TestAppDirectory::appDirectoryOfStart()
{
    QFETCH(QByteArray, argv0);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(QDir(tmp.path()).mkdir("work"));
    const QString cwd = QDir(tmp.path() + "/work").canonicalPath();
    const QString want
        = QDir::isAbsolutePath(expected) ? expected : QDir::cleanPath(cwd + "/" + expected);
    QCOMPARE(probeAppDirectory(argv0, QFile::encodeName(cwd)), want);
}

QTEST_GUILESS_MAIN(TestAppDirectory)
#include "tst_appdirectory.moc"
