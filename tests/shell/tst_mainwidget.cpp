// SPDX-License-Identifier: MIT
// The main window as the player meets it: the start state, every menu entry
// and soft key reaching its command, the title following the score, the tile
// shape, the touch-sound switch and the About box.
#include "aboutpicture.h"
#include "appdirectory.h"
#include "boxcloser.h"
#include "builddate.h"
#include "buildinfo.h"
#include "fifoguard.h"
#include "game.h"
#include "gamestate.h"
#include "mainwidget.h"
#include "messagebox.h"
#include "pixels.h"
#include "qpopupmenu.h"
#include "slowpicture.h"
#include "utilcst.h"
#include "widget.h"
#include "zapplication.h"
#include "zmessagebox.h"
#include "zpushbutton.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

using namespace testing;

namespace {

ZApplication* app()
{
    return qobject_cast<ZApplication*>(qApp);
}

const QString startTitle = " Morvane | Score: 0 ";

// The main window on the screen, and its parts as the player reaches them.
struct Window
{
    MainWidget w;
    Widget* board;
    QLabel* title;
    QPopupMenu* mainMenu;
    QPopupMenu* tilesMenu;
    UTIL_CST* softKeys;

    Window()
        : board(w.findChild<Widget*>())
        , title(qobject_cast<QLabel*>(w.getTitleBarWidget()))
        , mainMenu(nullptr)
        , tilesMenu(nullptr)
        , softKeys(qobject_cast<UTIL_CST*>(w.getCSTWidget()))
    {
        for (QPopupMenu* m : w.findChildren<QPopupMenu*>()) {
            if (m->findItem(MainWidget::TouchSoundsItem))
                mainMenu = m;
            if (m->findItem(MainWidget::RoundedItem))
                tilesMenu = m;
        }
        app()->showMainWidget(&w);
    }

    bool complete() const { return board && title && mainMenu && tilesMenu && softKeys; }

    // Whether a press on the title bar, which does nothing else, gives the
    // touch click.
    bool pressClicks()
    {
        QSignalSpy clicks(app(), &ZApplication::touchClicked);
        QTest::mouseClick(title, Qt::LeftButton);
        return clicks.count() == 1;
    }

    QAction* item(int id) const
    {
        QAction* a = mainMenu->findItem(id);
        return a ? a : tilesMenu->findItem(id);
    }
};

int tiles()
{
    int n = 0;
    for (int v : board)
        n += v != 0;
    return n;
}

const QString busyBoard = "2 4 8 16 / 32 64 128 256 / 2 4 8 16 / . . . .";

QString aboutIconPath()
{
    return QString("%1/ezx_dia_50x50.png").arg(appDirectory());
}

// An About box is done once its picture, if it has one, is decoded or given
// up: then it shows the icon it keeps. Given by its address: on 32-bit ARM
// a function of Thumb code has an odd one, and UndefinedBehaviorSanitizer
// takes a reference bound to the function for a misaligned reference.
bool pictureSettled(const ZMessageBox* box)
{
    const auto* decoder = box->findChild<AboutPicture*>();
    return !decoder || decoder->finished();
}

QImage systemIcon()
{
    return argb(resourceIcon("Dialog_Exclamatory_Mark").toImage());
}

// A picture that takes the decoder minutes: some 4 MB, just under the size
// of file that is read at all.
QByteArray minutesOfDecoding()
{
    return slowJpeg(4096, 4096, 100000);
}

bool writeAboutPicture(const QByteArray& bytes)
{
    QFile file(aboutIconPath());
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The processor time of the whole program, all its threads.
qint64 processorMs()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

class TestMainWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startState();
    void menus();
    void constructorLeavesTouchSoundAlone();

    void titleFollowsTheScore();
    void titleFollowsPlay();
    void titleShowsWhatAWholeRepaintShows_data();
    void titleShowsWhatAWholeRepaintShows();
    void titleShowsWhatAPlainLabelShows_data();
    void titleShowsWhatAPlainLabelShows();

    void resetFromMenuAndSoftKey_data();
    void resetFromMenuAndSoftKey();
    void exitFromMenuAndSoftKey_data();
    void exitFromMenuAndSoftKey();
    void menuSoftKeyOpensTheMenu();
    void saveAndLoadEntries();
    void screenshotEntry();

    void rectangleTwiceThenRounded();
    void touchSounds();

    void aboutWithSystemIcon();
    void aboutWithIconFile();
    void aboutPictureSize_data();
    void aboutPictureSize();
    void aboutPictureNotARegularFile_data();
    void aboutPictureNotARegularFile();
    void aboutPictureThatDoesNotLoad_data();
    void aboutPictureThatDoesNotLoad();
    void aboutPictureFormats_data();
    void aboutPictureFormats();
    void aboutPictureThatTakesTooLong();
    void aboutBoxClosedDuringTheDecode();
};

// Removes whatever stands under the About picture's name and the spare
// name beside it, links, FIFOs and directories included.
void removeAboutPicture()
{
    for (const QString& path : { aboutIconPath(), aboutIconPath() + ".elsewhere" }) {
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir().rmdir(path);
        else
            ::unlink(QFile::encodeName(path).constData());
    }
}

void TestMainWidget::init()
{
    removeAboutPicture();
    app()->enableTouchSound(true);
}

void TestMainWidget::cleanup()
{
    removeAboutPicture();
    QFile::remove(QString("%1/save.dat").arg(appDirectory()));
}

void TestMainWidget::startState()
{
    Window win;
    QVERIFY(win.complete());
    QCOMPARE(win.title->text(), startTitle);
    QVERIFY(win.mainMenu->isItemChecked(MainWidget::TouchSoundsItem));
    QVERIFY(win.tilesMenu->isItemChecked(MainWidget::RoundedItem));
    QVERIFY(!win.tilesMenu->isItemChecked(MainWidget::RectangleItem));
    QVERIFY(win.board->rounded);
    QCOMPARE(win.w.getContentWidget(), win.board);
    // The content area between the title bar and the soft keys.
    QCOMPARE(win.board->size(), QSize(240, 258));
    QCOMPARE(win.softKeys->getMidBtn()->text(), QString("Reset"));
    // A fresh game, and the board has the keys.
    QCOMPARE(tiles(), 2);
    QCOMPARE(score, 0);
    QVERIFY(QTest::qWaitForWindowActive(&win.w));
    QCOMPARE(QApplication::focusWidget(), win.board);
}

void TestMainWidget::menus()
{
    Window win;
    QVERIFY(win.complete());
    QStringList main;
    for (int i = 0; i < win.mainMenu->actions().size(); ++i) {
        QAction* a = win.mainMenu->actions()[i];
        main << (a->isSeparator() ? QString("-")
                                  : QString("%1 %2").arg(win.mainMenu->idAt(i)).arg(a->text()));
    }
    QCOMPARE(main,
        QStringList({ "0 Take Screenshot", "-", "1 Save Game", "2 Load Game", "3 Reset Game", "-",
            "4 Touch Sounds", "7 Tiles", "-", "8 About...", "9 Exit" }));
    QCOMPARE(
        win.mainMenu->findItem(MainWidget::TilesItem)->menu(), static_cast<QMenu*>(win.tilesMenu));
    QCOMPARE(win.tilesMenu->actions().size(), 2);
    QCOMPARE(win.tilesMenu->idAt(0), int(MainWidget::RoundedItem));
    QCOMPARE(win.tilesMenu->text(MainWidget::RoundedItem), QString("Rounded"));
    QCOMPARE(win.tilesMenu->idAt(1), int(MainWidget::RectangleItem));
    QCOMPARE(win.tilesMenu->text(MainWidget::RectangleItem), QString("Rectangle"));
    QCOMPARE(win.softKeys->getLeftBtn()->popup(), win.mainMenu);
    // Owned by the window.
    QVERIFY(win.w.isAncestorOf(win.title));
    QVERIFY(win.w.isAncestorOf(win.board));
    QCOMPARE(win.mainMenu->parent(), &win.w);
    QCOMPARE(win.tilesMenu->parent(), &win.w);
}

void TestMainWidget::constructorLeavesTouchSoundAlone()
{
    app()->enableTouchSound(false);
    Window win;
    QVERIFY(win.complete());
    QVERIFY(QTest::qWaitForWindowExposed(&win.w));
    QVERIFY(!win.pressClicks());
    QVERIFY(win.mainMenu->isItemChecked(MainWidget::TouchSoundsItem));
}

void TestMainWidget::titleFollowsTheScore()
{
    Window win;
    QVERIFY(win.complete());
    emit win.board->scoreChanged(12);
    QCOMPARE(win.title->text(), QString(" Morvane | Score: 12 "));
    emit win.board->scoreChanged(123456);
    QCOMPARE(win.title->text(), QString(" Morvane | Score: 123456 "));
    emit win.board->scoreChanged(0);
    QCOMPARE(win.title->text(), startTitle);
}

void TestMainWidget::titleFollowsPlay()
{
    Window win;
    QVERIFY(win.complete());
    QVERIFY(QTest::qWaitForWindowExposed(&win.w));
    GameState { "2 2 . . / 4 4 . . / . . . . / . . . .", 0, 0, 0 }.restore();
    QTest::keyClick(win.board, Qt::Key_Left);
    QCOMPARE(score, 12);
    QCOMPARE(win.title->text(), QString(" Morvane | Score: 12 "));
    // A new game brings the start text back.
    QTest::keyClick(win.board, Qt::Key_PageDown);
    QCOMPARE(score, 0);
    QCOMPARE(win.title->text(), startTitle);
}

// A main window shown at a size, and its title bar as the window's backing
// store holds it, which is what the offscreen platform's screen shows.
struct TitleBar
{
    Window win;
    QRect bar;

    bool showAt(const QSize& size)
    {
        if (!win.complete() || !QTest::qWaitForWindowExposed(&win.w))
            return false;
        win.w.resize(size);
        if (!QTest::qWaitFor([&] { return win.w.size() == size; }))
            return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        bar = QRect(win.title->mapTo(&win.w, QPoint(0, 0)), win.title->size());
        return true;
    }

    // After the repaints that are asked for.
    QImage shown() const
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return QGuiApplication::primaryScreen()
            ->grabWindow(win.w.winId(), bar.x(), bar.y(), bar.width(), bar.height())
            .toImage();
    }
};

// The title bar repaints only the part of its text that changes; what the
// screen then shows is what a repaint of the whole title would show, at any
// scale, whether the number grows, shrinks or keeps some of its digits.
void TestMainWidget::titleShowsWhatAWholeRepaintShows_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::newRow("scale 1") << QSize(240, 320);
    QTest::newRow("scale 1.5") << QSize(360, 480);
    QTest::newRow("scale 2") << QSize(480, 640);
    QTest::newRow("scale 3") << QSize(720, 960);
    QTest::newRow("scale 1.3, a margin beside") << QSize(400, 416);
}

void TestMainWidget::titleShowsWhatAWholeRepaintShows()
{
    QFETCH(QSize, windowSize);
    TitleBar t;
    QVERIFY(t.showAt(windowSize));
    const QImage start = t.shown();
    QVERIFY(!start.isNull());
    for (const int s : { 4, 12, 16, 100, 1024, 1028, 8, 131072, 131076, 0, 7, 77, 777, 0 }) {
        emit t.win.board->scoreChanged(s);
        const QImage partly = t.shown();
        t.win.title->repaint();
        const QImage whole = t.shown();
        QCOMPARE(t.win.title->text(), QString(" Morvane | Score: %1 ").arg(s));
        QVERIFY2(partly == whole, qPrintable(QString("after %1").arg(s)));
    }
    // Back at 0, the title shows what it showed at the start.
    QCOMPARE(t.shown(), start);
}

// The title lays out and draws its text in pieces, the start's words and
// the number's digits apart; what the screen shows is what a plain QLabel
// of the same text, font and place shows, at any scale and for numbers of
// every length.
void TestMainWidget::titleShowsWhatAPlainLabelShows_data()
{
    titleShowsWhatAWholeRepaintShows_data();
}

void TestMainWidget::titleShowsWhatAPlainLabelShows()
{
    QFETCH(QSize, windowSize);
    TitleBar t;
    QVERIFY(t.showAt(windowSize));
    // The plain label takes the title's place, font and colours from the
    // same parent.
    QLabel plain(t.win.title->parentWidget());
    plain.setGeometry(t.win.title->geometry());
    plain.hide();
    QList<int> scores;
    for (int s = 0; s <= 130; ++s)
        scores << s;
    for (int digits = 4, s = 1234; digits <= 9; ++digits, s = s * 10 + digits)
        scores << s << s + 1 << s * 9 / 10;
    scores << 65536 << 1048576 << 99999999 << std::numeric_limits<int>::max() << 0;
    for (const int s : scores) {
        emit t.win.board->scoreChanged(s);
        const QImage title = t.shown();
        plain.setText(t.win.title->text());
        t.win.title->hide();
        plain.show();
        const QImage byPlain = t.shown();
        plain.hide();
        t.win.title->show();
        QVERIFY2(title == byPlain, qPrintable(QString("at %1").arg(s)));
    }
}

void TestMainWidget::resetFromMenuAndSoftKey_data()
{
    QTest::addColumn<bool>("softKey");
    QTest::newRow("Reset Game") << false;
    QTest::newRow("middle soft key") << true;
}

void TestMainWidget::resetFromMenuAndSoftKey()
{
    QFETCH(bool, softKey);
    Window win;
    QVERIFY(win.complete());
    QVERIFY(QTest::qWaitForWindowExposed(&win.w));
    GameState { busyBoard, 500, 0, 0 }.restore();
    win.board->repaint();
    QCOMPARE(win.title->text(), QString(" Morvane | Score: 500 "));
    if (softKey)
        QTest::mouseClick(win.softKeys->getMidBtn(), Qt::LeftButton);
    else
        win.item(MainWidget::ResetItem)->trigger();
    // At once: a new game with its two tiles; the title at the next paint.
    QCOMPARE(score, 0);
    QCOMPARE(tiles(), 2);
    QTRY_COMPARE(win.title->text(), startTitle);
}

void TestMainWidget::exitFromMenuAndSoftKey_data()
{
    QTest::addColumn<bool>("softKey");
    QTest::newRow("Exit") << false;
    QTest::newRow("right soft key") << true;
}

void TestMainWidget::exitFromMenuAndSoftKey()
{
    QFETCH(bool, softKey);
    Window win;
    QVERIFY(win.complete());
    QObject guard; // ends a loop that Exit failed to end; dies with the case
    QTimer::singleShot(0, &guard, [&] {
        if (softKey)
            QTest::mouseClick(win.softKeys->getRightBtn(), Qt::LeftButton);
        else
            win.item(MainWidget::ExitItem)->trigger();
    });
    QTimer::singleShot(5000, &guard, [] { QCoreApplication::exit(99); });
    QCOMPARE(app()->exec(), 0);
    // Without a question: no box came up.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainWidget::menuSoftKeyOpensTheMenu()
{
    Window win;
    QVERIFY(win.complete());
    QVERIFY(QTest::qWaitForWindowExposed(&win.w));
    QTest::mouseClick(win.softKeys->getLeftBtn(), Qt::LeftButton);
    QTRY_VERIFY(win.mainMenu->isVisible());
    win.mainMenu->close();
    QVERIFY(!win.tilesMenu->isVisible());
}

void TestMainWidget::saveAndLoadEntries()
{
    Window win;
    QVERIFY(win.complete());
    BoxCloser catcher;
    GameState { busyBoard, 260, 0, 0 }.restore();
    win.item(MainWidget::SaveItem)->trigger();
    QCOMPARE(catcher.seen.size(), 1);
    QVERIFY2(
        catcher.seen[0].text.startsWith("<h3>Game Saved!</h3>"), qPrintable(catcher.seen[0].text));
    QCOMPARE(catcher.seen[0].parent, win.board);

    GameState { "4 . . . / . . . . / . . . . / . . . 2", 8, 0, 0 }.restore();
    win.board->repaint();
    QCOMPARE(win.title->text(), QString(" Morvane | Score: 8 "));
    win.item(MainWidget::LoadItem)->trigger();
    QCOMPARE(catcher.seen.size(), 2);
    QVERIFY2(
        catcher.seen[1].text.startsWith("<h3>Game Loaded!</h3>"), qPrintable(catcher.seen[1].text));
    QCOMPARE(score, 260);
    QCOMPARE(board[6], 128);
    // The title bar shows the loaded score once the load's paint has
    // announced it.
    QTRY_COMPARE(win.title->text(), QString(" Morvane | Score: 260 "));
}

void TestMainWidget::screenshotEntry()
{
    Window win;
    QVERIFY(win.complete());
    QVERIFY(QTest::qWaitForWindowExposed(&win.w));
    BoxCloser catcher;
    win.item(MainWidget::ScreenshotItem)->trigger();
    // The picture is taken later, not from within the menu command.
    QCOMPARE(catcher.seen.size(), 0);
    QTRY_COMPARE(catcher.seen.size(), 1);
    const QString text = catcher.seen[0].text;
    QCOMPARE(catcher.seen[0].parent, win.board);
    const QRegularExpressionMatch m
        = QRegularExpression("<font size=\"2\">(.*)</font>$").match(text);
    QVERIFY2(m.hasMatch(), qPrintable(text));
    const QString file = m.captured(1).replace(" / ", "/");
    QVERIFY2(text.startsWith("<h3>Saved!</h3>"), qPrintable(text));
    QVERIFY2(file.startsWith(appDirectory() + "/"), qPrintable(file));
    QVERIFY(QFile::exists(file));
    QVERIFY(QFile::remove(file));
}

void TestMainWidget::rectangleTwiceThenRounded()
{
    Window win;
    QVERIFY(win.complete());
    QVERIFY(QTest::qWaitForWindowExposed(&win.w));
    for (int i = 0; i < 2; ++i) {
        win.item(MainWidget::RectangleItem)->trigger();
        QVERIFY(!win.board->rounded);
        QVERIFY(!win.tilesMenu->isItemChecked(MainWidget::RoundedItem));
        QVERIFY(win.tilesMenu->isItemChecked(MainWidget::RectangleItem));
    }
    const QImage square = win.board->grab().toImage();
    win.item(MainWidget::RoundedItem)->trigger();
    QVERIFY(win.board->rounded);
    QVERIFY(win.tilesMenu->isItemChecked(MainWidget::RoundedItem));
    QVERIFY(!win.tilesMenu->isItemChecked(MainWidget::RectangleItem));
    // The next paint shows the other shape.
    QVERIFY(win.board->grab().toImage() != square);
    // Neither touches the touch-sound mark.
    QVERIFY(win.mainMenu->isItemChecked(MainWidget::TouchSoundsItem));
}

void TestMainWidget::touchSounds()
{
    Window win;
    QVERIFY(win.complete());
    QVERIFY(QTest::qWaitForWindowExposed(&win.w));
    QVERIFY(win.pressClicks());
    // Each use flips both the check mark and the click; the first turns both
    // off.
    for (bool on : { false, true, false }) {
        win.item(MainWidget::TouchSoundsItem)->trigger();
        QCOMPARE(win.mainMenu->isItemChecked(MainWidget::TouchSoundsItem), on);
        QCOMPARE(win.pressClicks(), on);
    }
}

void TestMainWidget::aboutWithSystemIcon()
{
    Window win;
    QVERIFY(win.complete());
    BoxCloser catcher(&pictureSettled);
    win.item(MainWidget::AboutItem)->trigger();
    QCOMPARE(catcher.seen.size(), 1);
    const SeenBox& box = catcher.seen[0];
    QCOMPARE(box.parent, &win.w);
    QCOMPARE(box.caption, QString("Close"));
    const QString text = box.text;
    QVERIFY2(text.startsWith("<h3>About Morvane</h3><br><font size=\"2\">"), qPrintable(text));
    QVERIFY2(text.endsWith("</u></font>"), qPrintable(text));
    // The build date in the compiler's form, as the build wrote it.
    QVERIFY2(text.contains("<br><br>Version: 1.0, " MORVANE_BUILD_DATE "<br>"), qPrintable(text));
    QVERIFY2(QRegularExpression("Version: 1\\.0, [A-Z][a-z]{2} [ 123]\\d \\d{4}<br>")
                 .match(text)
                 .hasMatch(),
        qPrintable(text));
    // The project link, HTML-escaped, underlined.
    QVERIFY2(text.contains("<u>" + QString(MORVANE_HOMEPAGE).toHtmlEscaped() + "</u>"),
        qPrintable(text));
    QVERIFY(!text.contains("sourceforge"));
    QVERIFY(text.contains("Motorola EZX"));
    QVERIFY(text.contains(QChar(0xa9))); // decoded from UTF-8, not left as two bytes
    QVERIFY(!text.contains("%1"));
    QCOMPARE(argb(box.icon), argb(resourceIcon("Dialog_Exclamatory_Mark").toImage()));
    // The box was deleted after it closed.
    QTRY_VERIFY(win.w.findChildren<ZMessageBox*>().isEmpty());
}

void TestMainWidget::aboutWithIconFile()
{
    QImage picture(50, 50, QImage::Format_ARGB32);
    picture.fill(QColor(0x20, 0x60, 0xc0));
    {
        QPainter p(&picture);
        p.fillRect(10, 10, 20, 30, QColor(0xf0, 0xd0, 0x10));
    }
    QVERIFY(picture.save(aboutIconPath(), "PNG"));
    Window win;
    QVERIFY(win.complete());
    BoxCloser catcher(&pictureSettled);
    win.item(MainWidget::AboutItem)->trigger();
    QCOMPARE(catcher.seen.size(), 1);
    QCOMPARE(argb(catcher.seen[0].icon), picture);
}

void TestMainWidget::aboutPictureSize_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("icon");

    QTest::newRow("as named") << QSize(50, 50) << QSize(50, 50);
    QTest::newRow("smaller, kept") << QSize(30, 20) << QSize(30, 20);
    // Wider or larger than the icon's place: scaled down, keeping its shape,
    // so that the text beside it shows and the box fits the screen.
    QTest::newRow("wide") << QSize(600, 40) << QSize(50, 3);
    QTest::newRow("tall") << QSize(40, 400) << QSize(5, 50);
    QTest::newRow("huge") << QSize(3000, 3000) << QSize(50, 50);
}

void TestMainWidget::aboutPictureSize()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, icon);

    QImage image(picture, QImage::Format_ARGB32);
    image.fill(QColor(0x20, 0x60, 0xc0));
    QVERIFY(image.save(aboutIconPath(), "PNG"));
    Window win;
    QVERIFY(win.complete());
    BoxCloser catcher(&pictureSettled);
    win.item(MainWidget::AboutItem)->trigger();
    QCOMPARE(catcher.seen.size(), 1);
    QCOMPARE(catcher.seen[0].icon.size(), icon);
    QCOMPARE(catcher.seen[0].icon.pixelColor(icon.width() / 2, icon.height() / 2),
        QColor(0x20, 0x60, 0xc0));
    QVERIFY(catcher.seen[0].text.startsWith("<h3>About Morvane</h3>"));
}

void TestMainWidget::aboutPictureNotARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("shown");

    QTest::newRow("FIFO") << "fifo" << false;
    QTest::newRow("directory") << "directory" << false;
    QTest::newRow("link to a FIFO") << "link to fifo" << false;
    QTest::newRow("link to a device") << "link to device" << false;
    QTest::newRow("link to nothing") << "dangling link" << false;
    QTest::newRow("link to a picture") << "link to picture" << true;
}

void TestMainWidget::aboutPictureNotARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, shown);

    const QString path = aboutIconPath();
    const QString other = path + ".elsewhere";
    QString fifo;
    QImage picture(50, 50, QImage::Format_ARGB32);
    picture.fill(QColor(0xf0, 0xd0, 0x10));
    if (kind == "fifo") {
        fifo = path;
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "directory") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "link to fifo") {
        fifo = other;
        QCOMPARE(::mkfifo(QFile::encodeName(other).constData(), 0600), 0);
        QVERIFY(QFile::link(other, path));
    } else if (kind == "link to device") {
        // Reading it would never end.
        QVERIFY(QFile::link("/dev/zero", path));
    } else if (kind == "dangling link") {
        QVERIFY(QFile::link(other, path));
    } else {
        QVERIFY(picture.save(other, "PNG"));
        QVERIFY(QFile::link(other, path));
    }

    Window win;
    QVERIFY(win.complete());
    BoxCloser catcher(&pictureSettled);
    {
        FifoGuard guard(fifo.toStdString());
        win.item(MainWidget::AboutItem)->trigger();
        QVERIFY2(!guard.fired(), "the About box waited on a FIFO");
    }
    QCOMPARE(catcher.seen.size(), 1);
    if (shown)
        QCOMPARE(argb(catcher.seen[0].icon), picture);
    else
        QCOMPARE(
            argb(catcher.seen[0].icon), argb(resourceIcon("Dialog_Exclamatory_Mark").toImage()));
}

void TestMainWidget::aboutPictureThatDoesNotLoad_data()
{
    // The file's first bytes, and the size it is then made (a hole, that
    // takes no room on the disk, after them).
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("size");

    QImage image(50, 50, QImage::Format_ARGB32);
    image.fill(QColor(0x20, 0x60, 0xc0));
    QByteArray png;
    {
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    }
    const QByteArray text("This is no picture.\n");
    QTest::newRow("empty") << QByteArray() << qint64(0);
    QTest::newRow("no picture") << text << qint64(text.size());
    QTest::newRow("picture cut off") << png.left(png.size() / 2) << qint64(png.size() / 2);
    // A picture that would load, in a file longer than any picture for the
    // icon needs: not read at all.
    QTest::newRow("picture in a file of 4 MiB and a byte") << png << qint64((4 << 20) + 1);
    QTest::newRow("picture in a file of 3 GiB") << png << qint64(3) * 1024 * 1024 * 1024;
}

void TestMainWidget::aboutPictureThatDoesNotLoad()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, size);

    {
        QFile file(aboutIconPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        QVERIFY(file.resize(size));
    }
    Window win;
    QVERIFY(win.complete());
    BoxCloser catcher(&pictureSettled);
    win.item(MainWidget::AboutItem)->trigger();
    QCOMPARE(catcher.seen.size(), 1);
    QVERIFY(catcher.seen[0].text.startsWith("<h3>About Morvane</h3>"));
    QCOMPARE(argb(catcher.seen[0].icon), argb(resourceIcon("Dialog_Exclamatory_Mark").toImage()));
}

void TestMainWidget::aboutPictureFormats_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QColor>("colour");

    // Whatever the name says, the format is found from the bytes.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x60, 0xc0));
    for (const char* format : { "PNG", "JPEG", "BMP", "PPM", "XPM" }) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, format, 100));
        QTest::newRow(format) << bytes << QColor(0x20, 0x60, 0xc0);
    }
    // A progressive JPEG of the kind below, with no scan repeated: it loads
    // at once.
    QTest::newRow("progressive JPEG") << slowJpeg(40, 30, 0) << QColor(0x80, 0x80, 0x80);
}

void TestMainWidget::aboutPictureFormats()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QColor, colour);
    QVERIFY(writeAboutPicture(bytes));
    Window win;
    QVERIFY(win.complete());
    BoxCloser catcher(&pictureSettled);
    win.item(MainWidget::AboutItem)->trigger();
    QCOMPARE(catcher.seen.size(), 1);
    const QImage icon = catcher.seen[0].icon;
    QCOMPARE(icon.size(), QSize(40, 30));
    const QColor centre = icon.pixelColor(icon.width() / 2, icon.height() / 2);
    // JPEG's colours come back within a step or two.
    QVERIFY2(qAbs(centre.red() - colour.red()) <= 2 && qAbs(centre.green() - colour.green()) <= 2
            && qAbs(centre.blue() - colour.blue()) <= 2,
        qPrintable(centre.name()));
}

// A picture that would take the decoder minutes: the box is there at once,
// with the system icon, and keeps it; the decoder is stopped at its time
// limit rather than left to run.
void TestMainWidget::aboutPictureThatTakesTooLong()
{
    QVERIFY(writeAboutPicture(minutesOfDecoding()));
    Window win;
    QVERIFY(win.complete());
    bool shownWhileDecoding = false;
    bool stopped = false;
    QElapsedTimer clock;
    BoxCloser catcher([&](const ZMessageBox* box) {
        const auto* decoder = box->findChild<AboutPicture*>();
        if (decoder && !decoder->finished() && argb(box->iconPixmap().toImage()) == systemIcon())
            shownWhileDecoding = true;
        stopped = decoder && decoder->finished();
        // Left to itself it would run for minutes more.
        return stopped || clock.hasExpired(60000);
    });
    clock.start();
    win.item(MainWidget::AboutItem)->trigger();
    QVERIFY(shownWhileDecoding);
    QVERIFY2(stopped, "the decoder still ran after a minute");
    QCOMPARE(catcher.seen.size(), 1);
    QVERIFY(catcher.seen[0].text.startsWith("<h3>About Morvane</h3>"));
    QCOMPARE(argb(catcher.seen[0].icon), systemIcon());
}

// Closed while its picture is being decoded, the box goes at once, and the
// decoder with it: the program does not go on working at it to the time
// limit.
void TestMainWidget::aboutBoxClosedDuringTheDecode()
{
    QVERIFY(writeAboutPicture(minutesOfDecoding()));
    Window win;
    QVERIFY(win.complete());
    BoxCloser catcher;
    const qint64 before = processorMs();
    win.item(MainWidget::AboutItem)->trigger();
    const qint64 spent = processorMs() - before;
    QCOMPARE(catcher.seen.size(), 1);
    QCOMPARE(argb(catcher.seen[0].icon), systemIcon());
    QVERIFY2(spent < AboutPicture::timeLimitMs / 2,
        qPrintable(QStringLiteral("%1 ms of processor time").arg(spent)));
    QVERIFY(win.w.findChildren<AboutPicture*>().isEmpty());
}

int main(int argc, char** argv)
{
    ZApplication application(argc, argv, ZApplication::GuiClient);
    TestMainWidget test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwidget.moc"
