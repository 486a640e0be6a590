// SPDX-License-Identifier: MIT
// The board at every screen density: cells copied from prepared tiles show
// exactly what drawing them afresh shows, a dense screen gets a sharp board on
// the same logical grid, so does a main window that shows the phone's screen
// larger, a move to another screen and a switch of the tile shape take effect
// at the next paint, and screenshots keep the phone's size.
// Runs on an offscreen platform with three screens, of device pixel ratio 1,
// 2 and 3 (screens.json), so that one program sees them all.
#include "boardtext.h"
#include "boxcloser.h"
#include "densityscreens.h"
#include "game.h"
#include "gamestate.h"
#include "phonescreen.h"
#include "pixels.h"
#include "tilecolors.h"
#include "widget.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testing::BoxReport;
using testing::closingBoxes;
using testing::GameState;
using testing::inkBox;
using testing::MainScreen;
using testing::pixelAt;
using testing::setAppDirectory;
using testing::setBoard;

namespace {

const QRgb background = 0xFFBBADA0;

// Every tile value, a cell of no colour of its own and an empty cell at once.
const char* const mixedBoard = "2 4 8 16 / 32 64 128 256 / 512 1024 2048 4096 / . 1000 -8 2";

// Where the cells lie in a 240-pixel-wide view, in logical pixels.
const int cellX[4] = { 17, 70, 123, 176 };
const int cellY[4] = { 4, 57, 110, 163 };

QImage rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// Takes a screenshot with the board view's command, closing its one box, and
// reads the one PNG it left in the directory; a null image when there was
// not exactly one box and one file.
QImage screenshotOf(Widget* board, const QTemporaryDir& dir)
{
    const BoxReport seen = closingBoxes([board] { board->screenShot(); });
    const QStringList shots = QDir(dir.path()).entryList({ QStringLiteral("*.png") });
    if (seen.boxes != 1 || shots.size() != 1)
        return QImage();
    return rgb(QImage(dir.filePath(shots[0]), "PNG"));
}

// Empty when the two pictures are the same pixel for pixel; else what differs.
QString difference(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1 x %2, expected %3 x %4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    long count = 0;
    QPoint first;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (pixelAt(actual, x, y) != pixelAt(expected, x, y) && count++ == 0)
                first = QPoint(x, y);
        }
    }
    if (count == 0)
        return QString();
    return QStringLiteral("%1 pixels differ, the first at (%2, %3): %4 instead of %5")
        .arg(count)
        .arg(first.x())
        .arg(first.y())
        .arg(pixelAt(actual, first.x(), first.y()), 8, 16)
        .arg(pixelAt(expected, first.x(), first.y()), 8, 16);
}

// Each pixel as a block of 2 x 2: what a board drawn at ratio 1 and shown at
// ratio 2 looks like.
QImage doubled(const QImage& image)
{
    return image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QRect twice(const QRect& r)
{
    return QRect(r.topLeft() * 2, r.size() * 2);
}

// The 2 x 2 blocks at even coordinates within the area that hold more than
// one colour: none in a pixel-doubled picture.
int mixedBlocks(const QImage& image, const QRect& area)
{
    int mixed = 0;
    for (int y = area.top() & ~1; y + 1 <= area.bottom(); y += 2) {
        for (int x = area.left() & ~1; x + 1 <= area.right(); x += 2) {
            const QRgb p = pixelAt(image, x, y);
            mixed += pixelAt(image, x + 1, y) != p || pixelAt(image, x, y + 1) != p
                || pixelAt(image, x + 1, y + 1) != p;
        }
    }
    return mixed;
}

} // namespace

class TestTiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void preparedTilesPaintWhatDrawingPaints_data();
    void preparedTilesPaintWhatDrawingPaints();
    void paintAfterAChange_data();
    void paintAfterAChange();
    void denseScreenIsSharpOnTheSameGrid();
    void moveToAnotherScreenTakesEffectAtTheNextPaint();
    void shapeSwitchAfterPreparing_data();
    void shapeSwitchAfterPreparing();
    void screenshotKeepsTheLogicalSize_data();
    void screenshotKeepsTheLogicalSize();
    void scaledScreenDrawsAtItsDensity_data();
    void scaledScreenDrawsAtItsDensity();
    void windowLargerThanItsScreen();
    void screenshotOfAScaledScreenIsThePhones_data();
    void screenshotOfAScaledScreenIsThePhones();

private:
    bool showAt(QWidget* widget, qreal ratio);
    QImage shot() { return rgb(view->grab().toImage()); }
    QImage drawnAfresh();
    static QImage drawnAt(Widget* board, qreal density);

    std::unique_ptr<Widget> view;
};

void TestTiles::initTestCase()
{
    QVERIFY2(screenOfRatio(1) && screenOfRatio(2), "the platform has a screen of ratio 1 and 2");
}

void TestTiles::init()
{
    view = std::make_unique<Widget>();
    view->resize(240, 240);
    GameState { mixedBoard, 0, 0, 0 }.restore();
}

void TestTiles::cleanup()
{
    view.reset();
}

// Shows the widget on the screen of that ratio, moving it there if it is
// shown elsewhere.
bool TestTiles::showAt(QWidget* widget, qreal ratio)
{
    QScreen* screen = screenOfRatio(ratio);
    if (!screen)
        return false;
    widget->setScreen(screen);
    widget->move(screen->geometry().topLeft() + QPoint(20, 20));
    widget->show();
    return QTest::qWaitForWindowExposed(widget)
        && QTest::qWaitFor([&] { return widget->devicePixelRatio() == ratio; });
}

// The board as drawTile draws each cell afresh, on the board background, at
// the view's ratio and for the size and shape of its last paint.
QImage TestTiles::drawnAfresh()
{
    const qreal ratio = view->devicePixelRatio();
    QImage image(view->size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), view->size()), QColor(background));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            view->drawTile(&painter, board[row * 4 + column], column, row);
    painter.end();
    return image;
}

// The board of a view as drawTile draws each cell, on the board background,
// in a picture of as many device pixels per phone pixel as the density.
QImage TestTiles::drawnAt(Widget* board, qreal density)
{
    QImage image(board->size() * board->devicePixelRatio(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.scale(density, density);
    painter.fillRect(QRect(0, 0, 240, 258), QColor(background));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            board->drawTile(&painter, ::board[row * 4 + column], column, row);
    painter.end();
    return image;
}

void TestTiles::preparedTilesPaintWhatDrawingPaints_data()
{
    QTest::addColumn<QString>("cells");
    QTest::addColumn<bool>("rounded");
    QTest::addColumn<qreal>("ratio");

    QStringList values = { QStringLiteral(".") };
    for (int e = 1; e <= 11; ++e)
        values << QString::number(1 << e);
    values << QStringLiteral("4096");
    for (const qreal ratio : { 1.0, 2.0, 3.0 }) {
        for (const bool rounded : { true, false }) {
            const char* shape = rounded ? "rounded" : "rectangle";
            for (const QString& value : values) {
                const QString name = value == QStringLiteral(".") ? QStringLiteral("empty") : value;
                QTest::addRow("%s, %s, ratio %g", qPrintable(name), shape, ratio)
                    << QStringList(16, value).join(' ') << rounded << ratio;
            }
            QTest::addRow("mixed, %s, ratio %g", shape, ratio)
                << QString::fromLatin1(mixedBoard) << rounded << ratio;
        }
    }
}

// A board of one value in all 16 places (or of all at once), painted twice:
// the first paint prepares the tiles it needs, the second only copies them.
// Both are the board as drawn afresh, pixel for pixel.
void TestTiles::preparedTilesPaintWhatDrawingPaints()
{
    QFETCH(QString, cells);
    QFETCH(bool, rounded);
    QFETCH(qreal, ratio);

    QVERIFY(showAt(view.get(), ratio));
    setBoard(cells);
    view->rounded = rounded;
    const QImage first = shot();
    const QImage second = shot();
    QCOMPARE(first.size(), QSize(240, 240) * ratio);
    const QImage expected = drawnAfresh();
    QVERIFY2(difference(first, expected).isEmpty(), qPrintable(difference(first, expected)));
    QVERIFY2(difference(second, expected).isEmpty(), qPrintable(difference(second, expected)));
}

void TestTiles::paintAfterAChange_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("overBefore");
    QTest::addColumn<int>("widthBefore");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("widthAfter");

    for (const qreal ratio : { 1.0, 2.0, 3.0 }) {
        QTest::addRow("a move, ratio %g", ratio)
            << ratio << "2 2 4 . / 8 . . . / . 16 . . / . . . 2" << 0 << 240
            << "4 4 . . / 8 . . . / 16 . . . / 2 . 2 ." << 240;
        QTest::addRow("nothing changed, ratio %g", ratio)
            << ratio << "2 4 8 16 / . . . . / . . . . / . . . 2" << 0 << 240
            << "2 4 8 16 / . . . . / . . . . / . . . 2" << 240;
        QTest::addRow("after the Game Over screen, ratio %g", ratio)
            << ratio << "2 4 2 4 / 4 2 4 2 / 2 4 2 4 / 4 2 4 2" << 1 << 240
            << "2 4 2 4 / 4 2 4 2 / 2 4 2 4 / 4 2 4 2" << 240;
        QTest::addRow("a number wider than its tile goes, ratio %g", ratio)
            << ratio << "2 4 8 16 / . 131072 . . / . . . . / . . . ." << 0 << 240
            << "2 4 8 16 / . . . . / . . . . / . . . ." << 240;
        QTest::addRow("a number wider than its tile comes, ratio %g", ratio)
            << ratio << "2 4 8 16 / 32 64 128 256 / . . . . / . . . ." << 0 << 240
            << "2 4 8 16 / 32 131072 128 256 / . . . . / . . . ." << 240;
        QTest::addRow("a value of no colour goes, ratio %g", ratio)
            << ratio << "2 4 8 16 / . 4096 . . / . . . . / . . . ." << 0 << 240
            << "2 4 8 16 / . 2 . . / . . . . / . . . ." << 240;
        QTest::addRow("the grid moves with the width, ratio %g", ratio)
            << ratio << "2 4 8 16 / . . . . / . . . . / . . . 2" << 0 << 240
            << "2 4 8 16 / . . . . / . . . . / . . . 2" << 300;
    }
}

// Whatever the last paint left in the buffer, the next paint shows the board
// as it is now, as if drawn anew.
void TestTiles::paintAfterAChange()
{
    QFETCH(qreal, ratio);
    QFETCH(QString, before);
    QFETCH(int, overBefore);
    QFETCH(int, widthBefore);
    QFETCH(QString, after);
    QFETCH(int, widthAfter);

    view->resize(widthBefore, 240);
    QVERIFY(showAt(view.get(), ratio));
    setBoard(before);
    gameOver = overBefore;
    shot();
    setBoard(after);
    gameOver = 0;
    view->resize(widthAfter, 240);
    const QImage image = shot();
    QVERIFY2(
        difference(image, drawnAfresh()).isEmpty(), qPrintable(difference(image, drawnAfresh())));
}

// At ratio 2 the board is drawn in device pixels, not blown up from ratio 1:
// a tile's rounded corner and a number's edges step by one device pixel. The
// grid is the logical one, every cell exactly twice its place and size at
// ratio 1, and a board of rectangles exactly the doubled ratio-1 picture.
void TestTiles::denseScreenIsSharpOnTheSameGrid()
{
    setBoard("2 . . . / . 2048 . . / . . 128 . / . . . 16");
    QVERIFY(showAt(view.get(), 1));
    const QImage one = shot();
    QVERIFY(showAt(view.get(), 2));
    const QImage two = shot();
    QCOMPARE(two.size(), QSize(480, 480));

    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QRect around(cellX[column] - 2, cellY[row] - 2, 52, 52);
            const QRect cell = inkBox(one, background, around);
            QCOMPARE(cell, QRect(cellX[column], cellY[row], 48, 48));
            QCOMPARE(inkBox(two, background, twice(around)), twice(cell));
        }
    }

    // The top left corner of the first tile, and the digit 2 in it.
    const QRect corner(2 * cellX[0], 2 * cellY[0], 20, 20);
    QCOMPARE(mixedBlocks(doubled(one), corner), 0);
    QVERIFY(mixedBlocks(two, corner) > 0);
    const QRect digit = inkBox(two, tileColor(2), twice(QRect(cellX[0] + 12, cellY[0], 24, 48)));
    QVERIFY(digit.isValid());
    QCOMPARE(mixedBlocks(doubled(one), digit), 0);
    QVERIFY(mixedBlocks(two, digit) > 0);
    // The number sits where it sits at ratio 1, within a device pixel or two
    // of glyph shaping at the larger size.
    const QRect digitOne = inkBox(one, tileColor(2), QRect(cellX[0] + 12, cellY[0], 24, 48));
    QVERIFY2((twice(digitOne).center() - digit.center()).manhattanLength() <= 3,
        qPrintable(QStringLiteral("ink at %1, %2 against %3, %4 at ratio 1")
                       .arg(digit.center().x())
                       .arg(digit.center().y())
                       .arg(digitOne.center().x())
                       .arg(digitOne.center().y())));

    setBoard(". . . . / . . . . / . . . . / . . . .");
    view->rounded = false;
    QVERIFY(showAt(view.get(), 1));
    const QImage squaresOne = shot();
    QVERIFY(showAt(view.get(), 2));
    const QImage squaresTwo = shot();
    QVERIFY2(difference(squaresTwo, doubled(squaresOne)).isEmpty(),
        qPrintable(difference(squaresTwo, doubled(squaresOne))));
}

// The buffer and the tiles follow the screen the view is on: each paint after
// a move is what drawing afresh at the new ratio gives.
void TestTiles::moveToAnotherScreenTakesEffectAtTheNextPaint()
{
    QVERIFY(showAt(view.get(), 1));
    const QImage plain = shot();
    QVERIFY2(
        difference(plain, drawnAfresh()).isEmpty(), qPrintable(difference(plain, drawnAfresh())));

    QVERIFY(showAt(view.get(), 2));
    const QImage dense = shot();
    QCOMPARE(dense.size(), QSize(480, 480));
    QVERIFY2(
        difference(dense, drawnAfresh()).isEmpty(), qPrintable(difference(dense, drawnAfresh())));

    QVERIFY(showAt(view.get(), 1));
    QVERIFY2(difference(shot(), plain).isEmpty(), qPrintable(difference(shot(), plain)));
}

void TestTiles::shapeSwitchAfterPreparing_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("ratio 1") << 1.0;
    QTest::newRow("ratio 2") << 2.0;
}

// Tiles prepared in one shape are not shown once the main window has switched
// to the other: the next paint draws the new shape, and switching back the
// old one again.
void TestTiles::shapeSwitchAfterPreparing()
{
    QFETCH(qreal, ratio);

    QVERIFY(showAt(view.get(), ratio));
    view->rounded = true;
    const QImage round = shot();
    view->rounded = false;
    const QImage square = shot();
    QVERIFY2(
        difference(square, drawnAfresh()).isEmpty(), qPrintable(difference(square, drawnAfresh())));
    QVERIFY(!difference(square, round).isEmpty());
    view->rounded = true;
    QVERIFY2(difference(shot(), round).isEmpty(), qPrintable(difference(shot(), round)));
    QVERIFY2(
        difference(round, drawnAfresh()).isEmpty(), qPrintable(difference(round, drawnAfresh())));
}

void TestTiles::screenshotKeepsTheLogicalSize_data()
{
    shapeSwitchAfterPreparing_data();
}

// The phone's screen with the board in it, at either ratio: the PNG is its
// logical size, 240 x 320, and shows its colours in their places.
void TestTiles::screenshotKeepsTheLogicalSize()
{
    QFETCH(qreal, ratio);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    setAppDirectory(dir.path());
    QWidget screen;
    screen.setAutoFillBackground(true);
    QPalette palette = screen.palette();
    palette.setColor(QPalette::Window, QColor(0x10, 0x20, 0x30));
    screen.setPalette(palette);
    screen.resize(240, 320);
    Widget* board = new Widget(&screen);
    board->setGeometry(0, 20, 240, 240);
    board->rounded = false;
    setBoard("2 . . . / . . . . / . . . . / . . . 16");
    QVERIFY(showAt(&screen, ratio));
    QCOMPARE(screen.grab().size(), QSize(240, 320) * ratio);

    const QImage picture = screenshotOf(board, dir);
    QCOMPARE(picture.size(), QSize(240, 320));
    QCOMPARE(pixelAt(picture, 2, 2), QColor(0x10, 0x20, 0x30).rgb());
    QCOMPARE(pixelAt(picture, 2, 22), background);
    QCOMPARE(pixelAt(picture, cellX[0] + 2, 20 + cellY[0] + 2), tileColor(2));
    QCOMPARE(pixelAt(picture, cellX[3] + 45, 20 + cellY[3] + 45), tileColor(16));
    QCOMPARE(pixelAt(picture, cellX[1] + 24, 20 + cellY[1] + 24), tileColor(0));
}

void TestTiles::scaledScreenDrawsAtItsDensity_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("rounded");
    for (const qreal scale : { 1.0, 1.25, 1.5, 2.0, 3.0 }) {
        for (const bool rounded : { true, false })
            QTest::addRow("scale %g, ratio 1, %s", scale, rounded ? "rounded" : "rectangle")
                << scale << 1.0 << rounded;
    }
    QTest::addRow("scale 1.5, ratio 2, rounded") << 1.5 << 2.0 << true;
    QTest::addRow("scale 2, ratio 2, rounded") << 2.0 << 2.0 << true;
}

// The board of a main window that shows the phone's screen at a scale is the
// board as drawTile paints it at the density of scale times ratio, pixel for
// pixel, on the first paint and on the next: sharp, not a smaller picture
// blown up. Each cell is at its place on the phone times the density,
// rounded to a whole device pixel, 48 times the density wide and high.
void TestTiles::scaledScreenDrawsAtItsDensity()
{
    QFETCH(qreal, scale);
    QFETCH(qreal, ratio);
    QFETCH(bool, rounded);

    MainScreen window(QSize(qRound(240 * scale), qRound(320 * scale)));
    Widget* board = window.view;
    board->rounded = rounded;
    QVERIFY(showAt(&window, ratio));
    QCOMPARE(window.scale(), scale);
    const qreal density = scale * ratio;

    const QImage first = rgb(board->grab().toImage());
    const QImage second = rgb(board->grab().toImage());
    QCOMPARE(first.size(), board->size() * ratio);
    const QImage expected = drawnAt(board, density);
    QVERIFY2(difference(first, expected).isEmpty(), qPrintable(difference(first, expected)));
    QVERIFY2(difference(second, expected).isEmpty(), qPrintable(difference(second, expected)));

    const int side = qCeil(48 * density);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QPoint corner(qRound(cellX[column] * density), qRound(cellY[row] * density));
            const QRect around(corner - QPoint(3, 3), QSize(side + 6, side + 6));
            const QRect cell = inkBox(first, background, around);
            QVERIFY2(
                qAbs(cell.width() - 48 * density) < 1 && qAbs(cell.height() - 48 * density) < 1,
                qPrintable(QStringLiteral("%1 x %2").arg(cell.width()).arg(cell.height())));
            QCOMPARE(cell.topLeft(), corner);
        }
    }
}

// A window larger than its screen shows the phone's screen at a scale no
// screen shows whole (12.5 for 4000 x 4000, on a screen of 1600 x 1200). Its
// board is the board as the screen shows it at its largest, 3.75, each pixel
// of that blown up to a block: no more of it is ever seen at once.
void TestTiles::windowLargerThanItsScreen()
{
    MainScreen window(QSize(4000, 4000));
    Widget* board = window.view;
    QVERIFY(showAt(&window, 1));
    const QSize screen = window.screen()->size();
    const qreal largest = qMin(screen.width() / 240.0, screen.height() / 320.0);
    QVERIFY(window.scale() > largest);

    const QImage shown = rgb(board->grab().toImage());
    const QImage drawn = drawnAt(board, largest);
    const qreal block = window.scale() / largest;
    // Its whole pixels: the last row and column may be partly outside.
    const QSize drawnSize(int(240 * largest), int(258 * largest));
    for (int y = 0; y < drawnSize.height(); ++y) {
        for (int x = 0; x < drawnSize.width(); ++x) {
            const int atX = int((x + 0.5) * block);
            const int atY = int((y + 0.5) * block);
            if (pixelAt(shown, atX, atY) != pixelAt(drawn, x, y))
                QFAIL(qPrintable(QStringLiteral("(%1, %2) shows %3, drawn (%4, %5) is %6")
                                     .arg(atX)
                                     .arg(atY)
                                     .arg(pixelAt(shown, atX, atY), 8, 16)
                                     .arg(x)
                                     .arg(y)
                                     .arg(pixelAt(drawn, x, y), 8, 16)));
        }
    }
}

void TestTiles::screenshotOfAScaledScreenIsThePhones_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1.5") << QSize(360, 480) << 1.0;
    QTest::newRow("2, in a wider window") << QSize(580, 640) << 1.0;
    QTest::newRow("3") << QSize(720, 960) << 1.0;
    QTest::newRow("2, ratio 2") << QSize(480, 640) << 2.0;
    QTest::newRow("12.5, a window larger than its screen") << QSize(4000, 4000) << 1.0;
}

// However large the window shows the phone's screen, the PNG is the phone's
// 240 x 320 screen, without the margin around it, its colours in their
// places.
void TestTiles::screenshotOfAScaledScreenIsThePhones()
{
    QFETCH(QSize, window);
    QFETCH(qreal, ratio);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    setAppDirectory(dir.path());
    MainScreen screen(window);
    screen.view->rounded = false;
    setBoard("2 . . . / . . . . / . . . . / . . . 16");
    QVERIFY(showAt(&screen, ratio));

    const QImage picture = screenshotOf(screen.view, dir);
    QCOMPARE(picture.size(), QSize(240, 320));
    // The title bar's dark blue from the very first column: no margin.
    const QColor titleBar(pixelAt(picture, 0, 14));
    QVERIFY2(titleBar.blue() > titleBar.red() + 16 && titleBar.value() < 0x60,
        qPrintable(titleBar.name()));
    QCOMPARE(pixelAt(picture, 2, 28 + 2), background);
    QCOMPARE(pixelAt(picture, cellX[0] + 2, 28 + cellY[0] + 2), tileColor(2));
    QCOMPARE(pixelAt(picture, cellX[3] + 45, 28 + cellY[3] + 45), tileColor(16));
    QCOMPARE(pixelAt(picture, cellX[1] + 24, 28 + cellY[1] + 24), tileColor(0));
}

MORVANE_COMMAND_TEST_MAIN(TestTiles)
#include "tst_tiles.moc"
