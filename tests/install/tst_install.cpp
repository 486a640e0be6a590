// SPDX-License-Identifier: MIT
// The game as cmake --install leaves it in a prefix: the files a desktop
// needs, valid by the desktop's own validators, and the executable's two
// options and its start without a display.
#include "childprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <pwd.h>
#include <unistd.h>

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs program with no display of any kind.
Run runWithoutDisplay(
    const QString& program, const QStringList& args, const QStringList& extraEnvironment = {})
{
    ChildOptions options;
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        options.environment.remove(QString::fromLatin1(name));
    for (const QString& pair : extraEnvironment)
        options.environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
    const ChildResult child = runChild(ProgramKind::Built, program, args, options);
    Run run;
    if (!child.finished)
        return run;
    run.exitCode = child.exitedNormally ? child.exitCode : -1;
    run.out = child.out;
    run.err = child.err;
    return run;
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The keys of a desktop entry's main group, as a desktop reads them: from
// the "[Desktop Entry]" line to the next group, comments and blank lines
// left out, the first of a repeated key kept.
QMap<QString, QString> desktopEntryKeys(const QString& path)
{
    QMap<QString, QString> keys;
    bool inGroup = false;
    for (const QString& line : readText(path).split('\n')) {
        if (line.startsWith('['))
            inGroup = line == "[Desktop Entry]";
        else if (inGroup && !line.startsWith('#') && line.contains('=')) {
            const QString key = line.section('=', 0, 0).trimmed();
            if (!keys.contains(key))
                keys.insert(key, line.section('=', 1).trimmed());
        }
    }
    return keys;
}

// The items of the AppStream component's relations (<requires>,
// <recommends>, <supports>), each as "relation item attributes: value",
// with the attributes sorted, e.g. "requires display_length compare=ge
// side=shortest: 240".
QStringList appStreamRelations(const QString& path)
{
    QStringList out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&f);
    QStringList open; // the elements from the root down to the current one
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement())
            open.removeLast();
        if (!xml.isStartElement())
            continue;
        open << xml.name().toString();
        const QString relation = open.value(open.size() - 2);
        if (open.size() != 3 || open[0] != "component"
            || !QStringList { "requires", "recommends", "supports" }.contains(relation))
            continue;
        QStringList attributes;
        for (const QXmlStreamAttribute& a : xml.attributes())
            attributes << a.name().toString() + '=' + a.value().toString();
        attributes.sort();
        QString item = relation + ' ' + open.last();
        if (!attributes.isEmpty())
            item += ' ' + attributes.join(' ');
        out << item + ": " + xml.readElementText().trimmed();
        open.removeLast(); // readElementText consumed its end
    }
    return xml.hasError() ? QStringList { "XML error: " + xml.errorString() } : out;
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

    QString prefix;
    QString exe() const { return prefix + "/bin/morvane"; }

private slots:
    void initTestCase()
    {
        prefix = readText(PREFIX_FILE).trimmed();
        QVERIFY2(QFileInfo(prefix).isDir(), qPrintable("no prefix: " + prefix));
    }

    void files_data();
    void files();
    void icons_data();
    void icons();
    void desktopEntry();
    void formFactors_data();
    void formFactors();
    void appStream();
    void displayAndControls();
    void manPage();
    void options_data();
    void options();
    void helpWithoutHome();
    void noDisplay_data();
    void noDisplay();
};

void TestInstall::files_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("contains");
    QTest::newRow("executable") << "bin/morvane"
                                << "";
    QTest::newRow("desktop entry") << "share/applications/morvane.desktop"
                                   << "[Desktop Entry]";
    QTest::newRow("AppStream") << "share/metainfo/morvane.metainfo.xml"
                               << "<id>morvane</id>";
    QTest::newRow("man page, section 6") << "share/man/man6/morvane.6"
                                         << ".TH MORVANE 6";
    QTest::newRow("README") << "share/doc/morvane/README.md"
                            << "# Morvane";
    QTest::newRow("licence") << "share/doc/morvane/LICENSE"
                             << "Copyright (c) 2026 The Morvane developers";
    QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/morvane.svg"
                                   << "<svg";
}

void TestInstall::files()
{
    QFETCH(QString, path);
    QFETCH(QString, contains);
    const QFileInfo file(prefix + "/" + path);
    QVERIFY2(file.isFile(), qPrintable(file.filePath()));
    if (contains.isEmpty())
        QVERIFY(file.isExecutable());
    else
        QVERIFY(readText(file.filePath()).contains(contains));
}

void TestInstall::icons_data()
{
    QTest::addColumn<int>("size");
    for (int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
        QTest::addRow("%dx%d", size, size) << size;
}

void TestInstall::icons()
{
    QFETCH(int, size);
    const QString path
        = QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/morvane.png").arg(prefix).arg(size);
    QImage image;
    QVERIFY2(image.load(path, "PNG"), qPrintable(path));
    QCOMPARE(image.size(), QSize(size, size));
}

void TestInstall::desktopEntry()
{
    const QString path = prefix + "/share/applications/morvane.desktop";
    const ChildResult p = runChild(ProgramKind::System, "desktop-file-validate", { path });
    const QByteArray report = p.error.toLocal8Bit() + p.out + p.err;
    QVERIFY2(p.succeeded() && report.isEmpty(), report.constData());

    // The menu starts the game by the path it is installed at.
    const QMap<QString, QString> keys = desktopEntryKeys(path);
    QCOMPARE(keys.value("Exec"), exe());
    QCOMPARE(keys.value("Icon"), "morvane");
    QCOMPARE(keys.value("Name"), "Morvane");
    // The phone's settings offer a feedback profile for the game, which it
    // follows under this entry's name.
    QCOMPARE(keys.value("X-Phosh-UsesFeedback"), "true");
}

// The form factors that the phones' shells read: listed in their app grids
// by default, on phones and tablets as well as desktops.
void TestInstall::formFactors_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("Phosh") << "X-Purism-FormFactor" << QStringList { "Workstation", "Mobile" };
    QTest::newRow("KDE") << "X-KDE-FormFactor" << QStringList { "desktop", "tablet", "handset" };
}

void TestInstall::formFactors()
{
    QFETCH(QString, key);
    QFETCH(QStringList, values);
    const QMap<QString, QString> keys
        = desktopEntryKeys(prefix + "/share/applications/morvane.desktop");
    QVERIFY2(keys.contains(key), qPrintable(keys.keys().join(' ')));
    // A list, each value ended by a semicolon.
    const QString value = keys.value(key);
    QVERIFY2(value.endsWith(';'), qPrintable(value));
    QCOMPARE(value.split(';', Qt::SkipEmptyParts), values);
}

void TestInstall::appStream()
{
    const QString path = prefix + "/share/metainfo/morvane.metainfo.xml";
    // The id is the plain name: the project has no domain to build a
    // reverse-DNS one from, which appstreamcli would otherwise warn about.
    const ChildResult p = runChild(ProgramKind::System, "appstreamcli",
        { "validate", "--no-net", "--override=cid-desktopapp-is-not-rdns=info", path });
    const QByteArray report = p.error.toLocal8Bit() + p.out + p.err;
    QVERIFY2(p.succeeded(), report.constData());
    QVERIFY2(!report.contains("E:") && !report.contains("W:"), report.constData());

    const QString xml = readText(path);
    QVERIFY(xml.contains("<release version=\"1.0\""));
    QVERIFY(xml.contains("<project_license>MIT</project_license>"));
    QVERIFY(xml.contains("<launchable type=\"desktop-id\">morvane.desktop</launchable>"));
    QVERIFY(xml.contains("<content_rating type=\"oars-1.1\""));
    // A file:// link is no web address: the default link stays out.
    QVERIFY(!xml.contains("<url"));
}

// What a software centre learns of the displays and input the game suits:
// none smaller than the phone's screen of 240 x 320 logical pixels, and
// played by touch, keys or a mouse, each of them enough.
void TestInstall::displayAndControls()
{
    const QStringList expected {
        "requires display_length compare=ge side=shortest: 240",
        "requires display_length compare=ge side=longest: 320",
        "supports control: touch",
        "supports control: keyboard",
        "supports control: pointing",
    };
    // As text, so that a failure shows both whole.
    QCOMPARE(appStreamRelations(prefix + "/share/metainfo/morvane.metainfo.xml").join('\n'),
        expected.join('\n'));
}

void TestInstall::manPage()
{
    const QString man = readText(prefix + "/share/man/man6/morvane.6");
    // The project link, the executable's place and both options.
    QVERIFY(man.contains(
        ".UR file://" + QString(prefix + "/share/doc/morvane/README.md").replace("-", "\\-")));
    QVERIFY(man.contains(exe().replace("-", "\\-")));
    QVERIFY(man.contains("\\-\\-help"));
    QVERIFY(man.contains("\\-\\-version"));
    QVERIFY(man.contains("$XDG_DATA_HOME/morvane"));
    // The windowing systems, and the package that Wayland needs.
    QVERIFY(man.contains("(X11)"));
    QVERIFY(man.contains("natively, on Wayland"));
    QVERIFY(man.contains(".BR qt6\\-wayland"));
}

void TestInstall::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("pattern"); // the whole of stdout
    const QString usage
        = "^Usage: morvane \\[--help \\| --version\\]\\n.*Page Up.*"
          "It runs on X11 and on Wayland \\(with Qt's Wayland plugin, qt6-wayland\\)"
          ".*The saved game \\(save\\.dat\\) and screenshots go to %1\\n"
          "\\(the per-user data directory of the installed game\\)\\.\\n$";
    QTest::newRow("--help") << QStringList { "--help" } << usage;
    QTest::newRow("--help after others") << QStringList { "-x", "foo", "--help" } << usage;
    QTest::newRow("--version") << QStringList { "--version" } << "^morvane 1\\.0\\n$";
    QTest::newRow("the first of the two")
        << QStringList { "--version", "--help" } << "^morvane 1\\.0\\n$";
}

void TestInstall::options()
{
    QFETCH(QStringList, args);
    QFETCH(QString, pattern);
    QTemporaryDir dataHome;
    QVERIFY(dataHome.isValid());
    const QString dataDir = dataHome.path() + "/morvane";
    const Run run = runWithoutDisplay(exe(), args, { "XDG_DATA_HOME=" + dataHome.path() });
    // Exit 0 with no display at all: no window was tried.
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    if (pattern.contains("%1"))
        pattern = pattern.arg(QRegularExpression::escape(dataDir));
    const QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption);
    QVERIFY2(re.match(QString::fromLocal8Bit(run.out)).hasMatch(), run.out.constData());
    QVERIFY2(!QFileInfo::exists(dataDir), "printing the usage makes no directory");
}

void TestInstall::helpWithoutHome()
{
    // Without HOME the files go under the account's own home, and --help
    // names that directory, not one under the root directory.
    const passwd* account = getpwuid(getuid());
    QVERIFY(account && account->pw_dir);
    const QString expected = QString::fromLocal8Bit(account->pw_dir) + "/.local/share/morvane";
    const Run run = runWithoutDisplay(exe(), { "--help" }, { "HOME=", "XDG_DATA_HOME=" });
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QVERIFY2(run.out.contains("go to " + expected.toLocal8Bit() + "\n"), run.out.constData());
}

void TestInstall::noDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("environment");
    QTest::newRow("installed") << "installed" << QStringList() << QStringList();
    QTest::newRow("build tree") << BUILD_TREE_BINARY << QStringList() << QStringList();
    QTest::newRow("an unknown argument is ignored")
        << "installed" << QStringList { "--foo" } << QStringList();
    // A Wayland display named, but no compositor there: still no display.
    QTest::newRow("a Wayland display with no socket")
        << "installed" << QStringList()
        << QStringList { "WAYLAND_DISPLAY=wayland-none", "XDG_RUNTIME_DIR=/nonexistent" };
    QTest::newRow("build tree, a Wayland display with no socket")
        << BUILD_TREE_BINARY << QStringList()
        << QStringList { "WAYLAND_DISPLAY=wayland-none", "XDG_RUNTIME_DIR=/nonexistent" };
}

// One line, saying why and what to do: a display for X11 or Wayland to
// name. Only the build tree's game, which has a source tree beside it, points
// to 'make run'; an installed one has none.
void TestInstall::noDisplay()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QStringList, environment);
    const bool installed = program == "installed";
    const Run run = runWithoutDisplay(installed ? exe() : program, args, environment);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    // None of Qt's own.
    QVERIFY2(run.err.endsWith('\n') && run.err.count('\n') == 1, run.err.constData());
    QVERIFY2(
        run.err.startsWith("morvane: no display to open the game window on;"), run.err.constData());
    QVERIFY2(run.err.contains("DISPLAY or WAYLAND_DISPLAY"), run.err.constData());
    QVERIFY2(run.err.contains("make run") != installed, run.err.constData());
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
