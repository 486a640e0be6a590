// SPDX-License-Identifier: MIT
// The program as a player meets it: started on a real display server (Xvfb,
// or a headless sway for the Wayland groups), played with the keyboard and
// the mouse (keys alone on Wayland), and checked by what shows on the
// screen, what a screen reader reads, and the files it leaves.
#include "boardtext.h"
#include "childprocess.h"
#include "display.h"
#include "fileentry.h"
#include "gamekeys.h"
#include "harness.h"
#include "pixels.h"
#include "turncheck.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

using e2e::Program;
using e2e::SaveFile;
using testing::FileKind;

namespace {

// A saved game of the board (which must be one) and the values.
SaveFile game(const QString& cells, int score = 0, int won = 0, int over = 0)
{
    SaveFile f;
    f.julianDay = quint32(QDate(2026, 12, 20).toJulianDay());
    f.msecs = 12 * 3600 * 1000;
    if (!testing::parseBoard(cells, f.cells))
        qFatal("not a board: %s", qPrintable(cells));
    f.score = score;
    f.gameWon = won;
    f.gameOver = over;
    return f;
}

QList<int> cellsOf(const SaveFile& f)
{
    return QList<int>(f.cells, f.cells + 16);
}

QList<int> cellsOf(const QString& text)
{
    return cellsOf(game(text));
}

QString titleFor(int score)
{
    return QStringLiteral(" Morvane | Score: %1 ").arg(score);
}

// Whether the arrow key (by its name) moves a tile of the board.
bool arrowMoves(const QList<int>& cells, const QString& arrow)
{
    const QHash<QString, testing::GameKey> keys { { "Left", testing::Left },
        { "Right", testing::Right }, { "Up", testing::Up }, { "Down", testing::Down } };
    turncheck::Snapshot board {};
    std::copy_n(cells.begin(), std::min<qsizetype>(cells.size(), 16), board.cells);
    const turncheck::Merges m = turncheck::mergesOf(board, keys.value(arrow));
    return m.count > 0 || m.slides;
}

int tileCount(const QList<int>& cells)
{
    return int(std::count_if(cells.begin(), cells.end(), [](int v) { return v != 0; }));
}

// shown is expected with one more tile, a 2 or a 4, on a cell that is empty
// in expected.
bool oneTileAdded(const QList<int>& shown, const QList<int>& expected)
{
    int added = 0;
    for (int i = 0; i < 16; ++i) {
        if (shown[i] == expected[i])
            continue;
        if (expected[i] != 0 || (shown[i] != 2 && shown[i] != 4))
            return false;
        ++added;
    }
    return added == 1;
}

// What a screen reader is to read of the board for this saved game.
QString spoken(const SaveFile& f)
{
    QString text;
    for (int row = 0; row < 4; ++row) {
        QStringList cells;
        for (int column = 0; column < 4; ++column) {
            const int v = f.cells[row * 4 + column];
            cells << (v == 0 ? QStringLiteral("empty") : QString::number(v));
        }
        text += QStringLiteral("Row %1: %2. ").arg(row + 1).arg(cells.join(", "));
    }
    text += QStringLiteral("Score: %1.").arg(f.score);
    if (f.gameWon != 0)
        text += " You won!";
    else if (f.gameOver != 0)
        text += " Game Over!";
    return text;
}

// What is not sharp of the 8 in the second row's second cell of a board
// shown at a scale (empty when all is): across the tile, between its corners
// and its number, the board background and then exactly 48 times the scale
// pixels of the tile's colour, nothing blended between them.
QString blurredEight(const QImage& board, qreal scale)
{
    const QRect eight = e2e::tileRect(QPoint(0, 0), 240, scale, 1, 1);
    if (eight.width() != qRound(48 * scale))
        return QStringLiteral("the tile is %1 wide").arg(eight.width());
    const int y = eight.top() + qRound(10 * scale); // below the corners, above the 8
    for (int x = eight.left() - 1; x <= eight.right() + 1; ++x) {
        const QRgb expected
            = x < eight.left() || x > eight.right() ? e2e::boardBackground : 0xF2B179;
        if ((board.pixel(x, y) & 0xFFFFFF) != expected)
            return QStringLiteral("%1 at (%2, %3), not %4")
                .arg(board.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                .arg(x)
                .arg(y)
                .arg(expected, 6, 16, QLatin1Char('0'));
    }
    return QString();
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

    Program program;

    // What a helper below found wrong, for the failure message at its call.
    QString failure;

    // Loads the game through the menu; true when the box said so and the
    // title shows its score.
    bool loadGame(const SaveFile& f)
    {
        failure.clear();
        if (!program.writeFile("save.dat", f.bytes())) {
            failure = "cannot write save.dat";
            return false;
        }
        if (!program.choose(Program::Load)) {
            failure = "no main menu";
            return false;
        }
        const Program::Box box = program.closeMessageBox();
        if (!box.text.startsWith("Game Loaded!")) {
            failure = "load said: " + box.text;
            return false;
        }
        if (!Program::waitFor([&] { return program.title() == titleFor(f.score); })) {
            failure = "title after the load: " + program.title();
            return false;
        }
        return true;
    }
    // Saves through the menu and returns what the file then holds; nothing
    // when the save did not report success or left no game in the file.
    std::optional<SaveFile> saveGame()
    {
        failure.clear();
        if (!program.choose(Program::Save)) {
            failure = "no main menu";
            return std::nullopt;
        }
        const Program::Box box = program.closeMessageBox();
        if (!box.text.startsWith("Game Saved!")) {
            failure = "save said: " + box.text;
            return std::nullopt;
        }
        const std::optional<SaveFile> saved = SaveFile::parse(program.readFile("save.dat"));
        if (!saved)
            failure = "save.dat holds no game";
        return saved;
    }
    bool waitForBoard(const std::function<bool(const QList<int>&)>& cond)
    {
        return Program::waitFor([&] { return cond(program.shownBoard()); });
    }
    QRect boardParentRect()
    {
        e2e::Node parent;
        return program.boardNode(&parent) ? parent.extents : QRect();
    }

private slots:
    void init() { QVERIFY2(program.start(), "the program did not come up"); }
    // "Exit", status 0, and nothing on the console: no sanitizer report, no
    // message of the toolkit's, nothing of its own.
    void cleanup() { program.stop(); }

    void startsWithANewGame();
    void windowIconIsTheInstalledPictures();
    void arrowKeys_data();
    void arrowKeys();
    void pageKeysStartANewGame_data();
    void pageKeysStartANewGame();
    void taps_data();
    void taps();
    void menuByKeyboard();
    void saveWritesTheShownGame();
    void loadRestoresTheSavedGame();
    void loadWithoutAFileReportsIt();
    void loadedEndStatesShowTheirMessage_data();
    void loadedEndStatesShowTheirMessage();
    void screenshotIsAPngOfTheBoard();
    void tileShapes();
    void touchSoundsToggles();
    void aboutBox();
    void filesThatAreNotWhatTheySeem_data();
    void filesThatAreNotWhatTheySeem();
    void hugeAboutPictureUnderAMemoryLimit();
    void saveUnderAFileSizeLimit();
    void middleSoftKeyResets();
    void exits_data();
    void exits();
    void menuKeys_data();
    void menuKeys();
    void softKeysAreNamed();
    void screenReaderReadsTheBoard();
    void playsWithoutAnAudioDevice();
    void resizedWindowScalesTheScreen();
    void keysAfterEveryBox();
    void opensLargeOnADesktop();
};

void TestEndToEnd::startsWithANewGame()
{
    QCOMPARE(program.title(), titleFor(0));
    const QList<int> cells = program.shownBoard();
    QCOMPARE(tileCount(cells), 2);
    for (int v : cells)
        QVERIFY(v == 0 || v == 2 || v == 4);
    // Rounded tiles at start, empty cells included.
    QVERIFY(!program.shownSquareCorners(0, 0));

    const QList<QRect> keys = program.softKeys();
    QCOMPARE(keys.size(), 3);
    const auto tree = program.tree();
    QVERIFY(tree);
    QVERIFY(tree->find([](const e2e::Node& n) { return n.name == "Reset"; }));

    // "Touch Sounds" checked, "Rounded" checked, "Rectangle" not.
    const auto menu = program.openMainMenu();
    QVERIFY(menu.has_value());
    QCOMPARE(menu->items.size(), 8);
    QCOMPARE(menu->checks, QList<bool>({ false, false, false, false, true, false, false, false }));
    program.click(menu->items.value(Program::Tiles));
    const auto tiles = program.readMenu({ 2 }, menu->window);
    QVERIFY(tiles.has_value());
    QCOMPARE(tiles->checks, QList<bool>({ true, false }));
    program.keyToFocus({ "Escape", "Escape" });
}

// The pictures that a window manager shows for the game are the installed
// ones, pixel for pixel, in the four sizes it asks for: the game hands them
// to the X server as the files hold them, on any processor.
void TestEndToEnd::windowIconIsTheInstalledPictures()
{
    const QList<QImage> icon = program.windowIcon();
    const QList<int> sizes = { 16, 32, 48, 64 };
    QCOMPARE(icon.size(), sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        const QString file = QStringLiteral("%1/data/icons/hicolor/%2x%2/apps/morvane.png")
                                 .arg(QStringLiteral(MORVANE_SOURCE_DIR))
                                 .arg(sizes[i]);
        const QImage picture = QImage(file).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!picture.isNull(), qPrintable(file));
        QCOMPARE(icon[i].size(), QSize(sizes[i], sizes[i]));
        QVERIFY2(icon[i] == picture,
            qPrintable(QStringLiteral("the %1 x %1 picture differs").arg(sizes[i])));
    }
}

void TestEndToEnd::arrowKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after"); // without the new tile
    QTest::addColumn<int>("score");

    const QString row = "2 2 4 4 / . . . . / . . . . / . . . .";
    const QString column = "2 . . . / 2 . . . / 4 . . . / 4 . . .";
    QTest::newRow("left") << "Left" << row << "4 8 . . / . . . . / . . . . / . . . ." << 12;
    QTest::newRow("right") << "Right" << row << ". . 4 8 / . . . . / . . . . / . . . ." << 12;
    QTest::newRow("up") << "Up" << column << "4 . . . / 8 . . . / . . . . / . . . ." << 12;
    QTest::newRow("down") << "Down" << column << ". . . . / . . . . / 4 . . . / 8 . . ." << 12;
    QTest::newRow("keypad right") << "KP_Right" << row << ". . 4 8 / . . . . / . . . . / . . . ."
                                  << 12;
}

void TestEndToEnd::arrowKeys()
{
    QFETCH(QString, key);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, score);

    QVERIFY2(loadGame(game(before)), qPrintable(failure));
    QCOMPARE(program.shownBoard(), cellsOf(before));
    program.key({ key });
    QVERIFY2(Program::waitFor([&] { return program.title() == titleFor(score); }),
        qPrintable(program.title()));
    QVERIFY(waitForBoard([&](const QList<int>& b) { return oneTileAdded(b, cellsOf(after)); }));

    // The file holds what the screen shows.
    const QList<int> shown = program.shownBoard();
    const std::optional<SaveFile> saved = saveGame();
    QVERIFY2(saved, qPrintable(failure));
    QCOMPARE(cellsOf(*saved), shown);
    QCOMPARE(saved->score, score);
}

void TestEndToEnd::pageKeysStartANewGame_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("page up") << "Prior";
    QTest::newRow("page down") << "Next";
}

void TestEndToEnd::pageKeysStartANewGame()
{
    QFETCH(QString, key);
    QVERIFY2(loadGame(game("2 4 8 16 / 32 64 128 256 / 512 1024 2 4 / 8 16 32 64", 500, 0, 1)),
        qPrintable(failure));
    program.key({ key });
    QVERIFY(Program::waitFor([&] { return program.title() == titleFor(0); }));
    QVERIFY(waitForBoard([](const QList<int>& b) {
        return tileCount(b) == 2 && std::all_of(b.begin(), b.end(), [](int v) { return v <= 4; });
    }));
}

void TestEndToEnd::taps_data()
{
    QTest::addColumn<QPoint>("tap"); // in the board view, 240 x 258 here
    QTest::addColumn<int>("cell"); // where the 8 from cell 5 goes; -1: nothing happens

    // The board view is cut into 4 x 4 blocks of W x H = 60 x 64 pixels.
    QTest::newRow("top middle: up") << QPoint(120, 10) << 1;
    QTest::newRow("top band's last pixel: up") << QPoint(179, 0) << 1;
    QTest::newRow("bottom middle: down") << QPoint(120, 250) << 13;
    QTest::newRow("left middle: left") << QPoint(10, 129) << 4;
    QTest::newRow("left band's edge: left") << QPoint(59, 64) << 4;
    QTest::newRow("right middle: right") << QPoint(230, 129) << 7;
    QTest::newRow("top left corner") << QPoint(10, 10) << -1;
    QTest::newRow("just past the top band") << QPoint(180, 10) << -1;
    QTest::newRow("bottom right corner") << QPoint(230, 250) << -1;
    QTest::newRow("centre") << QPoint(120, 129) << -1;
}

void TestEndToEnd::taps()
{
    QFETCH(QPoint, tap);
    QFETCH(int, cell);

    const QString start = ". . . . / . 8 . . / . . . . / . . . .";
    QVERIFY2(loadGame(game(start)), qPrintable(failure));
    QCOMPARE(program.boardRect().size(), QSize(240, 258));
    program.tapBoard(tap);
    if (cell >= 0) {
        QList<int> expected(16, 0);
        expected[cell] = 8;
        QVERIFY(waitForBoard([&](const QList<int>& b) { return oneTileAdded(b, expected); }));
    } else {
        // The save comes after the tap, so the file shows what the tap did.
        const std::optional<SaveFile> saved = saveGame();
        QVERIFY2(saved, qPrintable(failure));
        QCOMPARE(cellsOf(*saved), cellsOf(start));
        QCOMPARE(program.shownBoard(), cellsOf(start));
    }
}

void TestEndToEnd::menuByKeyboard()
{
    QVERIFY2(loadGame(game("2 4 8 16 / . . . . / . . . . / 2 . . .", 300)), qPrintable(failure));

    // "Save Game": the file holds the loaded game.
    QVERIFY2(program.chooseByKeyboard(Program::Save), "no main menu");
    QVERIFY(program.closeMessageBox().text.startsWith("Game Saved!"));
    const std::optional<SaveFile> saved = SaveFile::parse(program.readFile("save.dat"));
    QVERIFY(saved);
    QCOMPARE(saved->score, 300);

    // "Tiles" > "Rectangle": right opens the submenu, down picks the second.
    QVERIFY(program.openMainMenu().has_value());
    program.keyToFocus(Program::downsTo(Program::Tiles) << "Right"
                                                        << "Down"
                                                        << "Return");
    QVERIFY(Program::waitFor([&] { return program.shownSquareCorners(0, 0); }));

    // "Reset Game".
    QVERIFY2(program.chooseByKeyboard(Program::ResetGame), "no main menu");
    QVERIFY(Program::waitFor([&] { return program.title() == titleFor(0); }));
    QCOMPARE(tileCount(program.shownBoard()), 2);

    // "Load Game" brings the saved game back.
    QVERIFY2(program.chooseByKeyboard(Program::Load), "no main menu");
    QVERIFY(program.closeMessageBox().text.startsWith("Game Loaded!"));
    QVERIFY(Program::waitFor([&] { return program.title() == titleFor(300); }));
    QCOMPARE(program.shownBoard(), cellsOf("2 4 8 16 / . . . . / . . . . / 2 . . ."));
}

void TestEndToEnd::saveWritesTheShownGame()
{
    program.key({ "Left", "Up", "Right", "Down", "Left", "Up" });
    program.sync();
    QVERIFY2(program.choose(Program::Save), "no main menu");
    const Program::Box box = program.closeMessageBox();
    QVERIFY2(box.text.startsWith("Game Saved!"), qPrintable(box.text));
    QVERIFY2(box.text.contains("State on:"), qPrintable(box.text));
    QCOMPARE(box.button, QString("OK"));

    const QByteArray bytes = program.readFile("save.dat");
    QCOMPARE(bytes.size(), 84);
    const SaveFile saved = *SaveFile::parse(bytes);
    // The board and score that the player sees.
    QCOMPARE(cellsOf(saved), program.shownBoard());
    QCOMPARE(program.title(), titleFor(saved.score));
    QCOMPARE(saved.gameWon, 0);
    QCOMPARE(saved.gameOver, 0);
    // Saved now, in local time.
    const qint64 today = QDate::currentDate().toJulianDay();
    QVERIFY(qint64(saved.julianDay) >= today - 1 && qint64(saved.julianDay) <= today);
    QVERIFY(saved.msecs < 24u * 3600 * 1000);
    // Nothing lands in the working directory.
    QVERIFY(QDir(program.directory() + "/cwd").entryList({ "*.dat" }, QDir::Files).isEmpty());
}

void TestEndToEnd::loadRestoresTheSavedGame()
{
    program.key({ "Left", "Down", "Right", "Up", "Left", "Down", "Right" });
    program.sync();
    const std::optional<SaveFile> first = saveGame();
    QVERIFY2(first, qPrintable(failure));
    const QByteArray firstBytes = program.readFile("save.dat");
    const QList<int> shown = program.shownBoard();
    QCOMPARE(cellsOf(*first), shown);

    program.key({ "Next" });
    QVERIFY(Program::waitFor([&] { return program.title() == titleFor(0); }));

    QVERIFY2(program.choose(Program::Load), "no main menu");
    const Program::Box box = program.closeMessageBox();
    QVERIFY2(box.text.startsWith("Game Loaded!"), qPrintable(box.text));
    QVERIFY(Program::waitFor([&] { return program.title() == titleFor(first->score); }));
    QCOMPARE(program.shownBoard(), shown);

    // Saved again, the game is the same to the byte; only the time differs.
    QVERIFY2(saveGame(), qPrintable(failure));
    QCOMPARE(program.readFile("save.dat").mid(8), firstBytes.mid(8));
}

void TestEndToEnd::loadWithoutAFileReportsIt()
{
    const QList<int> before = program.shownBoard();
    QVERIFY2(program.choose(Program::Load), "no main menu");
    const Program::Box box = program.closeMessageBox();
    QCOMPARE(box.text.simplified(), QString("Load Error! Cannot find save.dat file."));
    QCOMPARE(program.shownBoard(), before);
    QCOMPARE(program.title(), titleFor(0));
}

void TestEndToEnd::loadedEndStatesShowTheirMessage_data()
{
    QTest::addColumn<int>("won");
    QTest::addColumn<int>("over");
    QTest::newRow("won") << 1 << 0;
    QTest::newRow("over") << 0 << 1;
    QTest::newRow("both: the win shows") << 1 << 1;
    QTest::newRow("a flag of 7 counts as set") << 7 << 0;
}

void TestEndToEnd::loadedEndStatesShowTheirMessage()
{
    QFETCH(int, won);
    QFETCH(int, over);
    const QString cells = "2048 2 . . / . . . . / . . . . / . . . 4";
    QVERIFY2(loadGame(game(cells, 20000, won, over)), qPrintable(failure));
    // The overlay: grey dots over the board and the dark red message.
    const QImage shot = program.grab(program.boardRect());
    int grey = 0, red = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb c = shot.pixel(x, y) & 0xFFFFFF;
            grey += c == 0x888888;
            red += c == 0x800000;
        }
    }
    QVERIFY2(grey > 500, qPrintable(QString::number(grey)));
    QVERIFY2(red > 50, qPrintable(QString::number(red)));
    QCOMPARE(program.shownBoard(), cellsOf(cells));
    // And a screen reader reads the message with the board.
    const QString read = program.boardDescription();
    QVERIFY2(read.endsWith(won != 0 ? "Score: 20000. You won!" : "Score: 20000. Game Over!"),
        qPrintable(read));

    // Only a new game gets out of it: the arrows leave it as it is.
    program.key({ "Left", "Down" });
    const std::optional<SaveFile> saved = saveGame();
    QVERIFY2(saved, qPrintable(failure));
    QCOMPARE(cellsOf(*saved), cellsOf(cells));
    program.key({ "Prior" });
    QVERIFY(Program::waitFor([&] { return program.title() == titleFor(0); }));
    QCOMPARE(tileCount(program.shownBoard()), 2);
}

void TestEndToEnd::screenshotIsAPngOfTheBoard()
{
    program.key({ "Left", "Up", "Left" });
    program.sync();
    const QList<int> shown = program.shownBoard();
    QVERIFY2(program.choose(Program::Screenshot), "no main menu");
    const Program::Box box = program.closeMessageBox();
    QVERIFY2(box.text.startsWith("Saved!"), qPrintable(box.text));

    const QStringList pngs = program.files("*.png");
    QCOMPARE(pngs.size(), 1);
    QVERIFY2(QRegularExpression("^\\d+\\.png$").match(pngs[0]).hasMatch(), qPrintable(pngs[0]));
    // The message shows the path with a space on each side of every slash.
    const QString shownPath = QString(program.directory() + "/" + pngs[0]).replace("/", " / ");
    QVERIFY2(box.text.simplified().contains(shownPath.simplified()), qPrintable(box.text));

    QImage png;
    QVERIFY(png.load(program.directory() + "/" + pngs[0], "PNG"));
    // A picture of the board view's parent, the phone's 240 x 320 screen
    // however large the window shows it (all of the parent at 240 x 320),
    // the board at its place in it.
    const QRect parent = boardParentRect();
    const QRect board = program.boardRect();
    QCOMPARE(png.size(), QSize(240, 320));
    if (parent.size() == png.size())
        QCOMPARE(board.topLeft() - parent.topLeft(), QPoint(0, 28));
    QCOMPARE(e2e::readBoard(png, QPoint(0, 28), 240), shown);
    // And the screenshot leaves the game alone.
    QCOMPARE(program.shownBoard(), shown);
}

void TestEndToEnd::tileShapes()
{
    QVERIFY2(loadGame(game("2 4 8 16 / 32 64 128 256 / 512 1024 2048 . / . . . 2")),
        qPrintable(failure));
    const auto square = [this] {
        const QImage shot = program.grab(program.boardRect());
        int n = 0;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                n += e2e::squareCorners(shot, {}, 240, c, r);
        }
        return n;
    };
    QCOMPARE(square(), 0);

    Program::Menu tiles;
    QVERIFY2(program.chooseTiles(1, &tiles), "no Tiles submenu");
    QCOMPARE(tiles.checks, QList<bool>({ true, false }));
    QVERIFY(Program::waitFor([&] { return square() == 16; }));
    // The shape only: same cells, same colours.
    QCOMPARE(program.shownBoard(), cellsOf("2 4 8 16 / 32 64 128 256 / 512 1024 2048 . / . . . 2"));

    QVERIFY2(program.chooseTiles(1, &tiles), "no Tiles submenu");
    QCOMPARE(tiles.checks, QList<bool>({ false, true }));
    program.sync();
    QCOMPARE(square(), 16);

    QVERIFY2(program.chooseTiles(0, &tiles), "no Tiles submenu");
    QCOMPARE(tiles.checks, QList<bool>({ false, true }));
    QVERIFY(Program::waitFor([&] { return square() == 0; }));
    QVERIFY2(program.chooseTiles(0, &tiles), "no Tiles submenu");
    QCOMPARE(tiles.checks, QList<bool>({ true, false }));
    program.keyToFocus({ "Escape" });
}

void TestEndToEnd::touchSoundsToggles()
{
    for (bool expected : { true, false, true, false }) {
        const auto menu = program.openMainMenu();
        QVERIFY(menu.has_value());
        QCOMPARE(menu->checks.value(Program::TouchSounds), expected);
        program.click(menu->items.value(Program::TouchSounds));
        // The menu closes on the choice; the next one shows the new state.
        QVERIFY(Program::waitFor([&] { return program.tree().has_value(); }));
    }
    // The board still takes the keys.
    QVERIFY2(loadGame(game("2 2 . . / . . . . / . . . . / . . . .")), qPrintable(failure));
    program.key({ "Left" });
    QVERIFY(Program::waitFor([&] { return program.title() == titleFor(4); }));
}

void TestEndToEnd::aboutBox()
{
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(program.choose(Program::About), "no main menu");
        const Program::Box box = program.closeMessageBox();
        QVERIFY2(box.text.startsWith("About Morvane"), qPrintable(box.text));
        QVERIFY2(
            box.text.contains(QRegularExpression("Version: 1\\.0, [A-Z][a-z]{2} [ 0-9]\\d \\d{4}")),
            qPrintable(box.text));
        QCOMPARE(box.button, QString("Close"));
    }
    QCOMPARE(program.title(), titleFor(0));
}

void TestEndToEnd::filesThatAreNotWhatTheySeem_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<QString>("name"); // *.png: every name a screenshot may take soon
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("shows");

    // Each command answers at once with its own message (a hang shows no
    // box and fails the wait), and leaves what it found as it was.
    QTest::newRow("save.dat a FIFO, Load")
        << FileKind::Fifo << "save.dat" << int(Program::Load) << "Load Error!";
    QTest::newRow("save.dat a FIFO, Save")
        << FileKind::Fifo << "save.dat" << int(Program::Save) << "Save Error!";
    QTest::newRow("save.dat a link to a FIFO, Save")
        << FileKind::LinkToFifo << "save.dat" << int(Program::Save) << "Save Error!";
    QTest::newRow("save.dat a link to a device, Load")
        << FileKind::LinkToDevice << "save.dat" << int(Program::Load) << "Load Error!";
    QTest::newRow("About picture a FIFO")
        << FileKind::Fifo << "ezx_dia_50x50.png" << int(Program::About) << "About Morvane";
    // A screenshot never replaces what stands under its name: it takes the
    // next free one, and says which.
    QTest::newRow("screenshot names taken by links")
        << FileKind::LinkToRegular << "*.png" << int(Program::Screenshot) << "Saved!";
    QTest::newRow("screenshot names taken by files")
        << FileKind::Regular << "*.png" << int(Program::Screenshot) << "Saved!";
}

void TestEndToEnd::filesThatAreNotWhatTheySeem()
{
    QFETCH(FileKind, kind);
    QFETCH(QString, name);
    QFETCH(int, command);
    QFETCH(QString, shows);

    const QString dir = program.directory();
    const QString elsewhere = dir + "/elsewhere";
    QVERIFY(QDir().mkdir(elsewhere));
    // Under every name a screenshot may take in the next seconds, a file
    // that must stay as it is, or a link to one.
    QStringList names { name };
    if (name == "*.png") {
        names.clear();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (qint64 t = now; t < now + 20; ++t)
            names << QStringLiteral("%1.png").arg(t);
    }
    QStringList planted;
    for (const QString& n : names) {
        planted << dir + "/" + n;
        QVERIFY(testing::makeFile(kind, planted.last(), elsewhere + "/" + n, "keep"));
    }

    QVERIFY2(program.choose(Program::MenuItem(command)), "no main menu");
    const Program::Box box = program.closeMessageBox();
    QVERIFY2(box.shown, "no message box: the program hangs");
    QVERIFY2(box.text.startsWith(shows), qPrintable(box.text));
    QVERIFY(program.running());
    for (const QString& path : planted) {
        const QFileInfo info(path);
        if (kind == FileKind::Regular) {
            QFile file(path);
            QVERIFY(!info.isSymLink() && file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("keep"));
        } else {
            QVERIFY2(info.isSymLink() || !info.isFile(), qPrintable(path));
        }
    }
    for (const QString& entry : QDir(elsewhere).entryList(QDir::Files)) {
        QFile file(elsewhere + "/" + entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep"));
    }
    if (name == "*.png") {
        // The shot under the first free name after the time's, a picture,
        // and that name in the box.
        const QRegularExpressionMatch shot
            = QRegularExpression(" / (\\d+)-2\\.png$").match(box.text.simplified());
        QVERIFY2(shot.hasMatch(), qPrintable(box.text));
        const QString path = dir + "/" + shot.captured(1) + "-2.png";
        QVERIFY(planted.contains(dir + "/" + shot.captured(1) + ".png"));
        QVERIFY2(box.text.simplified().contains(QString(path).replace("/", " / ").simplified()),
            qPrintable(box.text));
        QVERIFY(!QFileInfo(path).isSymLink());
        QVERIFY(!QImage(path, "PNG").isNull());
        QCOMPARE(program.files("*.png").size(), planted.size() + 1);
    }
    // Still playing.
    QCOMPARE(program.title(), titleFor(0));
}

void TestEndToEnd::hugeAboutPictureUnderAMemoryLimit()
{
    // A 3 GiB file (a hole, taking no room on the disk) as the About
    // picture, and a program that may not take 1 GiB in one piece: the
    // sanitizers' stand-in for a limit on its address space, which their own
    // reserved memory would exceed from the start. Reading the file whole
    // would end the program; the box comes with the system icon.
    QVERIFY2(program.start({ Program::sanitizerOptions("max_allocation_size_mb=1024") }),
        "the program did not come up");
    QFile picture(program.directory() + "/ezx_dia_50x50.png");
    QVERIFY(picture.open(QIODevice::WriteOnly) && picture.resize(qint64(3) << 30));
    picture.close();

    QVERIFY2(program.choose(Program::About), "no main menu");
    const Program::Box box = program.closeMessageBox();
    QVERIFY2(box.shown, "no About box: the program hangs or ended");
    QVERIFY2(box.text.startsWith("About Morvane"), qPrintable(box.text));
    QVERIFY(program.running());
    QCOMPARE(program.title(), titleFor(0));
}

void TestEndToEnd::saveUnderAFileSizeLimit()
{
    // The running game given a file-size limit below one saved game: the
    // save fails with its message, the game goes on, and save.dat is still
    // the previous game, which loads.
    const SaveFile previous = game("2 4 . . / . 8 . . / . . 16 . / . . . 32", 124);
    QVERIFY(program.writeFile("save.dat", previous.bytes()));
    // The touch click's sound connection tried first: the sound library
    // cannot make its shared memory under the limit.
    QVERIFY(program.openMainMenu().has_value());
    program.keyToFocus({ "Escape" });
    QVERIFY(Program::waitFor([&] { return !program.popupShown(); }));
    const ChildResult prlimit = runChild(ProgramKind::System, "prlimit",
        { "--pid", QString::number(program.pid()), "--fsize=40:40" });
    QVERIFY2(prlimit.succeeded(), qPrintable(prlimit.error + prlimit.err));
    program.key({ "Left", "Up" });

    QVERIFY2(program.choose(Program::Save), "no main menu");
    const Program::Box box = program.closeMessageBox();
    QVERIFY2(box.shown, "no message box: the game ended");
    QVERIFY2(box.text.startsWith("Save Error!"), qPrintable(box.text));
    QVERIFY(program.running());
    QCOMPARE(program.readFile("save.dat").toHex(), previous.bytes().toHex());
    // No temporary file left beside it.
    QStringList left
        = QDir(program.directory()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.removeAll("morvane");
    QCOMPARE(left, QStringList({ "save.dat" }));
    QVERIFY2(loadGame(previous), qPrintable(failure));
}

void TestEndToEnd::middleSoftKeyResets()
{
    QVERIFY2(loadGame(game("2 4 8 16 / 32 64 128 256 / 512 1024 2 4 / 8 16 32 64", 4000, 0, 1)),
        qPrintable(failure));
    program.midSoftKey();
    QVERIFY(Program::waitFor([&] { return program.title() == titleFor(0); }));
    QVERIFY(waitForBoard([](const QList<int>& b) { return tileCount(b) == 2; }));
}

void TestEndToEnd::exits_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("right soft key") << "soft key";
    QTest::newRow("Exit with the mouse") << "mouse";
    QTest::newRow("Exit with the keyboard") << "keyboard";
}

void TestEndToEnd::exits()
{
    QFETCH(QString, how);
    // A program that the player ends; stop() checks that it did, cleanly.
    QVERIFY2(program.start({}, Program::Ending::OwnExit), "the program did not come up");
    program.key({ "Left", "Up" });
    if (how == "soft key")
        program.rightSoftKey();
    else if (how == "mouse")
        QVERIFY2(program.choose(Program::Exit), "no main menu");
    else
        QVERIFY2(program.chooseByKeyboard(Program::Exit), "no main menu");
    int code = -1;
    QVERIFY2(program.waitForExit(30000, &code), "the program is still running");
    QCOMPARE(code, 0);
    // Nothing is saved at exit.
    QVERIFY(program.files("save.dat").isEmpty());
}

void TestEndToEnd::menuKeys_data()
{
    QTest::addColumn<QString>("key"); // X key name
    QTest::newRow("F10") << "F10";
    QTest::newRow("Menu") << "Menu";
}

void TestEndToEnd::menuKeys()
{
    QFETCH(QString, key);
    // A stuck board: any key that reaches the game ends it.
    const QString stuck = "2 4 2 4 / 4 2 4 2 / 2 4 2 4 / 4 2 4 2";
    QVERIFY2(loadGame(game(stuck, 100)), qPrintable(failure));

    // Where the left soft key opens the menu; Escape closes it.
    const auto byTouch = program.openMainMenu();
    QVERIFY(byTouch.has_value());
    program.keyToFocus({ "Escape" });
    QVERIFY(Program::waitFor([&] { return !program.popupShown(); }));

    // The key opens the same menu at the same place; Escape closes it too.
    program.key({ key });
    const auto byKey = program.readMenu({ 1, 3, 2, 2 });
    QVERIFY2(byKey.has_value(), "no menu");
    QCOMPARE(byKey->window, byTouch->window);
    program.keyToFocus({ "Escape" });
    QVERIFY(Program::waitFor([&] { return !program.popupShown(); }));

    // Opened on its first entry: Down, Return is "Save Game".
    program.key({ key });
    QVERIFY(program.readMenu({ 1, 3, 2, 2 }).has_value());
    program.keyToFocus({ "Down", "Return" });
    const Program::Box box = program.closeMessageBox();
    QVERIFY2(box.text.startsWith("Game Saved!"), qPrintable(box.text));
    const auto saved = SaveFile::parse(program.readFile("save.dat"));
    QVERIFY(saved.has_value());
    QCOMPARE(cellsOf(*saved), cellsOf(stuck));
    QCOMPARE(saved->score, 100);
    // The menu keys never reached the game, or the stuck board would be over.
    QCOMPARE(saved->gameOver, 0);
    QVERIFY(!program.boardDescription().contains("Game Over!"));
    // Any other key does.
    program.key({ "F9" });
    QVERIFY(Program::waitFor([&] { return program.boardDescription().endsWith("Game Over!"); }));
}

void TestEndToEnd::softKeysAreNamed()
{
    const auto tree = program.tree();
    QVERIFY(tree.has_value() && !tree->children.isEmpty());
    QList<const e2e::Node*> keys;
    for (const e2e::Node* n : tree->children.first().all()) {
        if (n->role == "push button")
            keys << n;
    }
    std::sort(keys.begin(), keys.end(),
        [](const e2e::Node* a, const e2e::Node* b) { return a->extents.x() < b->extents.x(); });
    QStringList names;
    for (const e2e::Node* k : keys)
        names << k->name;
    QCOMPARE(names, QStringList({ "Menu", "Reset", "Exit" }));
    // And the board is the board.
    QCOMPARE(program.boardNode()->name, QString("Board"));
}

void TestEndToEnd::screenReaderReadsTheBoard()
{
    e2e::EventWatch watch({ "object:property-change" });
    QVERIFY(watch.listening());
    const auto board = program.boardNode();
    QVERIFY(board.has_value());
    const auto boardEvents = [&] {
        int n = 0;
        for (const auto& e : watch.events()) {
            n += e.path == board->path && e.member == "PropertyChange"
                && e.detail == "accessible-description";
        }
        return n;
    };
    program.sync();

    // A known turn: the change reaches the bus as the board's description
    // changing, and the description then reads the new board. The loaded
    // board has three tiles, so that it can never be the one the game
    // started with, whose load would change nothing and say nothing.
    QVERIFY2(loadGame(game("2 2 2 . / . . . . / . . . . / . . . .")), qPrintable(failure));
    QVERIFY(Program::waitFor([&] { return boardEvents() > 0; }));
    watch.clear();
    program.key({ "Right" });
    QVERIFY(Program::waitFor([&] { return boardEvents() == 1; }));
    QVERIFY2(program.boardDescription().contains(
                 QRegularExpression("^Row 1: [^.]*4\\. Row 2: .*Score: 4\\.$")),
        qPrintable(program.boardDescription()));

    // A key that changes nothing says nothing: followed by one that moves
    // the row's tiles to the left, the bus carries that one's change alone
    // once the board reads the move (a change of its own would come first).
    watch.clear();
    const QString moved = program.boardDescription();
    program.key({ "a", "Left" });
    QVERIFY(Program::waitFor([&] { return program.boardDescription() != moved; }));
    QVERIFY(Program::waitFor([&] { return boardEvents() > 0; }));
    QCOMPARE(boardEvents(), 1);

    // A game of arrow keys: what a screen reader reads is the saved game.
    watch.clear();
    const QStringList arrows { "Left", "Up", "Right", "Down" };
    QStringList keys;
    for (int i = 0; i < 40; ++i)
        keys << arrows[(i * 7 + i / 4) % 4];
    program.key(keys);
    program.sync();
    QVERIFY(Program::waitFor([&] { return boardEvents() > 0; }));
    const QString read = program.boardDescription();
    const std::optional<SaveFile> saved = saveGame();
    QVERIFY2(saved.has_value(), qPrintable(failure));
    QCOMPARE(read, spoken(*saved));
    QCOMPARE(cellsOf(*saved), program.shownBoard());
}

void TestEndToEnd::playsWithoutAnAudioDevice()
{
    // No sound server to be found, whatever the machine has; the pointer
    // away in the screen's far corner, off where the window comes up (and
    // moved there after the first program's end, which takes the pointer).
    if (!program.stop())
        return;
    Program::pointAt(QPoint(639, 479));
    QVERIFY(
        program.start({ "PULSE_SERVER=unix:/nonexistent/pulse/native" }, Program::Ending::OwnExit));
    const auto clickLoaded = [&] {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program.pid()));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libpulse.so.0");
    };
    // Played from the keyboard alone, the program never loads the sound
    // library...
    QVERIFY2(program.moveATile(), "the arrow keys move no tile");
    program.sync();
    QVERIFY(!clickLoaded());
    // ...which is loaded once the pointer comes over the window, before the
    // first press.
    Program::pointAt(program.boardRect().center());
    QVERIFY(Program::waitFor(clickLoaded));
    // Taps and menu choices, each with its touch click asked for.
    QVERIFY2(loadGame(game(". . . . / 2 . . 2 / . . . . / . . . .")), qPrintable(failure));
    program.tapBoard(QPoint(10, 129));
    QVERIFY(Program::waitFor([&] { return program.title() == titleFor(4); }));
    QVERIFY2(program.choose(Program::TouchSounds), "no main menu");
    program.tapBoard(QPoint(230, 129));
    program.key({ "Left" });
    program.sync();
    // Ended by the right soft key: status 0, silent on the console too.
    program.rightSoftKey();
}

// The window, made larger by the window manager as by a user who drags its
// edge, shows the phone's screen larger at the scale that fits, 1.5 for
// 480 x 480, centred in a margin of the frame's colour: the board sharp at its
// places times the scale, the menu that much larger, taps acting where they
// land, and screenshots still the phone's 240 x 320. Made the phone's size
// again, it is the phone's screen again.
void TestEndToEnd::resizedWindowScalesTheScreen()
{
    const QRect phone = program.windowRect();
    QCOMPARE(phone.size(), QSize(240, 320));
    const std::optional<Program::Menu> phoneMenu = program.openMainMenu();
    QVERIFY(phoneMenu);
    program.keyToFocus({ "Escape" });
    QVERIFY(Program::waitFor([&] { return !program.popupShown(); }));

    QVERIFY(program.resizeWindow(QSize(480, 480)));
    QVERIFY(Program::waitFor([&] { return program.boardRect().size() == QSize(360, 387); }));
    const QRect window = program.windowRect();
    QCOMPARE(window.size(), QSize(480, 480));
    QCOMPARE(program.boardRect().topLeft(), window.topLeft() + QPoint(60, 42));
    const QList<QRect> keys = program.softKeys();
    QCOMPARE(keys.size(), 3);
    QCOMPARE(keys[0], QRect(window.topLeft() + QPoint(63, 432), QSize(84, 45)));
    QCOMPARE(keys[1].size(), QSize(180, 45));

    const QImage shown = program.grab(window);
    const QRgb frame = 0x1f2935;
    for (const QPoint p : { QPoint(0, 0), QPoint(59, 240), QPoint(420, 240), QPoint(479, 479) })
        QCOMPARE(shown.pixel(p) & 0xFFFFFF, frame);
    QVERIFY((shown.pixel(60, 10) & 0xFFFFFF) != frame);
    QVERIFY((shown.pixel(419, 470) & 0xFFFFFF) != frame);

    const QString start = ". . . . / . 8 . . / . . . 16 / 2 . . .";
    QVERIFY2(loadGame(game(start)), qPrintable(failure));
    QCOMPARE(program.shownBoard(), cellsOf(start));
    const QString blurred = blurredEight(program.grab(program.boardRect()), 1.5);
    QVERIFY2(blurred.isEmpty(), qPrintable(blurred));

    const std::optional<Program::Menu> menu = program.openMainMenu();
    QVERIFY(menu);
    const QSize expected = phoneMenu->window.size() * 1.5;
    QVERIFY2(qAbs(menu->window.width() - expected.width()) <= expected.width() / 10
            && qAbs(menu->window.height() - expected.height()) <= expected.height() / 10,
        qPrintable(QStringLiteral("%1 x %2").arg(menu->window.width()).arg(menu->window.height())));
    QCOMPARE(menu->window.left(), window.left() + 60);
    program.keyToFocus({ "Escape" });
    QVERIFY(Program::waitFor([&] { return !program.popupShown(); }));

    // The top middle of the phone's board, (120, 10), is (180, 15) here: up.
    program.tapBoard(QPoint(180, 15));
    QVERIFY(waitForBoard([&](const QList<int>& b) {
        return oneTileAdded(b, cellsOf(". 8 . 16 / . . . . / . . . . / 2 . . ."))
            || oneTileAdded(b, cellsOf("2 8 . 16 / . . . . / . . . . / . . . ."));
    }));

    const QList<int> before = program.shownBoard();
    QVERIFY2(program.choose(Program::Screenshot), "no main menu");
    QVERIFY(program.closeMessageBox().text.startsWith("Saved!"));
    const QStringList pngs = program.files("*.png");
    QCOMPARE(pngs.size(), 1);
    QImage png;
    QVERIFY(png.load(program.directory() + "/" + pngs[0], "PNG"));
    QCOMPARE(png.size(), QSize(240, 320));
    QCOMPARE(e2e::readBoard(png, QPoint(0, 28), 240), before);

    QVERIFY(program.resizeWindow(QSize(240, 320)));
    QVERIFY(Program::waitFor([&] { return program.boardRect().size() == QSize(240, 258); }));
    QCOMPARE(program.boardRect().topLeft(), program.windowRect().topLeft() + QPoint(0, 28));
    QCOMPARE(program.shownBoard(), before);
}

// The keys reach the game as soon as a box is closed by its button, with
// nothing focusing the window in between: on an X server with no window
// manager (as this one runs), as in a kiosk or a bare phone session, only
// the game can give its window the keyboard back. The pointer is then moved
// off the window: X gives the keys of a keyboard focused nowhere to the
// window under the pointer. Every kind of box, each followed by a key that
// moves the tiles. On Wayland, with no pointer, the boxes close with Return.
void TestEndToEnd::keysAfterEveryBox()
{
    const bool pointer = !e2e::display::wayland();
    const QRect screen = e2e::display::screenRect();
    const QPoint away(screen.right() - 5, screen.bottom() - 5);
    QVERIFY(!pointer || !program.windowRect().contains(away));
    const auto keyAfterBox = [&](const QString& key) {
        if (pointer)
            Program::pointAt(away);
        program.keyToFocus({ key });
    };

    const QString start = "2 2 4 4 / . . . . / . . . . / . . . .";
    QVERIFY2(loadGame(game(start)), qPrintable(failure));
    keyAfterBox("Left");
    QVERIFY2(Program::waitFor([&] { return program.title() == titleFor(12); }),
        qPrintable("after the load's box: " + program.title()));
    QVERIFY(waitForBoard([&](const QList<int>& b) {
        return oneTileAdded(b, cellsOf("4 8 . . / . . . . / . . . . / . . . ."));
    }));

    // Each key moves the top row to the other side, unless the new tiles
    // have filled it without a pair: then the first arrow that moves a tile.
    // After the load, the board is the game saved before.
    const struct
    {
        Program::MenuItem command;
        const char* key;
    } boxes[] = { { Program::Save, "Right" }, { Program::About, "Left" },
        { Program::Screenshot, "Right" }, { Program::Load, "Left" } };
    for (const auto& box : boxes) {
        QVERIFY2(program.choose(box.command), "no main menu");
        const Program::Box closed = program.closeMessageBox();
        QVERIFY2(closed.shown, "no box");
        const QList<int> before = program.shownBoard();
        QCOMPARE(before.size(), 16);
        QString key = QString::fromLatin1(box.key);
        for (const char* other : { "Left", "Right", "Up", "Down" }) {
            if (!arrowMoves(before, key))
                key = QString::fromLatin1(other);
        }
        QVERIFY2(arrowMoves(before, key),
            qPrintable("no arrow moves a tile of " + testing::formatBoard(before.constData())));
        keyAfterBox(key);
        QVERIFY2(waitForBoard([&](const QList<int>& b) { return b != before; }),
            qPrintable(QStringLiteral("no move after the box \"%1\"").arg(closed.text)));
    }
}

// On a 1920 x 1080 desktop the window opens at twice the phone's screen,
// 480 x 640, inside the screen: every part at 2, the board sharp, the
// menu's check marks where a scaled menu has them, the keys playing.
void TestEndToEnd::opensLargeOnADesktop()
{
    const QRect screen = program.grab().rect();
    QCOMPARE(screen.size(), QSize(1920, 1080));
    const QRect window = program.windowRect();
    QCOMPARE(window.size(), QSize(480, 640));
    QVERIFY(screen.contains(window));
    QCOMPARE(program.boardRect(), QRect(window.topLeft() + QPoint(0, 56), QSize(480, 516)));
    const QList<QRect> keys = program.softKeys();
    QCOMPARE(keys.size(), 3);
    for (const QRect& key : keys)
        QVERIFY(key.top() >= window.top() + 572 && key.bottom() <= window.bottom());

    const QString start = ". . . . / . 8 . . / . . . 16 / 2 . . .";
    QVERIFY2(loadGame(game(start)), qPrintable(failure));
    QCOMPARE(program.shownBoard(), cellsOf(start));
    const QString blurred = blurredEight(program.grab(program.boardRect()), 2);
    QVERIFY2(blurred.isEmpty(), qPrintable(blurred));

    const std::optional<Program::Menu> menu = program.openMainMenu();
    QVERIFY(menu);
    QVERIFY(screen.contains(menu->window));
    QCOMPARE(menu->checks, (QList<bool> { false, false, false, false, true, false, false, false }));
    program.keyToFocus({ "Escape" });
    QVERIFY(Program::waitFor([&] { return !program.popupShown(); }));

    program.key({ "Left" });
    QVERIFY(waitForBoard([&](const QList<int>& b) {
        return oneTileAdded(b, cellsOf(". . . . / 8 . . . / 16 . . . / 2 . . ."));
    }));
}

MORVANE_E2E_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
