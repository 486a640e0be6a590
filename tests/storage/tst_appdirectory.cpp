// SPDX-License-Identifier: MIT
// Where the program's files go: appDirectory for the ways a program can be
// started, and for the installed one in the environments a user may have,
// seen from a probe started as a shell would start it.
#include "childprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace {

// Starts the probe as a shell would, with argv[0] exactly as given, the
// working directory cwd and the environment, and returns what it printed.
QString probeAppDirectory(const QByteArray& argv0, const QByteArray& cwd,
    const QString& program = QStringLiteral(APPDIR_PROBE),
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    ChildOptions options;
    options.argv0 = argv0;
    options.workingDirectory = QFile::decodeName(cwd);
    options.environment = environment;
    const ChildResult probe = runChild(ProgramKind::Built, program, {}, options);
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
    void installedInTheUsersDataDirectory_data();
    void installedInTheUsersDataDirectory();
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

void TestAppDirectory::installedInTheUsersDataDirectory_data()
{
    QTest::addColumn<bool>("home"); // HOME set to a directory of the test's
    QTest::addColumn<bool>("dataHome"); // XDG_DATA_HOME set to another one
    QTest::addColumn<QString>("expected"); // under the one named first

    // HOME is not the account's own home here: the files follow HOME, not
    // the password database.
    QTest::newRow("HOME, no XDG_DATA_HOME") << true << false << "HOME/.local/share/morvane";
    QTest::newRow("XDG_DATA_HOME and HOME") << true << true << "XDG_DATA_HOME/morvane";
    QTest::newRow("XDG_DATA_HOME, no HOME") << false << true << "XDG_DATA_HOME/morvane";
}

void TestAppDirectory::installedInTheUsersDataDirectory()
{
    QFETCH(bool, home);
    QFETCH(bool, dataHome);
    QFETCH(QString, expected);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = QDir(tmp.path()).canonicalPath();
    QVERIFY(QDir(root).mkpath("home") && QDir(root).mkpath("data") && QDir(root).mkpath("work"));
    const passwd* account = getpwuid(getuid());
    QVERIFY(!account || QDir(QFile::decodeName(account->pw_dir)).canonicalPath() != root + "/home");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("HOME");
    environment.remove("XDG_DATA_HOME");
    if (home)
        environment.insert("HOME", root + "/home");
    if (dataHome)
        environment.insert("XDG_DATA_HOME", root + "/data");
    const QString want = QString(expected)
                             .replace("XDG_DATA_HOME", root + "/data")
                             .replace("HOME", root + "/home");

    const QByteArray probe = APPDIR_INSTALLED_PROBE;
    QCOMPARE(probeAppDirectory(
                 probe, QFile::encodeName(root + "/work"), QFile::decodeName(probe), environment),
        want);
    // Made there on first use, as the installed game makes it.
    QVERIFY(QFileInfo(want).isDir());
}

QTEST_GUILESS_MAIN(TestAppDirectory)
#include "tst_appdirectory.moc"
