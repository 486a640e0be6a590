// SPDX-License-Identifier: MIT
// Screenshots: half a second after the command, the board view's parent (the
// whole phone screen) as a PNG named by the time, and one box that says
// where it went.
#include "atomicsave.h"
#include "boxcloser.h"
#include "fifoguard.h"
#include "fileentry.h"
#include "phonescreen.h"
#include "restrictions.h"
#include "widget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <ctime>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace testing;

namespace {

const QString savedText
    = QStringLiteral("<h3>Saved!</h3><br>Screenshot Saved!<br>Path:<br><font size=\"2\">%1</font>");
const QString errorText = QStringLiteral(
    "<h3>Error!</h3><br>Error: Cannot Save Screenshot!<br>Path:<br><font size=\"2\">%1</font>");

// The path as the player is shown it: a space on each side of every slash,
// and escaped for the rich-text box.
QString shown(const QString& path)
{
    return path.split(QLatin1Char('/')).join(QStringLiteral(" / ")).toHtmlEscaped();
}

// What the player reads in a rich-text box.
QString plainText(const QString& richText)
{
    QTextDocument document;
    document.setHtml(richText);
    return document.toPlainText();
}

qint64 now()
{
    return qint64(std::time(nullptr));
}

} // namespace

class TestScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shotAfterDelay_data();
    void shotAfterDelay();
    void unwritableDirectory();
    void nameTaken_data();
    void nameTaken();
    void twoShotsInOneSecond();
    void failedSync();
    void fileSizeLimitInChild();

private:
    void paintScreen(const QColor& colour);

    std::unique_ptr<QTemporaryDir> tempDir;
    std::unique_ptr<PhoneScreen> screen;
    Widget* view = nullptr;
};

void TestScreenshot::init()
{
    tempDir = std::make_unique<QTemporaryDir>();
    QVERIFY(tempDir->isValid());

    // The screen's own colour shows above the board.
    screen = std::make_unique<PhoneScreen>();
    screen->setAutoFillBackground(true);
    paintScreen(QColor(0x10, 0x20, 0x30));
    view = screen->view;
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
}

void TestScreenshot::cleanup()
{
    screen.reset();
    view = nullptr;
    tempDir.reset();
}

void TestScreenshot::paintScreen(const QColor& colour)
{
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, colour);
    screen->setPalette(palette);
}

void TestScreenshot::shotAfterDelay_data()
{
    QTest::addColumn<QString>("dirName");

    QTest::newRow("plain directory") << QStringLiteral("shots");
    // The directory is taken as it stands, placeholders and all.
    QTest::newRow("percent signs in the name") << QStringLiteral("shots %1 %2");
    // Shown as it stands too, never read as markup.
    QTest::newRow("markup signs in the name") << QStringLiteral("a<b & \"c\"");
    QTest::newRow("a font tag as the name") << QStringLiteral("<font color=red size=6>x");
}

void TestScreenshot::shotAfterDelay()
{
    QFETCH(QString, dirName);

    const QString dir = tempDir->path() + QLatin1Char('/') + dirName;
    QVERIFY(QDir().mkdir(dir));
    setAppDirectory(dir);
    const QColor later(0xc0, 0x40, 0x80);

    const qint64 before = now();
    QStringList atCommand;
    bool boxAtCommand = true;
    const BoxReport seen = closingBoxes(
        [&] {
            view->screenShotTimer();
            atCommand = entries(dir);
            boxAtCommand = QApplication::activeModalWidget() != nullptr;
            paintScreen(later);
            screen->resize(240, 300);
        },
        1);
    const qint64 after = now();
    // Nothing at the command itself: the picture is of the screen as it is
    // when the timer fires, its size then included.
    QCOMPARE(atCommand, QStringList());
    QVERIFY(!boxAtCommand);
    QCOMPARE(seen.boxes, 1);

    // One PNG, named by the time in plain decimal seconds.
    const QStringList shots = entries(dir);
    QCOMPARE(shots.size(), 1);
    QVERIFY2(shots[0].endsWith(QStringLiteral(".png")), qPrintable(shots[0]));
    bool isNumber = false;
    const qint64 stamp = shots[0].chopped(4).toLongLong(&isNumber);
    QVERIFY(isNumber);
    QCOMPARE(shots[0], QString::number(stamp) + QStringLiteral(".png"));
    QVERIFY(stamp >= before && stamp <= after);

    const QString path = dir + QLatin1Char('/') + shots[0];
    QCOMPARE(seen.text, savedText.arg(shown(path)));
    QVERIFY(seen.text.contains(QStringLiteral("<font size=\"2\"> / ")));
    QVERIFY2(plainText(seen.text).endsWith(QStringLiteral(" / %1 / %2").arg(dirName, shots[0])),
        qPrintable(plainText(seen.text)));
    QCOMPARE(seen.icon, completeIcon());
    QCOMPARE(seen.buttons, 1);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    file.close();
    const QImage image(path, "PNG");
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(240, 300));
    QCOMPARE(image.pixelColor(2, 2), later);
    // The board view is in the picture, its background at its top left.
    QCOMPARE(image.pixelColor(1, 21), QColor(0xbb, 0xad, 0xa0));
}

void TestScreenshot::unwritableDirectory()
{
    // A directory that does not exist stops root as well as anyone.
    const QString dir = tempDir->path() + QStringLiteral("/missing");
    setAppDirectory(dir);

    const qint64 before = now();
    const BoxReport seen = closingBoxes([this] { view->screenShotTimer(); }, 1);
    const qint64 after = now();
    QCOMPARE(seen.boxes, 1);
    QCOMPARE(seen.icon, errorIcon());

    // The text names the path that was tried.
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral(" / (\\d+)\\.png</font>$")).match(seen.text);
    QVERIFY2(match.hasMatch(), qPrintable(seen.text));
    const qint64 stamp = match.captured(1).toLongLong();
    QVERIFY(stamp >= before && stamp <= after);
    QCOMPARE(seen.text, errorText.arg(shown(dir + QStringLiteral("/%1.png").arg(stamp))));
    QVERIFY(!QFileInfo::exists(dir));
}

void TestScreenshot::nameTaken_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<bool>("nextTaken");

    // Whatever stands under the time's name stays as it is, a link is never
    // written through, and the shot takes the next free name.
    QTest::newRow("regular file") << FileKind::Regular << false;
    QTest::newRow("regular files under the time's name and the next") << FileKind::Regular << true;
    QTest::newRow("link to a regular file") << FileKind::LinkToRegular << false;
    QTest::newRow("link to nothing") << FileKind::DanglingLink << false;
    QTest::newRow("FIFO") << FileKind::Fifo << false;
    QTest::newRow("directory") << FileKind::Directory << false;
}

void TestScreenshot::nameTaken()
{
    QFETCH(FileKind, kind);
    QFETCH(bool, nextTaken);

    const QString dir = tempDir->path() + QStringLiteral("/shots");
    const QString elsewhere = tempDir->path() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkdir(dir));
    QVERIFY(QDir().mkdir(elsewhere));
    setAppDirectory(dir);

    // The thing under every name the shot may take in the next seconds, and
    // a file under the next name too.
    const qint64 first = now();
    QStringList names;
    std::vector<std::unique_ptr<FifoGuard>> guards;
    for (qint64 t = first; t < first + 5; ++t) {
        const QString path = QStringLiteral("%1/%2.png").arg(dir).arg(t);
        const QString target = QStringLiteral("%1/%2.png").arg(elsewhere).arg(t);
        QString fifo;
        QVERIFY(makeFile(kind, path, target, "keep", &fifo));
        if (!fifo.isEmpty())
            guards.push_back(std::make_unique<FifoGuard>(fifo.toStdString()));
        names << path << target;
        if (nextTaken) {
            names << QStringLiteral("%1/%2-2.png").arg(dir).arg(t);
            QVERIFY(makeFile(FileKind::Regular, names.last(), QString(), "keep"));
        }
    }
    QStringList before;
    for (const QString& name : names)
        before << fileEntry(name);
    const int planted = entries(dir).size();

    const BoxReport seen = closingBoxes([this] { view->screenShotTimer(); }, 1);
    QCOMPARE(seen.boxes, 1);
    for (const auto& guard : guards)
        QVERIFY2(!guard->fired(), "the screenshot waited on a FIFO");
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral(" / (\\d+)-(\\d+)\\.png</font>$")).match(seen.text);
    QVERIFY2(match.hasMatch(), qPrintable(seen.text));
    const qint64 stamp = match.captured(1).toLongLong();
    QVERIFY(stamp >= first && stamp < first + 5);
    QCOMPARE(match.captured(2), QString::number(nextTaken ? 3 : 2));

    // Saved under the name the box shows, and nothing else touched.
    const QString path = QStringLiteral("%1/%2-%3.png").arg(dir).arg(stamp).arg(match.captured(2));
    QCOMPARE(seen.text, savedText.arg(shown(path)));
    QCOMPARE(seen.icon, completeIcon());
    QVERIFY(!QFileInfo(path).isSymLink());
    QVERIFY(!QImage(path, "PNG").isNull());
    QStringList after;
    for (const QString& name : names)
        after << fileEntry(name);
    QCOMPARE(after, before);
    QCOMPARE(entries(dir).size(), planted + 1);
}

void TestScreenshot::twoShotsInOneSecond()
{
    // Two shots straight after each other, until a pair falls within one
    // second: two files, each box showing its own.
    const QString dir = tempDir->path() + QStringLiteral("/shots");
    QVERIFY(QDir().mkdir(dir));
    setAppDirectory(dir);
    for (int attempt = 0; attempt < 5; ++attempt) {
        for (const QString& name : entries(dir))
            QVERIFY(QFile::remove(dir + QLatin1Char('/') + name));
        const qint64 start = now();
        const BoxReport firstShot = closingBoxes([this] { view->screenShot(); });
        const BoxReport secondShot = closingBoxes([this] { view->screenShot(); });
        if (now() != start)
            continue;
        const QString firstPath = QStringLiteral("%1/%2.png").arg(dir).arg(start);
        const QString secondPath = QStringLiteral("%1/%2-2.png").arg(dir).arg(start);
        QCOMPARE(firstShot.text, savedText.arg(shown(firstPath)));
        QCOMPARE(secondShot.text, savedText.arg(shown(secondPath)));
        QCOMPARE(entries(dir),
            (QStringList { QFileInfo(secondPath).fileName(), QFileInfo(firstPath).fileName() }));
        QVERIFY(!QImage(firstPath, "PNG").isNull());
        QVERIFY(!QImage(secondPath, "PNG").isNull());
        return;
    }
    QFAIL("no two shots within one second");
}

void TestScreenshot::failedSync()
{
    // The PNG written, then the disk reports that it could not keep it: an
    // error, and no file.
    const QString dir = tempDir->path() + QStringLiteral("/shots");
    QVERIFY(QDir().mkdir(dir));
    setAppDirectory(dir);
    syncFileData = failingSync;
    const BoxReport seen = closingBoxes([this] { view->screenShotTimer(); }, 1);
    syncFileData = ::fdatasync;
    QCOMPARE(seen.boxes, 1);
    QVERIFY2(
        seen.text.startsWith(errorText.section(QLatin1Char('%'), 0, 0)), qPrintable(seen.text));
    QCOMPARE(seen.icon, errorIcon());
    QCOMPARE(entries(dir), QStringList());
}

void TestScreenshot::fileSizeLimitInChild()
{
    // A full disk, as a file-size limit below one PNG in a child process
    // (this program, started again): an error, and no file, not a short one.
    const QString dir = tempDir->path() + QStringLiteral("/shots");
    QVERIFY(QDir().mkdir(dir));
    const std::optional<BoxReport> seen = boxReportOfChild({ QStringLiteral("--shot-child"), dir });
    QVERIFY2(seen, "the child did not report");
    QCOMPARE(seen->boxes, 1);
    QCOMPARE(seen->icon, errorIcon());
    QVERIFY2(
        seen->text.startsWith(errorText.section(QLatin1Char('%'), 0, 0)), qPrintable(seen->text));
    QCOMPARE(entries(dir), QStringList());
}

// The child of fileSizeLimitInChild: one screenshot under a limit of 200
// bytes, and what its box showed on stdout.
int runShotChild(const QString& dir)
{
    ChildProgram program(dir);
    Widget* view = program.screen.view;

    if (!limitFileSize(200))
        return 2;
    printBoxReport(closingBoxes([view] { view->screenShotTimer(); }, 1));
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--shot-child") == 0)
        return runShotChild(QString::fromLocal8Bit(argv[2]));

    int appArgc = 1;
    char* appArgv[] = { programPath(), nullptr };
    QApplication app(appArgc, appArgv);
    TestScreenshot test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_screenshot.moc"
