// SPDX-License-Identifier: MIT
// Where the program's files go: appDirectory for the ways a program can be
// started, and the installed game's data directory for the environments it
// can be started in, seen from a probe started as a shell would start it.
#include "childprocess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace {

// What the probe printed.
QString probe(const QStringList& args, const ChildOptions& options)
{
    const ChildResult probe = runChild(ProgramKind::Built, APPDIR_PROBE, args, options);
    if (!probe.succeeded())
        return QString("probe failed: %1 %2").arg(probe.error).arg(probe.exitCode);
    return QString::fromLocal8Bit(probe.out);
}

// Starts the probe as a shell would, with argv[0] exactly as given and the
// working directory cwd, and returns what it printed.
QString probeAppDirectory(const QByteArray& argv0, const QByteArray& cwd)
{
    ChildOptions options;
    options.argv0 = argv0;
    options.workingDirectory = QFile::decodeName(cwd);
    return probe({}, options);
}

// The installed game's data directory as the probe works it out in the
// environment given, NAME=VALUE or a bare NAME to unset it.
QString probeDataDirectory(const QStringList& environment, const QString& cwd)
{
    ChildOptions options;
    options.workingDirectory = cwd;
    for (const QString& pair : environment) {
        const int eq = pair.indexOf('=');
        if (eq < 0)
            options.environment.remove(pair);
        else
            options.environment.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return probe({ "--data" }, options);
}

} // namespace

class TestAppDirectory : public QObject
{
    Q_OBJECT

private slots:
    void appDirectoryOfStart_data();
    void appDirectoryOfStart();
    void dataDirectoryOfEnvironment_data();
    void dataDirectoryOfEnvironment();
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

void TestAppDirectory::dataDirectoryOfEnvironment_data()
{
    QTest::addColumn<QStringList>("environment");
    // Where the files go; ACCOUNT stands for the account's own home.
    QTest::addColumn<QString>("expected");
    const QString data = "/d/morvane";
    const QString home = "/h/.local/share/morvane";
    const QString account = "ACCOUNT/.local/share/morvane";

    // An absolute XDG_DATA_HOME is used as it stands, trailing slash or not.
    QTest::newRow("both absolute") << QStringList { "HOME=/h", "XDG_DATA_HOME=/d" } << data;
    QTest::newRow("XDG_DATA_HOME with a trailing slash")
        << QStringList { "HOME=/h", "XDG_DATA_HOME=/d/" } << data;
    QTest::newRow("HOME unset, XDG_DATA_HOME absolute")
        << QStringList { "HOME", "XDG_DATA_HOME=/d" } << data;
    // A relative value would keep the files wherever the game was started
    // from; it is set aside, as an empty one is.
    QTest::newRow("XDG_DATA_HOME relative")
        << QStringList { "HOME=/h", "XDG_DATA_HOME=rel/dir" } << home;
    QTest::newRow("XDG_DATA_HOME a dot") << QStringList { "HOME=/h", "XDG_DATA_HOME=." } << home;
    QTest::newRow("XDG_DATA_HOME from the parent")
        << QStringList { "HOME=/h", "XDG_DATA_HOME=../d" } << home;
    QTest::newRow("XDG_DATA_HOME empty") << QStringList { "HOME=/h", "XDG_DATA_HOME=" } << home;
    QTest::newRow("HOME relative, XDG_DATA_HOME unset")
        << QStringList { "HOME=rel", "XDG_DATA_HOME" } << account;
    QTest::newRow("HOME relative, XDG_DATA_HOME relative")
        << QStringList { "HOME=rel", "XDG_DATA_HOME=rel" } << account;
    QTest::newRow("HOME empty, XDG_DATA_HOME empty")
        << QStringList { "HOME=", "XDG_DATA_HOME=" } << account;
    QTest::newRow("HOME unset, XDG_DATA_HOME relative")
        << QStringList { "HOME", "XDG_DATA_HOME=rel" } << account;
}

void TestAppDirectory::dataDirectoryOfEnvironment()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, expected);
    const passwd* account = getpwuid(getuid());
    QVERIFY(account && account->pw_dir && account->pw_dir[0] == '/');
    const QString want
        = QDir::cleanPath(QString(expected).replace("ACCOUNT", QFile::decodeName(account->pw_dir)));
    // Started from a directory of its own, where a relative value would lead.
    QTemporaryDir cwd;
    QVERIFY(cwd.isValid());
    QCOMPARE(probeDataDirectory(environment, cwd.path()), want);
}

QTEST_GUILESS_MAIN(TestAppDirectory)
#include "tst_appdirectory.moc"
