// SPDX-License-Identifier: MIT
// One arrow key to the finished frame: a key event through the board view's
// keyPressEvent, the turn, and the synchronous repaint of the view in its
// main-window place (offscreen platform, chosen by bench/run.sh), at the
// device pixel ratio of the screen it runs on, 1 or 2, against two floors
// that paint the same picture into a buffer of that ratio and copy it to the
// screen: bare QPainter calls (the fill, 16 rounded rectangles, the numbers)
// with every colour, font, string and position worked out beforehand, and the
// blit floor, 16 drawPixmap calls of opaque tiles drawn before the timing
// into a buffer that holds the background between them. A widget program
// gets its pixels to the screen only through a paint event, so each floor
// copies its buffer in the paint event of a widget of its own in the view's
// place, repainted as ours is. For comparison, the blit floor also copies into
// a plain image of the window's size, which shows what Qt's repaint adds to
// any widget's frame. The pictures are checked to be the same before anything
// is timed.
//
// bench/run.sh runs it twice, each time on a desktop of one kind, as a player
// would have it: a plain screen, and a 192-dpi screen, on which Qt scales the
// window by 2 and gives it a backing store of twice the size, as on a
// high-density X11 or Wayland desktop. (The offscreen platform's own "dpr"
// setting does not: it leaves the backing store at ratio 1, so that every
// frame would be shrunk into it pixel by pixel.)
#include "allocationcounter.h"
#include "figures.h"
#include "game.h"
#include "positions.h"
#include "tilecolors.h"
#include "widget.h"

#include <QApplication>
#include <QBackingStore>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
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

const int positionCount = 256;
std::vector<positions::Position> boards;

const Qt::Key keys[4] = { Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down };
const char* const keyNames[4] = { "left", "right", "up", "down" };

// --- The floor ----------------------------------------------------------------

struct Face
{
    QColor fill;
    QColor ink;
    const QFont* font;
    QString text;
    int dx;
    int dy;
};

struct Floor
{
    qreal ratio;
    QFont large;
    QFont medium;
    QFont small;
    Face faces[12]; // 0, then 2^1 to 2^11
    QPixmap tiles[12]; // the blit floor's, drawn as the bare floor draws them
    QPixmap buffer;
    QImage image; // of the window's size, for the copy that reaches no screen

    explicit Floor(qreal r)
        : ratio(r)
        , large(QStringLiteral("Sans"), -1, QFont::Bold)
        , medium(QStringLiteral("Sans"), -1, QFont::Bold)
        , small(QStringLiteral("Sans"), -1, QFont::Bold)
        , buffer(qCeil(windowWidth * r), qCeil(viewHeight * r))
        , image(qCeil(windowWidth * r), qCeil(windowHeight * r), QImage::Format_RGB32)
    {
        buffer.setDevicePixelRatio(r);
        buffer.fill(QColor(0xFFBBADA0));
        image.setDevicePixelRatio(r);
        large.setPixelSize(20);
        medium.setPixelSize(18);
        small.setPixelSize(16);
        for (int e = 0; e < 12; ++e) {
            const int value = e == 0 ? 0 : 1 << e;
            Face& f = faces[e];
            f.fill = QColor(tileColor(value));
            f.ink = QColor(textColor(value));
            f.font = value <= 99 ? &large : value <= 999 ? &medium : &small;
            const int h = value <= 99 ? 18 : value <= 999 ? 14 : 10;
            const int a = value <= 99 ? 1 : value <= 999 ? 0 : -1;
            const int b = value <= 1000 ? 3 : 0;
            f.text = QString::number(value);
            const int tw = QFontMetrics(*f.font).horizontalAdvance(f.text);
            f.dx = (48 - tw + a) / 2;
            f.dy = 46 - (48 - h + b) / 2;

            tiles[e] = QPixmap(qCeil(48 * r), qCeil(48 * r));
            tiles[e].setDevicePixelRatio(r);
            tiles[e].fill(QColor(0xFFBBADA0));
            QPainter p(&tiles[e]);
            p.setPen(Qt::NoPen);
            drawFace(p, e, 0, 0);
        }
    }

    static int exponent(int value)
    {
        int e = 0;
        while (value > 1 && e < 11) {
            value >>= 1;
            ++e;
        }
        return e;
    }

    // With the pen off on entry and on return.
    void drawFace(QPainter& p, int e, int x, int y) const
    {
        const Face& f = faces[e];
        p.setBrush(f.fill);
        p.drawRoundedRect(x, y, 48, 48, 36, 36, Qt::RelativeSize);
        if (e != 0) {
            p.setPen(f.ink);
            p.setFont(*f.font);
            p.drawText(x + f.dx, y + f.dy, f.text);
            p.setPen(Qt::NoPen);
        }
    }

    void paint(const int* cells)
    {
        QPainter p(&buffer);
        p.fillRect(0, 0, windowWidth, viewHeight, QColor(0xFFBBADA0));
        p.setPen(Qt::NoPen);
        const int left = 10 + windowWidth / 32;
        for (int i = 0; i < 16; ++i)
            drawFace(p, exponent(cells[i]), (i % 4) * 53 + left, (i / 4) * 53 + 4);
    }

    // The tiles cover their cells and the gaps between them keep the
    // background that the buffer was filled with.
    void blit(const int* cells)
    {
        QPainter p(&buffer);
        const int left = 10 + windowWidth / 32;
        for (int i = 0; i < 16; ++i)
            p.drawPixmap((i % 4) * 53 + left, (i / 4) * 53 + 4, tiles[exponent(cells[i])]);
    }

    void copyToImage()
    {
        QPainter s(&image);
        s.drawPixmap(0, viewTop, buffer);
    }
};

// A floor on the screen: it paints the board into the floor's buffer and
// copies the buffer in its paint event, in the view's place in a window of
// the main window's size.
class FloorView : public QWidget
{
public:
    enum Kind { Bare, Blit };

    FloorView(Floor* f, Kind k, QWidget* window)
        : QWidget(window)
        , floor(f)
        , kind(k)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    void showBoard(const int* board)
    {
        cells = board;
        repaint(0, 0, windowWidth, viewHeight);
    }

    const int* cells = nullptr; // none before the first board

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (cells && kind == Bare)
            floor->paint(cells);
        else if (cells)
            floor->blit(cells);
        QPainter screen(this);
        screen.drawPixmap(0, 0, floor->buffer);
    }

private:
    Floor* floor;
    Kind kind;
};

// At the screen's ratio: the board view, the floors' buffer and their
// widgets, each in a window of its own.
struct Setting
{
    qreal ratio = 1;
    Widget* view = nullptr;
    Floor* floor = nullptr;
    FloorView* bare = nullptr;
    FloorView* blit = nullptr;
};

// A window of the main window's size, shown, with the widget in the view's
// place.
template <typename W> W* inWindow(W* view)
{
    QWidget* window = view->parentWidget();
    window->setFixedSize(windowWidth, windowHeight);
    view->setGeometry(0, viewTop, windowWidth, viewHeight);
    window->show();
    return view;
}

// --- The cases ----------------------------------------------------------------

void ours(long iterations, const Setting& at, int k)
{
    QKeyEvent press(QEvent::KeyPress, keys[k], Qt::NoModifier);
    for (long i = 0; i < iterations; ++i) {
        positions::load(boards[i % positionCount]);
        QCoreApplication::sendEvent(at.view, &press);
    }
}

// The floors paint the board that ours would show after the same key, so
// that they draw the same tiles and numbers.
std::vector<positions::Position> after[4];

void bare(long iterations, const Setting& at, int k)
{
    for (long i = 0; i < iterations; ++i)
        at.bare->showBoard(after[k][i % positionCount].cells);
}

void blit(long iterations, const Setting& at, int k)
{
    for (long i = 0; i < iterations; ++i)
        at.blit->showBoard(after[k][i % positionCount].cells);
}

void blitToImage(long iterations, const Setting& at, int k)
{
    for (long i = 0; i < iterations; ++i) {
        at.floor->blit(after[k][i % positionCount].cells);
        at.floor->copyToImage();
        figures::keep(at.floor->image.constBits());
    }
}

// Frames of play: stretches of games in which each key is pressed on the
// board that the previous frame showed, as a player does; the frames above
// each show a board unrelated to the one before, so that nearly every cell
// changes (12.6 of 16 on average, against 5.5 in play). A stretch starts
// from a mid-game position and the draws it was played with, and ends before
// its game does.
struct Stretch
{
    positions::Position start;
    std::uint32_t draws;
    std::vector<int> keys; // by direction, 0 to 3
    std::vector<positions::Position> shown; // after each key
};
std::vector<Stretch> play;
const int playFrames = 1024;

void makePlay()
{
    static const int playKeys[4]
        = { positions::Left, positions::Right, positions::Up, positions::Down };
    int frames = 0;
    for (std::size_t b = 0; frames < playFrames; ++b) {
        Stretch s { boards[b % boards.size()], static_cast<std::uint32_t>(1000 + b), {}, {} };
        positions::load(s.start);
        positions::drawState = s.draws;
        std::uint32_t choose = 77u * static_cast<std::uint32_t>(b) + 1;
        while (s.keys.size() < 64 && frames < playFrames) {
            choose = choose * 1103515245u + 12345u;
            const int k = static_cast<int>((choose >> 16) % 4);
            processKey(playKeys[k]);
            if (gameOver != 0 || gameWon != 0)
                break;
            positions::Position shown;
            std::memcpy(shown.cells, board, sizeof board);
            shown.score = score;
            s.keys.push_back(k);
            s.shown.push_back(shown);
            ++frames;
        }
        if (!s.keys.empty())
            play.push_back(s);
    }
}

void oursInPlay(long iterations, const Setting& at)
{
    long done = 0;
    while (done < iterations) {
        for (const Stretch& s : play) {
            positions::load(s.start);
            positions::drawState = s.draws;
            for (const int k : s.keys) {
                QKeyEvent press(QEvent::KeyPress, keys[k], Qt::NoModifier);
                QCoreApplication::sendEvent(at.view, &press);
                if (++done == iterations)
                    return;
            }
        }
    }
}

void blitInPlay(long iterations, const Setting& at)
{
    long done = 0;
    while (done < iterations) {
        for (const Stretch& s : play) {
            for (const positions::Position& shown : s.shown) {
                at.blit->showBoard(shown.cells);
                if (++done == iterations)
                    return;
            }
        }
    }
}

// The view's picture (its own paint, grabbed) against a floor's.
long differingPixels(Widget* view, const QImage& floor)
{
    const QImage a = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage b = floor.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size())
        return -1;
    long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

template <typename Step> std::uint64_t allocationsPerRun(Step step, int steps)
{
    const std::uint64_t before = allocations::count();
    for (int i = 0; i < steps; ++i)
        step(i);
    return allocations::count() - before;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    figures::Rounds rounds(argc, argv, 201, 9, 0.01);

    // Figures at ratio 2 are named with the suffix, so that the two runs'
    // lines can stand in one list.
    Setting at;
    QScreen* screen = QGuiApplication::primaryScreen();
    at.ratio = screen->devicePixelRatio();
    if (at.ratio != 1 && at.ratio != 2) {
        std::fprintf(stderr,
            "frame: the screen's device pixel ratio is %g, not 1 or 2 (bench/run.sh "
            "sets up the screens)\n",
            at.ratio);
        return 1;
    }
    const std::string suffix = at.ratio == 2 ? ".dpr2" : "";
    at.view = inWindow(new Widget(new QWidget));
    at.floor = new Floor(at.ratio);
    at.bare = inWindow(new FloorView(at.floor, FloorView::Bare, new QWidget));
    at.blit = inWindow(new FloorView(at.floor, FloorView::Blit, new QWidget));
    app.processEvents();
    // The frames go into the windows' backing stores, which must hold device
    // pixels at the same ratio.
    for (const QWidget* view : { static_cast<QWidget*>(at.view), static_cast<QWidget*>(at.bare),
             static_cast<QWidget*>(at.blit) }) {
        QBackingStore* store = view->window()->backingStore();
        const QPaintDevice* device = store ? store->paintDevice() : nullptr;
        if (view->devicePixelRatio() != at.ratio || !device
            || device->devicePixelRatio() != at.ratio) {
            std::fprintf(
                stderr, "frame: a view or its backing store is not at ratio %g\n", at.ratio);
            return 1;
        }
    }

    // Frames of play: boards on which the game goes on after each of the
    // keys. The rare last frame of a game, under the "Game Over!" screen,
    // costs several ordinary frames and would be timed for ours alone.
    for (const positions::Position& p : positions::midGame(2 * positionCount)) {
        bool goesOn = true;
        for (const int key :
            { positions::Left, positions::Right, positions::Up, positions::Down }) {
            const std::uint32_t draws = positions::drawState;
            positions::load(p);
            processKey(key);
            goesOn = goesOn && gameOver == 0 && gameWon == 0;
            positions::drawState = draws;
        }
        if (goesOn && static_cast<int>(boards.size()) < positionCount)
            boards.push_back(p);
    }
    if (static_cast<int>(boards.size()) < positionCount) {
        std::fprintf(stderr, "frame: too few boards in play\n");
        return 1;
    }
    for (int k = 0; k < 4; ++k) {
        QKeyEvent press(QEvent::KeyPress, keys[k], Qt::NoModifier);
        for (const positions::Position& p : boards) {
            positions::load(p);
            QCoreApplication::sendEvent(at.view, &press);
            positions::Position result;
            std::memcpy(result.cells, board, sizeof board);
            result.score = score;
            after[k].push_back(result);
        }
    }

    // Same picture: a few boards, after each key, from every floor, as
    // painted by its widget and as copied into the image.
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < positionCount; i += 37) {
            positions::load(after[k][i]);
            at.bare->cells = after[k][i].cells;
            const long n = differingPixels(at.view, at.bare->grab().toImage());
            at.blit->cells = after[k][i].cells;
            const long m = differingPixels(at.view, at.blit->grab().toImage());
            at.floor->blit(after[k][i].cells);
            at.floor->copyToImage();
            const QImage copied = at.floor->image.copy(
                0, qCeil(viewTop * at.ratio), at.floor->buffer.width(), at.floor->buffer.height());
            const long w = differingPixels(at.view, copied);
            if (n != 0 || m != 0 || w != 0) {
                std::fprintf(stderr,
                    "frame: at ratio %g the floors' pictures differ in %ld, %ld and %ld "
                    "pixels\n",
                    at.ratio, n, m, w);
                return 1;
            }
        }
    }

    // Play replayed through the view ends on the board it was played to.
    makePlay();
    oursInPlay(playFrames, at);
    if (std::memcmp(board, play.back().shown.back().cells, sizeof board) != 0) {
        std::fprintf(stderr, "frame: the view did not replay the game\n");
        return 1;
    }
    at.blit->cells = board;
    if (differingPixels(at.view, at.blit->grab().toImage()) != 0) {
        std::fprintf(stderr, "frame: at ratio %g the frames of play differ\n", at.ratio);
        return 1;
    }

    figures::Directions vsBare;
    figures::Directions vsBlit;
    figures::Directions vsImage;
    for (int k = 0; k < 4; ++k) {
        rounds.group();
        vsBare.ours[k] = vsBlit.ours[k] = vsImage.ours[k]
            = rounds.add([&at, k](long n) { ours(n, at, k); });
        vsBare.floor[k] = rounds.add([&at, k](long n) { bare(n, at, k); });
        vsBlit.floor[k] = rounds.add([&at, k](long n) { blit(n, at, k); });
        vsImage.floor[k] = rounds.add([&at, k](long n) { blitToImage(n, at, k); });
    }
    rounds.group();
    const int oursPlaying = rounds.add([&at](long n) { oursInPlay(n, at); });
    const int blitPlaying = rounds.add([&at](long n) { blitInPlay(n, at); });
    rounds.run();

    const int steps = 1000;
    const auto oursStep = [&at](int i) {
        QKeyEvent press(QEvent::KeyPress, keys[i % 4], Qt::NoModifier);
        positions::load(boards[i % positionCount]);
        QCoreApplication::sendEvent(at.view, &press);
    };
    const auto floorStep
        = [&at](int i) { at.bare->showBoard(after[i % 4][i % positionCount].cells); };
    const std::uint64_t oursMade = allocationsPerRun(oursStep, steps);
    const std::uint64_t floorMade = allocationsPerRun(floorStep, steps);

    double frame = 0;
    for (int k = 0; k < 4; ++k)
        frame += rounds.time(vsBare.ours[k]) * 1e6 / 4;
    const double ratioBare
        = figures::directions(rounds, "frame" + suffix, vsBare, keyNames, 1e6, "us");
    const double ratioBlit
        = figures::directions(rounds, "frame.blit" + suffix, vsBlit, keyNames, 1e6, "us", false);
    std::printf("# against the blit floor copying into a plain image, not to the screen; and "
                "the blit floor on the screen against the same in the image\n");
    figures::directions(rounds, "frame.blit.image" + suffix, vsImage, keyNames, 1e6, "us", false);
    figures::ratio("frame.repaint" + suffix, rounds.ratio(vsBlit.floor, vsImage.floor, 4));
    std::printf("# frames of play: each key on the board the previous frame showed, "
                "against the blit floor painting the same frames\n");
    figures::value("frame.play" + suffix, rounds.time(oursPlaying) * 1e6, "us");
    figures::value("frame.blit.play" + suffix + ".floor", rounds.time(blitPlaying) * 1e6, "us");
    figures::ratio("frame.blit.play" + suffix, rounds.ratio(oursPlaying, blitPlaying));
    figures::value(
        "frame" + suffix + ".allocations", static_cast<double>(oursMade) / steps, "per frame");
    figures::value("frame" + suffix + ".floor.allocations", static_cast<double>(floorMade) / steps,
        "per frame");
    if (at.ratio == 1)
        figures::goal("frame <= 167 us", frame <= 167);
    figures::goal("ratio frame" + suffix + " <= 0.3", ratioBare <= 0.3);
    figures::goal("ratio frame.blit" + suffix + " <= 1.25", ratioBlit <= 1.25);

    delete at.view->window();
    delete at.bare->window();
    delete at.blit->window();
    delete at.floor;
    return 0;
}
