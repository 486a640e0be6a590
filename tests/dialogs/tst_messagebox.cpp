// SPDX-License-Identifier: MIT
// The reporting helpers: the box that createMessageBox hands out, the system
// icons by name, and appDirectory for the ways a program can be started.
#include "childprocess.h"
#include "messagebox.h"
#include "resiconreader.h"
#include "zmessagebox.h"

#include <QDir>
#include <QPushButton>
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

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void createdBox_data();
    void createdBox();
    void icons_data();
    void icons();
    void unknownIcon();
    void appDirectoryOfStart_data();
    void appDirectoryOfStart();
};

void TestMessageBox::createdBox_data()
{
    QTest::addColumn<QString>("caption");
    QTest::newRow("OK") << QString("OK");
    QTest::newRow("Close") << QString("Close");
}

void TestMessageBox::createdBox()
{
    QFETCH(QString, caption);
    QWidget parent;
    ZMessageBox* box = createMessageBox(&parent, caption);
    QVERIFY(box);
    QCOMPARE(box->parentWidget(), &parent);
    const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.first()->text(), caption);
    QVERIFY(box->text().isEmpty());
    QVERIFY(box->iconPixmap().isNull());
    QVERIFY(!box->isVisible());
    QVERIFY(box->isModal());
    // A new box each time: callers delete theirs after showing it.
    ZMessageBox* other = createMessageBox(&parent, caption);
    QVERIFY(other != box);
    delete other;
    delete box;
    QVERIFY(parent.findChildren<ZMessageBox*>().isEmpty());
}

void TestMessageBox::icons_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("complete") << QByteArray("Dialog_Complete");
    QTest::newRow("error") << QByteArray("Dialog_Error");
    QTest::newRow("exclamation") << QByteArray("Dialog_Exclamatory_Mark");
}

void TestMessageBox::icons()
{
    QFETCH(QByteArray, name);
    const QPixmap icon = resourceIcon(name.constData());
    QVERIFY(!icon.isNull());
    RES_ICON_Reader reader;
    QCOMPARE(icon.toImage(), reader.getIcon(name.constData(), true).toImage());
}

void TestMessageBox::unknownIcon()
{
    QVERIFY(resourceIcon("Dialog_Nothing").isNull());
}

void TestMessageBox::appDirectoryOfStart_data()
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

void TestMessageBox::appDirectoryOfStart()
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

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
