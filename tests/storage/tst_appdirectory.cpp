// SPDX-License-Identifier: MIT
// Where the program's files go: appDirectory for the ways a program can be
// started, seen from a probe started as a shell would start it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts the probe as a shell would, with argv[0] exactly as given and the
// working directory cwd, and returns what it printed.
QString probeAppDirectory(const QByteArray& argv0, const QByteArray& cwd)
{
    int out[2];
    if (pipe(out) != 0)
        return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        if (chdir(cwd.constData()) != 0)
            _exit(126);
        char* const args[] = { const_cast<char*>(argv0.constData()), nullptr };
        execv(APPDIR_PROBE, args);
        _exit(127);
    }
    close(out[1]);
    QByteArray printed;
    char buf[512];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        printed.append(buf, n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QString("probe failed with status %1").arg(status);
    return QString::fromLocal8Bit(printed);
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
