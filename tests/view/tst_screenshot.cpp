// SPDX-License-Identifier: MIT
// Screenshots: half a second after the command, the board view's parent (the
// whole phone screen) as a PNG named by the time, and one box that says
// where it went.
#include "boxcloser.h"
#include "messagebox.h"
#include "phonescreen.h"
#include "widget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

using namespace testing;

namespace {

const QString savedText
    = QStringLiteral("<h3>Saved!</h3><br>Screenshot Saved!<br>Path:<br><font size=\"2\">%1</font>");
const QString errorText = QStringLiteral(
    "<h3>Error!</h3><br>Error: Cannot Save Screenshot!<br>Path:<br><font size=\"2\">%1</font>");

// The path as the player is shown it: a space on each side of every slash.
QString shown(const QString& path)
{
    return path.split(QLatin1Char('/')).join(QStringLiteral(" / "));
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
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

MORVANE_COMMAND_TEST_MAIN(TestScreenshot)
#include "tst_screenshot.moc"
