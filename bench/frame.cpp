// SPDX-License-Identifier: MIT
// One arrow key to the finished frame: a key event through the board view's
// keyPressEvent, the turn, and the repaint of the whole view that the key
// asks for, in the view's place in a window of the main window's size.
// bench/run.sh runs it on Qt's offscreen platform once per screen density,
// on a screen that Qt scales by 1, 2 or 3 as it does a desktop's of that
// density, with a backing store to match; figures at 2 and 3 carry the
// suffix .dpr2 or .scale3.
//
// The floors paint the board that the view shows after the same key, at the
// same density, and copy it to the screen in the paint event of a widget of
// their own in the view's place, as any widget program must, pixel for pixel
// as the view does (tilelook::copy):
//   frame.floor       bare QPainter calls, every colour, font, string and
//                     position worked out beforehand (view/tilelook's faces);
//   frame.blit.floor  16 copies of tiles prepared before the timing, into a
//                     buffer that holds the background between them;
//   frame.blit.image.floor  the same, copied into a plain image instead of
//                     the screen ("ratio frame.repaint" is the blit floor
//                     against it: what Qt's repaint adds to any frame).
// Frames of play press each key on the board the previous frame showed,
// against the blit floor showing the same boards. Every floor's picture is
// checked against the view's before anything is timed.
#include "allocationcounter.h"
#include "figures.h"
#include "game.h"
#include "positions.h"
#include "tilelook.h"
#include "widget.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QtMath>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The board view's place in the 240 x 320 main window: below the 28-pixel
// title bar, above the 34-pixel soft-key bar.
const int windowWidth = 240;
const int windowHeight = 320;
const int viewTop = 28;
const int viewHeight = 258;

const Qt::Key keys[4] = { Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down };

// Boards on which the game goes on after each of the four keys (the rare
// last frame of a game, under the "Game Over!" screen, costs several
// ordinary frames), and what each key makes of them. Frame i presses a key
// on board i mod 256, the next key at each pass over the boards, so that
// each frame shows a board unrelated to the one before (nearly every cell
// changes) and even a short repetition presses all four keys.
const int boardCount = 256;
std::vector<positions::Position> boards;
std::vector<positions::Position> after[4];

int boardOf(long i)
{
    return static_cast<int>(i % boardCount);
}
int keyOf(long i)
{
    return static_cast<int>((i + i / boardCount) % 4);
}
const positions::Position& shownAfter(long i)
{
    return after[keyOf(i)][boardOf(i)];
}

// --- The floors ---------------------------------------------------------------

int exponent(int value)
{
    int e = 0;
    while (value > 1 && e < 11) {
        value >>= 1;
        ++e;
    }
    return e;
}

struct Floor
{
    tilelook::Fonts fonts = tilelook::makeFonts();
    tilelook::Face faces[12]; // the empty cell, then 2^1 to 2^11
    QPixmap tiles[12];
    QPixmap buffer;
    QImage image; // of the window's size, shown on no screen

    explicit Floor(qreal ratio)
        : buffer(qCeil(windowWidth * ratio), qCeil(viewHeight * ratio))
        , image(qCeil(windowWidth * ratio), qCeil(windowHeight * ratio), QImage::Format_RGB32)
    {
        buffer.setDevicePixelRatio(ratio);
        buffer.fill(QColor(tilelook::boardBackground));
        image.setDevicePixelRatio(ratio);
        for (int e = 0; e < 12; ++e) {
            faces[e] = tilelook::face(fonts, e == 0 ? 0 : 1 << e);
            tiles[e] = tilelook::prepared(fonts, e == 0 ? 0 : 1 << e, ratio, true);
        }
    }
    ~Floor()
    {
        delete fonts.large;
        delete fonts.medium;
        delete fonts.small;
    }

    void paint(const int* cells)
    {
        QPainter p(&buffer);
        p.fillRect(0, 0, windowWidth, viewHeight, QColor(tilelook::boardBackground));
        for (int i = 0; i < 16; ++i) {
            const QPoint at = tilelook::cellPlace(i % 4, i / 4, windowWidth);
            tilelook::draw(&p, faces[exponent(cells[i])], at.x(), at.y(), true);
        }
    }

    void blit(const int* cells)
    {
        QPainter p(&buffer);
        for (int i = 0; i < 16; ++i)
            tilelook::copy(
                &p, tilelook::cellPlace(i % 4, i / 4, windowWidth), tiles[exponent(cells[i])]);
    }

    void copyToImage()
    {
        QPainter s(&image);
        tilelook::copy(&s, QPoint(0, viewTop), buffer);
    }
};

// A floor on the screen: paints the board into the floor's buffer and
// copies the buffer, in its paint event.
class FloorView : public QWidget
{
public:
    FloorView(Floor* f, bool bare)
        : QWidget(new QWidget)
        , floor(f)
        , bare(bare)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    void showBoard(const int* board)
    {
        cells = board;
        repaint(0, 0, windowWidth, viewHeight);
    }

    const int* cells = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (cells && bare)
            floor->paint(cells);
        else if (cells)
            floor->blit(cells);
        QPainter screen(this);
        tilelook::copy(&screen, QPoint(0, 0), floor->buffer);
    }

private:
    Floor* floor;
    bool bare;
};

// Shows the widget's window, of the main window's size, with the widget in
// the view's place.
void place(QWidget* view)
{
    view->window()->setFixedSize(windowWidth, windowHeight);
    view->setGeometry(0, viewTop, windowWidth, viewHeight);
    view->window()->show();
}

// --- Frames of play -----------------------------------------------------------
// Stretches of games, each from a mid-game board and the draws it was played
// with, to before its game ends: a key changes a few cells, as in play.

struct PlayFrame
{
    int key; // 0 to 3
    const positions::Position* start; // where a stretch begins, else null
    std::uint32_t draws;
    positions::Position shown;
};
const int playFrames = 1024;
std::vector<PlayFrame> play;

void makePlay()
{
    for (std::size_t b = 0; static_cast<int>(play.size()) < playFrames; ++b) {
        const positions::Position& start = boards[b % boards.size()];
        positions::load(start);
        positions::drawState = 1000 + static_cast<std::uint32_t>(b);
        std::uint32_t choose = 77u * static_cast<std::uint32_t>(b) + 1;
        for (int n = 0; n < 64 && static_cast<int>(play.size()) < playFrames; ++n) {
            const std::uint32_t draws = positions::drawState;
            choose = choose * 1103515245u + 12345u;
            const int k = static_cast<int>((choose >> 16) % 4);
            processKey(positions::arrows[k]);
            if (gameOver != 0 || gameWon != 0)
                break;
            PlayFrame f { k, n == 0 ? &start : nullptr, draws, {} };
            std::memcpy(f.shown.cells, board, sizeof board);
            play.push_back(f);
        }
    }
}

void playFrame(Widget* view, long i)
{
    const PlayFrame& f = play[i % playFrames];
    if (f.start) {
        positions::load(*f.start);
        positions::drawState = f.draws;
    }
    QKeyEvent press(QEvent::KeyPress, keys[f.key], Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
}

// --- Checks -------------------------------------------------------------------

// The view's own picture, grabbed, against a floor's.
bool samePicture(Widget* view, const QImage& floor)
{
    const QImage a = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return a == floor.convertToFormat(QImage::Format_RGB32);
}

template <typename Step> double allocationsPerFrame(Step step)
{
    const int frames = 1000;
    const std::uint64_t before = allocations::count();
    for (int i = 0; i < frames; ++i)
        step(i);
    return static_cast<double>(allocations::count() - before) / frames;
}

int fail(const char* what)
{
    std::fprintf(stderr, "frame: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    Widget* view = new Widget(new QWidget);
    const qreal ratio = view->devicePixelRatio();
    if (ratio != 1 && ratio != 2 && ratio != 3)
        return fail("the screen's device pixel ratio is not 1, 2 or 3 (bench/run.sh sets it)");
    const std::string suffix = ratio == 2 ? ".dpr2" : ratio == 3 ? ".scale3" : "";
    Floor floor(ratio);
    FloorView* bare = new FloorView(&floor, true);
    FloorView* blit = new FloorView(&floor, false);
    for (QWidget* w :
        { static_cast<QWidget*>(view), static_cast<QWidget*>(bare), static_cast<QWidget*>(blit) }) {
        place(w);
        app.processEvents();
        QBackingStore* store = w->window()->backingStore();
        if (!store || !store->paintDevice() || store->paintDevice()->devicePixelRatio() != ratio)
            return fail("a window's backing store is not at the screen's ratio");
    }

    for (const positions::Position& p : positions::midGame(2 * boardCount)) {
        bool goesOn = true;
        for (const int key : positions::arrows) {
            const std::uint32_t draws = positions::drawState;
            positions::load(p);
            processKey(key);
            goesOn = goesOn && gameOver == 0 && gameWon == 0;
            positions::drawState = draws;
        }
        if (goesOn && static_cast<int>(boards.size()) < boardCount)
            boards.push_back(p);
    }
    if (static_cast<int>(boards.size()) < boardCount)
        return fail("too few boards in play");
    for (int k = 0; k < 4; ++k) {
        QKeyEvent press(QEvent::KeyPress, keys[k], Qt::NoModifier);
        for (const positions::Position& p : boards) {
            positions::load(p);
            QCoreApplication::sendEvent(view, &press);
            positions::Position shown;
            std::memcpy(shown.cells, board, sizeof board);
            after[k].push_back(shown);
        }
    }

    // The same picture from every floor, on a few boards after each key.
    for (long i = 0; i < 4L * boardCount; i += 37) {
        positions::load(shownAfter(i));
        bare->cells = blit->cells = shownAfter(i).cells;
        floor.blit(shownAfter(i).cells);
        floor.copyToImage();
        const QImage copied = floor.image.copy(
            0, qCeil(viewTop * ratio), floor.buffer.width(), floor.buffer.height());
        if (!samePicture(view, bare->grab().toImage()) || !samePicture(view, blit->grab().toImage())
            || !samePicture(view, copied))
            return fail("a floor's picture differs from the view's");
    }
    // Play replayed through the view shows what it was played to.
    makePlay();
    for (long i = 0; i < playFrames; ++i)
        playFrame(view, i);
    blit->cells = play.back().shown.cells;
    if (std::memcmp(board, play.back().shown.cells, sizeof board) != 0
        || !samePicture(view, blit->grab().toImage()))
        return fail("the view did not replay the game");

    const auto oursStep = [view](long i) {
        positions::load(boards[boardOf(i)]);
        QKeyEvent press(QEvent::KeyPress, keys[keyOf(i)], Qt::NoModifier);
        QCoreApplication::sendEvent(view, &press);
    };
    const auto bareStep = [bare](long i) { bare->showBoard(shownAfter(i).cells); };
    figures::add("frame", oursStep);
    figures::add("frame.floor", bareStep);
    figures::add("frame.blit.floor", [blit](long i) { blit->showBoard(shownAfter(i).cells); });
    figures::add("frame.blit.image.floor", [&floor](long i) {
        floor.blit(shownAfter(i).cells);
        floor.copyToImage();
        benchmark::DoNotOptimize(floor.image.constBits());
    });
    figures::add("frame.play", [view](long i) { playFrame(view, i); });
    figures::add("frame.blit.play.floor",
        [blit](long i) { blit->showBoard(play[i % playFrames].shown.cells); });
    const figures::Figures run = figures::run(argc, argv);
    const double oursMade = allocationsPerFrame(oursStep);
    const double floorMade = allocationsPerFrame(bareStep);

    // Each figure's name carries the density's suffix after its first part.
    const auto named = [&suffix](const char* name, const char* rest = "") {
        return std::string(name) + suffix + rest;
    };
    const auto us = [&run](const char* name) { return run.seconds(name) * 1e6; };
    const double frame = us("frame");
    const double bareRatio = run.ratio("frame", "frame.floor");
    const double blitRatio = run.ratio("frame", "frame.blit.floor");
    figures::value(named("frame"), frame, "us");
    figures::value(named("frame", ".floor"), us("frame.floor"), "us");
    figures::ratio(named("frame"), bareRatio);
    figures::value(named("frame.blit", ".floor"), us("frame.blit.floor"), "us");
    figures::ratio(named("frame.blit"), blitRatio);
    figures::value(named("frame.blit.image", ".floor"), us("frame.blit.image.floor"), "us");
    figures::ratio(named("frame.blit.image"), run.ratio("frame", "frame.blit.image.floor"));
    figures::ratio(named("frame.repaint"), run.ratio("frame.blit.floor", "frame.blit.image.floor"));
    figures::value(named("frame.play"), us("frame.play"), "us");
    figures::value(named("frame.blit.play", ".floor"), us("frame.blit.play.floor"), "us");
    figures::ratio(named("frame.blit.play"), run.ratio("frame.play", "frame.blit.play.floor"));
    figures::value(named("frame", ".allocations"), oursMade, "per frame");
    figures::value(named("frame", ".floor.allocations"), floorMade, "per frame");
    if (ratio == 1) {
        figures::goal("frame <= 167 us", frame <= 167);
        figures::goal("ratio frame <= 0.3", bareRatio <= 0.3);
    } else {
        figures::goal("ratio " + named("frame") + " <= 0.35", bareRatio <= 0.35);
    }
    figures::goal("ratio " + named("frame.blit") + " <= 1.25", blitRatio <= 1.25);

    delete view->window();
    delete bare->window();
    delete blit->window();
    return 0;
}
