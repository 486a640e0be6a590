// SPDX-License-Identifier: MIT
// The board view on the offscreen platform: known boards painted and read
// back pixel by pixel, the score announcements, and keys and taps driving the
// game core.
#include "boardtext.h"
#include "game.h"
#include "gamekeys.h"
#include "gamestate.h"
#include "phonekeys.h"
#include "phonescreen.h"
#include "pixels.h"
#include "scriptedrandom.h"
#include "tilecolors.h"
#include "widget.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using testing::boardText;
using testing::GameKey;
using testing::GameState;
using testing::inkBox;
using testing::pixelAt;
using testing::pixelsOf;
using testing::ScriptedRandom;
using testing::setBoard;

Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {

const QRgb background = 0xFFBBADA0;
const QRgb emptyCell = 0xFFCDC1B4;
const QRgb overlayGrey = 0xFF888888;
const QRgb overlayText = 0xFF800000;

// Where the cells lie in a 240-pixel-wide view.
const int cellX[4] = { 17, 70, 123, 176 };
const int cellY[4] = { 4, 57, 110, 163 };

const char* const emptyBoard = ". . . . / . . . . / . . . . / . . . .";
// Every arrow merges a pair here, each towards a different edge.
const char* const mergingBoard = "2 2 . . / 2 . . . / . . . . / . . . .";
// Full, with no equal neighbours.
const char* const stuckBoard = "2 4 2 4 / 4 2 4 2 / 2 4 2 4 / 4 2 4 2";

QFont boardFont(int pixelSize)
{
    QFont font(QStringLiteral("Sans"), -1, QFont::Bold);
    font.setPixelSize(pixelSize);
    return font;
}

// The draws that every scripted turn gets: the new tile's cell and value.
const QList<int> turnDraws = { 37, 5 };

// What the game core makes of one key code from the current state; the state
// and the random script are left as they were.
GameState afterKey(int code)
{
    const GameState before = GameState::now();
    ScriptedRandom::use(turnDraws);
    processKey(code);
    const GameState after = GameState::now();
    before.restore();
    ScriptedRandom::use(turnDraws);
    return after;
}

QImage rgb(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// The fully covered pixels of a message set in the large font at a baseline
// origin: the same on any ground, so they pin the text, its font and its
// place exactly.
QList<QPoint> messagePixels(const QSize& size, const QString& text, const QPoint& origin)
{
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(background);
    QPainter painter(&canvas);
    painter.setFont(boardFont(20));
    painter.setPen(QColor(overlayText));
    painter.drawText(origin, text);
    painter.end();
    return pixelsOf(canvas, overlayText, canvas.rect());
}

QPoint messageOrigin(const QSize& size, const QString& text)
{
    const int tw = QFontMetrics(boardFont(20)).horizontalAdvance(text);
    return QPoint(size.width() / 2 - tw / 2, size.height() / 2);
}

} // namespace

class TestWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Painting.
    void cellGrid();
    void tilePainting_data() { colourTable(); }
    void tilePainting();
    void textPlacement_data();
    void textPlacement();
    void tileShapes();
    void overlay_data();
    void overlay();
    void bufferKeepsFirstSize();

    // Score announcements.
    void firstPaintAtZeroAnnouncesNothing();
    void unchangedScoreAnnouncesNothing();
    void severalChangesAnnouncedOnceWithTheLatest();
    void resetAnnouncesZeroAtTheQueuedPaint();

    // Keys.
    void arrowKeys_data();
    void arrowKeys();
    void autoRepeatMovesEachTime();
    void pageKeysStartANewGame_data();
    void pageKeysStartANewGame();
    void unboundKeyOnStuckBoardShowsGameOver();
    void wonGameIgnoresArrowsAndTaps();
    void takesTheKeyboardFocus();

    // Taps.
    void taps_data();
    void taps();
    void tapsUseTheSizeOfTheLastPaint();
    void tapsOnAScaledScreen_data();
    void tapsOnAScaledScreen();
    void tapBeforeTheFirstPaintDoesNothing();
    void touchTaps_data();
    void touchTaps();

private:
    void colourTable();
    bool showView();
    QImage shot() { return rgb(view->grab()); }
    GameState sendKey(int qtKey, bool autoRepeat = false);

    std::unique_ptr<Widget> view;
    std::unique_ptr<QSignalSpy> scores;
};

void TestWidget::init()
{
    view = std::make_unique<Widget>();
    view->resize(240, 240);
    scores = std::make_unique<QSignalSpy>(view.get(), &Widget::scoreChanged);
    ScriptedRandom::use(turnDraws);
    GameState { emptyBoard, 0, 0, 0 }.restore();
}

void TestWidget::cleanup()
{
    scores.reset();
    view.reset();
}

bool TestWidget::showView()
{
    view->show();
    return QTest::qWaitForWindowExposed(view.get());
}

GameState TestWidget::sendKey(int qtKey, bool autoRepeat)
{
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(view.get(), &press);
    return GameState::now();
}

void TestWidget::cellGrid()
{
    view->rounded = false;
    const QImage image = shot();
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const int x = cellX[column];
            const int y = cellY[row];
            const QByteArray where = QByteArray::number(column) + "," + QByteArray::number(row);
            QVERIFY2(pixelAt(image, x, y) == emptyCell, where);
            QVERIFY2(pixelAt(image, x + 47, y + 47) == emptyCell, where);
            QVERIFY2(pixelAt(image, x - 1, y) == background, where);
            QVERIFY2(pixelAt(image, x, y - 1) == background, where);
            QVERIFY2(pixelAt(image, x + 48, y + 47) == background, where);
            QVERIFY2(pixelAt(image, x + 47, y + 48) == background, where);
        }
    }
    // Around the grid, the board background to the widget's edges.
    QVERIFY(pixelsOf(image, background, QRect(224, 0, 16, 240)).size() == 16 * 240);
    QVERIFY(pixelsOf(image, background, QRect(0, 211, 240, 29)).size() == 240 * 29);
    QVERIFY(pixelsOf(image, background, QRect(0, 0, 17, 240)).size() == 17 * 240);
}

void TestWidget::colourTable()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QRgb>("fill");
    QTest::addColumn<QRgb>("text");

    const QRgb dark = 0xFF776E65;
    const QRgb light = 0xFFF9F6F2;
    QTest::newRow("empty") << 0 << emptyCell << dark;
    QTest::newRow("2") << 2 << QRgb(0xFFEEE4DA) << dark;
    QTest::newRow("4") << 4 << QRgb(0xFFEDE0C8) << dark;
    QTest::newRow("8") << 8 << QRgb(0xFFF2B179) << dark;
    QTest::newRow("16") << 16 << QRgb(0xFFF59563) << light;
    QTest::newRow("32") << 32 << QRgb(0xFFF67C5F) << light;
    QTest::newRow("64") << 64 << QRgb(0xFFF65E3B) << light;
    QTest::newRow("128") << 128 << QRgb(0xFFEDCF72) << light;
    QTest::newRow("256") << 256 << QRgb(0xFFEDCC61) << light;
    QTest::newRow("512") << 512 << QRgb(0xFFEDC850) << light;
    QTest::newRow("1024") << 1024 << QRgb(0xFFEDC53F) << light;
    QTest::newRow("2^11") << 2048 << QRgb(0xFFEDC22E) << light;
    QTest::newRow("4096, beyond the table") << 4096 << emptyCell << light;
    QTest::newRow("1000, not a power of two") << 1000 << emptyCell << light;
    QTest::newRow("15, last dark") << 15 << emptyCell << dark;
    QTest::newRow("negative") << -2 << emptyCell << dark;
}

// Each value on its own, in rectangular tiles so that the whole square is
// fill: the fill, the number in its colour, inside and centred.
void TestWidget::tilePainting()
{
    QFETCH(int, value);
    QFETCH(QRgb, fill);
    QFETCH(QRgb, text);

    view->rounded = false;
    board[1 * 4 + 2] = value;
    const QImage image = shot();
    const QRect tile(cellX[2], cellY[1], 48, 48);

    QCOMPARE(pixelAt(image, tile.left(), tile.top()), fill);
    QCOMPARE(pixelAt(image, tile.right(), tile.bottom()), fill);
    QCOMPARE(pixelAt(image, tile.center().x(), tile.top() + 4), fill);

    // The gap around the tile stays background: nothing spills over.
    const QRect neighbourhood = tile.adjusted(-5, -5, 5, 5);
    QCOMPARE(pixelsOf(image, background, neighbourhood).size(), 58 * 58 - 48 * 48);
    const QRect ink = inkBox(image, fill, tile);
    if (value == 0) {
        QVERIFY2(!ink.isValid(), "an empty cell has no number");
        return;
    }
    QVERIFY(ink.isValid());
    QVERIFY2(!pixelsOf(image, text, ink).isEmpty(), "the number is set in the text colour");
    QVERIFY2(tile.adjusted(1, 8, -1, -8).contains(ink), qPrintable(QString::number(ink.width())));
    const double inkCentre = ink.left() + ink.width() / 2.0;
    const double tileCentre = tile.left() + 24.0;
    QVERIFY2(qAbs(inkCentre - tileCentre) <= 1.5,
        qPrintable(QStringLiteral("ink centre %1, tile centre %2").arg(inkCentre).arg(tileCentre)));
}

void TestWidget::textPlacement_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("baseline");

    QTest::newRow("2") << 2 << 20 << 1 << 30;
    QTest::newRow("64") << 64 << 20 << 1 << 30;
    QTest::newRow("99, last of the large band") << 99 << 20 << 1 << 30;
    QTest::newRow("100, first of the medium band") << 100 << 18 << 0 << 28;
    QTest::newRow("128") << 128 << 18 << 0 << 28;
    QTest::newRow("512") << 512 << 18 << 0 << 28;
    QTest::newRow("999") << 999 << 18 << 0 << 28;
    QTest::newRow("1000, small font but b = 3") << 1000 << 16 << -1 << 26;
    QTest::newRow("1001") << 1001 << 16 << -1 << 27;
    QTest::newRow("1024") << 1024 << 16 << -1 << 27;
    QTest::newRow("2^11") << 2048 << 16 << -1 << 27;
    QTest::newRow("4096") << 4096 << 16 << -1 << 27;
    QTest::newRow("16384, wider than the tile") << 16384 << 16 << -1 << 27;
    QTest::newRow("negative") << -8 << 20 << 1 << 30;
}

// The number as the band sets it: the band's font, its baseline start at
// x + (48 - tw + a) / 2 and at the band's baseline, compared pixel for pixel
// with the same text set there by hand.
void TestWidget::textPlacement()
{
    QFETCH(int, value);
    QFETCH(int, pixelSize);
    QFETCH(int, a);
    QFETCH(int, baseline);

    view->rounded = false;
    const QImage plain = shot();
    // The last cell of the top row: anything wider than the tile spills
    // onto cells painted before it or onto the background.
    board[3] = value;
    const QImage drawn = shot();

    const QString text = QString::number(value);
    const QFont font = boardFont(pixelSize);
    const int tw = QFontMetrics(font).horizontalAdvance(text);
    const int x = cellX[3];
    const int y = cellY[0];
    QImage expected = plain;
    QPainter painter(&expected);
    painter.fillRect(x, y, 48, 48, QColor(tileColor(value)));
    painter.setPen(QColor(textColor(value)));
    painter.setFont(font);
    // Division truncating towards zero, also for text wider than the tile.
    const int numerator = 48 - tw + a;
    const int dx = numerator < 0 ? -(-numerator / 2) : numerator / 2;
    painter.drawText(x + dx, y + baseline, text);
    painter.end();

    QCOMPARE(drawn, expected);
}

// Only the corners change with the shape: the rounded tile leaves the
// background at its corner pixel, the square one fills it.
void TestWidget::tileShapes()
{
    setBoard("2 4 8 16 / 32 64 128 256 / 512 1024 2048 4096 / . 2 4 8");
    view->rounded = true;
    const QImage round = shot();
    view->rounded = false;
    const QImage square = shot();

    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const int x = cellX[column];
            const int y = cellY[row];
            const QRgb fill = tileColor(board[row * 4 + column]);
            QCOMPARE(pixelAt(square, x, y), fill);
            QCOMPARE(pixelAt(round, x, y), background);
            QCOMPARE(pixelAt(round, x + 47, y + 47), background);
            QCOMPARE(pixelAt(round, x + 24, y), fill);
            QCOMPARE(pixelAt(round, x, y + 24), fill);
            // Corners of radius 36 % of the half side, about 8.6 px, at all
            // four corners alike.
            for (int corner = 0; corner < 4; ++corner) {
                const auto at = [&](int dx, int dy) {
                    return pixelAt(round, corner & 1 ? x + 47 - dx : x + dx,
                        corner & 2 ? y + 47 - dy : y + dy);
                };
                QCOMPARE(at(4, 0), background);
                QCOMPARE(at(0, 4), background);
                QCOMPARE(at(2, 2), background);
                QCOMPARE(at(8, 0), fill);
                QCOMPARE(at(0, 8), fill);
                QCOMPARE(at(4, 4), fill);
            }
        }
    }

    // Every pixel that differs lies in a corner of some tile.
    int differing = 0;
    for (int py = 0; py < 240; ++py) {
        for (int px = 0; px < 240; ++px) {
            if (pixelAt(round, px, py) == pixelAt(square, px, py))
                continue;
            ++differing;
            const int column = (px - cellX[0]) / 53;
            const int row = (py - cellY[0]) / 53;
            const int inX = px - cellX[column];
            const int inY = py - cellY[row];
            const bool nearCornerX = inX < 10 || inX > 37;
            const bool nearCornerY = inY < 10 || inY > 37;
            QVERIFY2(nearCornerX && nearCornerY,
                qPrintable(QStringLiteral("(%1, %2) differs").arg(px).arg(py)));
        }
    }
    QVERIFY(differing > 16 * 4);
}

void TestWidget::overlay_data()
{
    QTest::addColumn<int>("won");
    QTest::addColumn<int>("over");
    QTest::addColumn<QString>("message");

    QTest::newRow("playing") << 0 << 0 << QString();
    QTest::newRow("won") << 1 << 0 << QStringLiteral("You won!");
    QTest::newRow("over") << 0 << 1 << QStringLiteral("Game Over!");
    QTest::newRow("won and over: the win shows") << 1 << 1 << QStringLiteral("You won!");
    QTest::newRow("won flag from a file") << 7 << 0 << QStringLiteral("You won!");
    QTest::newRow("over flag from a file") << 0 << -1 << QStringLiteral("Game Over!");
}

void TestWidget::overlay()
{
    QFETCH(int, won);
    QFETCH(int, over);
    QFETCH(QString, message);

    setBoard("2 4 8 16 / 32 64 128 256 / 512 1024 2048 . / . . . .");
    gameWon = won;
    gameOver = over;
    const QImage image = shot();

    // The message in dark red, centred on the board.
    const QList<QPoint> expected = message.isEmpty()
        ? QList<QPoint>()
        : messagePixels(image.size(), message, messageOrigin(image.size(), message));
    QCOMPARE(pixelsOf(image, overlayText, image.rect()), expected);

    // A sparse grey screen over everything: over the bare background strip on
    // the left, and over a tile, which still shows between the dots.
    const QRect strip(0, 0, 17, 240);
    const int greyDots = pixelsOf(image, overlayGrey, strip).size();
    const int bare = pixelsOf(image, background, strip).size();
    QCOMPARE(greyDots + bare, strip.width() * strip.height());
    const QRect tile(cellX[0] + 12, cellY[3] + 12, 24, 24);
    if (message.isEmpty()) {
        QCOMPARE(greyDots, 0);
        QCOMPARE(pixelsOf(image, emptyCell, tile).size(), 24 * 24);
    } else {
        QVERIFY(greyDots > 0);
        QVERIFY2(bare > greyDots, "the screen is sparse");
        const int dotsOnTile = pixelsOf(image, overlayGrey, tile).size();
        QVERIFY(dotsOnTile > 0);
        QCOMPARE(pixelsOf(image, emptyCell, tile).size() + dotsOnTile, 24 * 24);
    }
}

// The buffer is made at the first paint's size and kept. After the widget has
// grown, the recorded size, the fill, the tile offset and the message follow
// it, but the buffer only covers its own area; beyond it the board background
// shows.
void TestWidget::bufferKeepsFirstSize()
{
    view->rounded = false;
    setBoard("2 . . . / . . . . / . . . . / . . . .");
    gameOver = 1;
    QVERIFY(showView());
    const QImage first = shot();
    QCOMPARE(pixelAt(first, cellX[0], cellY[0]), tileColor(2));

    view->resize(300, 320);
    const QImage grown = shot();
    QCOMPARE(grown.size(), QSize(300, 320));

    // The grid moved to 10 + 300 / 32 = 19.
    QRect tile;
    for (const QPoint& p : pixelsOf(grown, tileColor(2), QRect(0, 0, 100, 100)))
        tile |= QRect(p, QSize(1, 1));
    QCOMPARE(tile, QRect(19, 4, 48, 48));

    const QSize grownSize(300, 320);
    QCOMPARE(pixelsOf(grown, overlayText, grown.rect()),
        messagePixels(grownSize, QStringLiteral("Game Over!"),
            messageOrigin(grownSize, QStringLiteral("Game Over!"))));

    const QRect right(240, 0, 60, 320);
    const QRect below(0, 240, 240, 80);
    QCOMPARE(pixelsOf(grown, background, right).size(), 60 * 320);
    QCOMPARE(pixelsOf(grown, background, below).size(), 240 * 80);
    QVERIFY(!pixelsOf(grown, overlayGrey, QRect(0, 0, 240, 240)).isEmpty());

    // The taps follow the size of that paint, 300 x 320 (blocks of 75 x 80):
    // a tap at (290, 200) is in the right region, where at 240 x 240 it
    // would miss the widget's blocks altogether.
    gameOver = 0;
    setBoard(mergingBoard);
    const GameState expected = afterKey(PhoneKey::Right);
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(290, 200));
    QCOMPARE(GameState::now().text(), expected.text());
}

void TestWidget::firstPaintAtZeroAnnouncesNothing()
{
    QVERIFY(showView());
    shot();
    QCOMPARE(scores->count(), 0);
}

void TestWidget::unchangedScoreAnnouncesNothing()
{
    score = 8;
    shot();
    QCOMPARE(scores->count(), 1);
    QCOMPARE(scores->at(0).at(0).toInt(), 8);
    shot();
    shot();
    QCOMPARE(scores->count(), 1);
}

void TestWidget::severalChangesAnnouncedOnceWithTheLatest()
{
    shot();
    score = 4;
    score = 12;
    score = 20;
    shot();
    QCOMPARE(scores->count(), 1);
    QCOMPARE(scores->at(0).at(0).toInt(), 20);

    // A score put back to the announced one between two paints is no change.
    score = 36;
    score = 20;
    shot();
    QCOMPARE(scores->count(), 1);
}

// reset() starts the new game at once but only queues the paint; the paint
// then announces the new score.
void TestWidget::resetAnnouncesZeroAtTheQueuedPaint()
{
    QVERIFY(showView());
    score = 100;
    view->repaint();
    QCOMPARE(scores->count(), 1);

    ScriptedRandom::use({ 10, 20, 30, 40 });
    view->reset();
    QCOMPARE(score, 0);
    QCOMPARE(boardText(), testing::canonical(". 2 . . / . 2 . . / . . . . / . . . ."));
    QCOMPARE(scores->count(), 1);

    QVERIFY(scores->wait());
    QCOMPARE(scores->count(), 2);
    QCOMPARE(scores->at(1).at(0).toInt(), 0);
}

void TestWidget::arrowKeys_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("code");

    QTest::newRow("left") << int(Qt::Key_Left) << int(GameKey::Left);
    QTest::newRow("right") << int(Qt::Key_Right) << int(GameKey::Right);
    QTest::newRow("up") << int(Qt::Key_Up) << int(GameKey::Up);
    QTest::newRow("down") << int(Qt::Key_Down) << int(GameKey::Down);
}

// An arrow key makes the game core's move for the phone's code, and the view
// is repainted before the event returns (the paint announces the score).
void TestWidget::arrowKeys()
{
    QFETCH(int, qtKey);
    QFETCH(int, code);

    QVERIFY(showView());
    setBoard(mergingBoard);
    const GameState expected = afterKey(code);
    QCOMPARE(expected.score, 4);

    QCOMPARE(sendKey(qtKey).text(), expected.text());
    QCOMPARE(scores->count(), 1);
    QCOMPARE(scores->at(0).at(0).toInt(), 4);
}

void TestWidget::autoRepeatMovesEachTime()
{
    QVERIFY(showView());
    setBoard("2 2 4 8 / . . . . / . . . . / . . . .");
    sendKey(Qt::Key_Left);
    QCOMPARE(score, 4);
    ScriptedRandom::use(turnDraws);
    const GameState expected = afterKey(PhoneKey::Left);
    QVERIFY(expected.score > 4);
    QCOMPARE(sendKey(Qt::Key_Left, true).text(), expected.text());
    QCOMPARE(scores->count(), 2);
}

void TestWidget::pageKeysStartANewGame_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::newRow("page up") << int(Qt::Key_PageUp);
    QTest::newRow("page down") << int(Qt::Key_PageDown);
}

void TestWidget::pageKeysStartANewGame()
{
    QFETCH(int, qtKey);

    QVERIFY(showView());
    setBoard(stuckBoard);
    score = 500;
    gameWon = 1;
    gameOver = 1;
    view->repaint();
    QCOMPARE(scores->count(), 1);

    ScriptedRandom::use({ 10, 20, 30, 40 });
    const GameState after = sendKey(qtKey);
    QCOMPARE(after.text(), GameState({ ". 2 . . / . 2 . . / . . . . / . . . .", 0, 0, 0 }).text());
    QCOMPARE(scores->count(), 2);
    QCOMPARE(scores->at(1).at(0).toInt(), 0);
    QVERIFY(pixelsOf(shot(), overlayText, QRect(0, 0, 240, 240)).isEmpty());
}

void TestWidget::unboundKeyOnStuckBoardShowsGameOver()
{
    QVERIFY(showView());
    setBoard(stuckBoard);
    const GameState before = GameState::now();
    const GameState after = sendKey(Qt::Key_A);
    QCOMPARE(after.cells, before.cells);
    QCOMPARE(after.over, 1);
    QCOMPARE(after.won, 0);

    const QImage image = shot();
    const QString message = QStringLiteral("Game Over!");
    QCOMPARE(pixelsOf(image, overlayText, image.rect()),
        messagePixels(image.size(), message, messageOrigin(image.size(), message)));
}

void TestWidget::wonGameIgnoresArrowsAndTaps()
{
    QVERIFY(showView());
    shot();
    setBoard(mergingBoard);
    score = 4000;
    gameWon = 1;
    const GameState before = GameState::now();
    for (int key : { Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down })
        QCOMPARE(sendKey(key).text(), before.text());
    for (QPoint tap : { QPoint(120, 10), QPoint(120, 230), QPoint(10, 120), QPoint(230, 120) }) {
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, tap);
        QCOMPARE(GameState::now().text(), before.text());
    }
    ScriptedRandom::use({ 10, 20, 30, 40 });
    QCOMPARE(sendKey(Qt::Key_PageUp).score, 0);
    QCOMPARE(gameWon, 0);
}

// In a window with other widgets, the view holds the keyboard focus from the
// start, without anyone giving it, and the window's arrow keys reach it.
void TestWidget::takesTheKeyboardFocus()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Score: 0")));
    auto* board = new Widget;
    board->setFixedSize(240, 240);
    layout->addWidget(board);
    QCOMPARE(board->focusPolicy(), Qt::StrongFocus);

    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), board);

    ScriptedRandom::use(turnDraws);
    GameState { mergingBoard, 0, 0, 0 }.restore();
    const GameState expected = afterKey(PhoneKey::Left);
    QTest::keyClick(window.windowHandle(), Qt::Key_Left);
    QCOMPARE(GameState::now().text(), expected.text());
}

void TestWidget::taps_data()
{
    QTest::addColumn<QPoint>("tap");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("code"); // NoKey: no region

    const Qt::MouseButton left = Qt::LeftButton;
    // 240 x 240: blocks of W = H = 60.
    QTest::newRow("top middle") << QPoint(120, 10) << left << int(GameKey::Up);
    QTest::newRow("bottom middle") << QPoint(120, 230) << left << int(GameKey::Down);
    QTest::newRow("left middle") << QPoint(10, 120) << left << int(GameKey::Left);
    QTest::newRow("right middle") << QPoint(230, 120) << left << int(GameKey::Right);
    QTest::newRow("centre") << QPoint(120, 120) << left << int(GameKey::NoKey);
    QTest::newRow("top left corner") << QPoint(10, 10) << left << int(GameKey::NoKey);
    QTest::newRow("top right corner") << QPoint(230, 10) << left << int(GameKey::NoKey);
    QTest::newRow("bottom left corner") << QPoint(10, 230) << left << int(GameKey::NoKey);
    QTest::newRow("bottom right corner") << QPoint(230, 230) << left << int(GameKey::NoKey);
    QTest::newRow("up, x = 3W - 1") << QPoint(179, 10) << left << int(GameKey::Up);
    QTest::newRow("up, x = 3W: corner") << QPoint(180, 10) << left << int(GameKey::NoKey);
    QTest::newRow("up, x = W") << QPoint(60, 10) << left << int(GameKey::Up);
    QTest::newRow("up, x = W - 1: corner") << QPoint(59, 10) << left << int(GameKey::NoKey);
    QTest::newRow("up, y = 0") << QPoint(120, 0) << left << int(GameKey::Up);
    QTest::newRow("up, y = H - 1") << QPoint(120, 59) << left << int(GameKey::Up);
    QTest::newRow("y = H: centre") << QPoint(120, 60) << left << int(GameKey::NoKey);
    QTest::newRow("down, y = 3H") << QPoint(120, 180) << left << int(GameKey::Down);
    QTest::newRow("down, y = 4H - 1") << QPoint(120, 239) << left << int(GameKey::Down);
    QTest::newRow("left, x = W - 1") << QPoint(59, 120) << left << int(GameKey::Left);
    QTest::newRow("x = W: centre") << QPoint(60, 120) << left << int(GameKey::NoKey);
    QTest::newRow("left, x = 0, y = H") << QPoint(0, 60) << left << int(GameKey::Left);
    QTest::newRow("left, y = 3H - 1") << QPoint(10, 179) << left << int(GameKey::Left);
    QTest::newRow("left, y = 3H: corner") << QPoint(10, 180) << left << int(GameKey::NoKey);
    QTest::newRow("right, x = 3W") << QPoint(180, 120) << left << int(GameKey::Right);
    QTest::newRow("x = 3W - 1: centre") << QPoint(179, 120) << left << int(GameKey::NoKey);
    QTest::newRow("right, x = 4W - 1") << QPoint(239, 120) << left << int(GameKey::Right);
    QTest::newRow("right button") << QPoint(120, 10) << Qt::RightButton << int(GameKey::Up);
}

// A tap acts as the region's key, or as nothing; the view is repainted
// before the event returns in every case (the paint announces the score
// that was set behind its back).
void TestWidget::taps()
{
    QFETCH(QPoint, tap);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, code);

    QVERIFY(showView());
    shot();
    setBoard(mergingBoard);
    score = 50;
    const GameState before = GameState::now();
    const GameState expected = code == GameKey::NoKey ? before : afterKey(code);
    QCOMPARE(expected.score, code == GameKey::NoKey ? 50 : 54);

    QTest::mouseClick(view.get(), button, Qt::NoModifier, tap);
    QCOMPARE(GameState::now().text(), expected.text());
    QCOMPARE(scores->count(), 1);
    QCOMPARE(scores->at(0).at(0).toInt(), expected.score);
}

// The regions lie on the size of the last paint, not the live size.
void TestWidget::tapsUseTheSizeOfTheLastPaint()
{
    shot(); // recorded 240 x 240
    view->resize(400, 400);
    setBoard(mergingBoard);
    const GameState expected = afterKey(PhoneKey::Right);
    // At 400 x 400 this would be the centre; at 240 x 240 it is right.
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(230, 120));
    QCOMPARE(GameState::now().text(), expected.text());
}

void TestWidget::tapsOnAScaledScreen_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QPoint>("tap"); // in the window's pixels, within the view
    QTest::addColumn<int>("code"); // NoKey: no region

    // The view is the phone's 240 x 258, in blocks of W = 60 by H = 64 phone
    // pixels; a tap acts on the phone pixel drawn under it.
    QTest::newRow("1.5: top middle") << 1.5 << QPoint(180, 15) << int(GameKey::Up);
    QTest::newRow("1.5: x = 268, phone 178.7: up") << 1.5 << QPoint(268, 15) << int(GameKey::Up);
    QTest::newRow("1.5: x = 269, phone 179.3: up") << 1.5 << QPoint(269, 15) << int(GameKey::Up);
    QTest::newRow("1.5: x = 270, phone 180: corner")
        << 1.5 << QPoint(270, 15) << int(GameKey::NoKey);
    QTest::newRow("1.5: x = 89, phone 59.3: left") << 1.5 << QPoint(89, 193) << int(GameKey::Left);
    QTest::newRow("1.5: x = 90, phone 60: centre") << 1.5 << QPoint(90, 193) << int(GameKey::NoKey);
    QTest::newRow("1.5: y = 95, phone 63.3: up") << 1.5 << QPoint(180, 95) << int(GameKey::Up);
    QTest::newRow("1.5: y = 96, phone 64: centre") << 1.5 << QPoint(180, 96) << int(GameKey::NoKey);
    QTest::newRow("1.5: y = 287, phone 191.3: centre")
        << 1.5 << QPoint(180, 287) << int(GameKey::NoKey);
    QTest::newRow("1.5: y = 288, phone 192: down") << 1.5 << QPoint(180, 288) << int(GameKey::Down);
    QTest::newRow("1.5: right middle") << 1.5 << QPoint(350, 193) << int(GameKey::Right);
    QTest::newRow("1.25: x = 224, phone 179.2: up") << 1.25 << QPoint(224, 10) << int(GameKey::Up);
    QTest::newRow("1.25: x = 225, phone 180: corner")
        << 1.25 << QPoint(225, 10) << int(GameKey::NoKey);
    QTest::newRow("2: x = 359, phone 179.5: up") << 2.0 << QPoint(359, 10) << int(GameKey::Up);
    QTest::newRow("2: x = 360, phone 180: corner") << 2.0 << QPoint(360, 10) << int(GameKey::NoKey);
    QTest::newRow("2: last pixel, right band") << 2.0 << QPoint(479, 258) << int(GameKey::Right);
    QTest::newRow("2: bottom middle") << 2.0 << QPoint(240, 500) << int(GameKey::Down);
    QTest::newRow("3: x = 539, phone 179.7: up") << 3.0 << QPoint(539, 30) << int(GameKey::Up);
    QTest::newRow("3: x = 540, phone 180: corner") << 3.0 << QPoint(540, 30) << int(GameKey::NoKey);
    QTest::newRow("3: x = 0, y = 192, phone 0, 64: left")
        << 3.0 << QPoint(0, 192) << int(GameKey::Left);
    QTest::newRow("3: y = 191, phone 63.7: corner") << 3.0 << QPoint(0, 191) << int(GameKey::NoKey);
}

// In a main window that shows the phone's screen larger, a tap acts on the
// region of the phone's screen drawn under it.
void TestWidget::tapsOnAScaledScreen()
{
    QFETCH(qreal, scale);
    QFETCH(QPoint, tap);
    QFETCH(int, code);

    testing::MainScreen window(QSize(qRound(240 * scale), qRound(320 * scale)));
    Widget* board = window.view;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    board->grab(); // a paint records the size
    QVERIFY(board->rect().contains(tap));

    setBoard(mergingBoard);
    const GameState before = GameState::now();
    const GameState expected = code == GameKey::NoKey ? before : afterKey(code);
    QTest::mouseClick(board, Qt::LeftButton, Qt::NoModifier, tap);
    QCOMPARE(GameState::now().text(), expected.text());
}

void TestWidget::tapBeforeTheFirstPaintDoesNothing()
{
    setBoard(mergingBoard);
    const GameState before = GameState::now();
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 120));
    QCOMPARE(GameState::now().text(), before.text());
}

void TestWidget::touchTaps_data()
{
    QTest::addColumn<QPoint>("tap");
    QTest::addColumn<int>("code"); // NoKey: no region
    QTest::newRow("top middle") << QPoint(120, 10) << int(GameKey::Up);
    QTest::newRow("bottom middle") << QPoint(120, 230) << int(GameKey::Down);
    QTest::newRow("left middle") << QPoint(10, 120) << int(GameKey::Left);
    QTest::newRow("right middle") << QPoint(230, 120) << int(GameKey::Right);
    QTest::newRow("centre") << QPoint(120, 120) << int(GameKey::NoKey);
}

// A finger on a phone's touch screen: the touch comes as a touch event, and
// Qt makes a mouse press of it for a widget that does not take touches. One
// tap is one move, never two (the touch and the press made of it).
void TestWidget::touchTaps()
{
    QFETCH(QPoint, tap);
    QFETCH(int, code);
    static QPointingDevice* const finger
        = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);

    QVERIFY(showView());
    shot();
    setBoard(mergingBoard);
    const GameState before = GameState::now();
    const GameState once = code == GameKey::NoKey ? before : afterKey(code);
    if (code != GameKey::NoKey) {
        // This board tells one move from two: a second one changes it again.
        once.restore();
        ScriptedRandom::use({ 11, 3 });
        processKey(code);
        QVERIFY(GameState::now().text() != once.text());
        before.restore();
        ScriptedRandom::use(turnDraws);
    }

    QTest::touchEvent(view.get(), finger).press(0, tap, view.get());
    QTest::touchEvent(view.get(), finger).release(0, tap, view.get());
    QCOMPARE(GameState::now().text(), once.text());
    // A second tap makes the second move: each tap counts.
    if (code != GameKey::NoKey) {
        QTest::touchEvent(view.get(), finger).press(0, tap, view.get());
        QTest::touchEvent(view.get(), finger).release(0, tap, view.get());
        QVERIFY(GameState::now().text() != once.text());
    }
}

QTEST_MAIN(TestWidget)
#include "tst_widget.moc"
