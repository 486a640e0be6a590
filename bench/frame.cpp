// SPDX-License-Identifier: MIT
// One arrow key to the finished frame: a key event through the board view's
// keyPressEvent, the turn, and the synchronous repaint of the view in its
// main-window place (offscreen platform, chosen by bench/run.sh), against its
// floor: the same picture painted by bare QPainter calls into a buffer (the
// fill, 16 rounded rectangles, the numbers) and copied to a window-sized
// image, with every colour, font, string and position worked out beforehand.
// The two pictures are checked to be the same before anything is timed.
#include "allocationcounter.h"
#include "figures.h"
#include "game.h"
#include "positions.h"
#include "tilecolors.h"
#include "widget.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include <cstdio>
#include <cstring>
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

QWidget* window = nullptr;
Widget* view = nullptr;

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
    QFont large;
    QFont medium;
    QFont small;
    Face faces[12]; // 0, then 2^1 to 2^11
    QPixmap buffer { windowWidth, viewHeight };
    QImage screen { windowWidth, windowHeight, QImage::Format_RGB32 };

    Floor()
        : large(QStringLiteral("Sans"), -1, QFont::Bold)
        , medium(QStringLiteral("Sans"), -1, QFont::Bold)
        , small(QStringLiteral("Sans"), -1, QFont::Bold)
    {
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

    void paint(const int* cells)
    {
        QPainter p(&buffer);
        p.fillRect(0, 0, windowWidth, viewHeight, QColor(0xFFBBADA0));
        p.setPen(Qt::NoPen);
        const int left = 10 + windowWidth / 32;
        for (int i = 0; i < 16; ++i) {
            const Face& f = faces[exponent(cells[i])];
            const int x = (i % 4) * 53 + left;
            const int y = (i / 4) * 53 + 4;
            p.setBrush(f.fill);
            p.drawRoundedRect(x, y, 48, 48, 36, 36, Qt::RelativeSize);
            if (cells[i] != 0) {
                p.setPen(f.ink);
                p.setFont(*f.font);
                p.drawText(x + f.dx, y + f.dy, f.text);
                p.setPen(Qt::NoPen);
            }
        }
        p.end();
        QPainter s(&screen);
        s.drawPixmap(0, viewTop, buffer);
    }
};

Floor* theFloor = nullptr;

// --- The cases ----------------------------------------------------------------

void ours(benchmark::State& state, int k)
{
    QKeyEvent press(QEvent::KeyPress, keys[k], Qt::NoModifier);
    unsigned i = 0;
    for (auto _ : state) {
        positions::load(boards[i++ % positionCount]);
        QCoreApplication::sendEvent(view, &press);
    }
}

// The floor paints the board that ours would show after the same key, so
// that it draws the same tiles and numbers.
std::vector<positions::Position> after[4];

void floorOf(benchmark::State& state, int k)
{
    unsigned i = 0;
    for (auto _ : state) {
        theFloor->paint(after[k][i++ % positionCount].cells);
        benchmark::DoNotOptimize(theFloor->screen.constBits());
    }
}

// The view's picture (its own paint, grabbed) against the floor's buffer.
long differingPixels()
{
    const QImage a = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage b = theFloor->buffer.toImage().convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size())
        return -1;
    long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

std::uint64_t allocationsPerRun(void (*step)(int), int steps)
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

    window = new QWidget;
    window->setFixedSize(windowWidth, windowHeight);
    view = new Widget(window);
    view->setGeometry(0, viewTop, windowWidth, viewHeight);
    window->show();
    view->setFocus();
    app.processEvents();

    boards = positions::midGame(positionCount);
    theFloor = new Floor;
    for (int k = 0; k < 4; ++k) {
        QKeyEvent press(QEvent::KeyPress, keys[k], Qt::NoModifier);
        for (const positions::Position& p : boards) {
            positions::load(p);
            QCoreApplication::sendEvent(view, &press);
            positions::Position result;
            std::memcpy(result.cells, board, sizeof board);
            result.score = score;
            after[k].push_back(result);
        }
    }

    // Same picture: a few boards, after each key.
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < positionCount; i += 37) {
            positions::load(after[k][i]);
            theFloor->paint(after[k][i].cells);
            const long n = differingPixels();
            if (n != 0) {
                std::fprintf(stderr, "frame: the floor's picture differs in %ld pixels\n", n);
                return 1;
            }
        }
    }

    for (int k = 0; k < 4; ++k) {
        benchmark::RegisterBenchmark((std::string("frame.") + keyNames[k]).c_str(), ours, k);
        benchmark::RegisterBenchmark(
            (std::string("frame.") + keyNames[k] + ".floor").c_str(), floorOf, k);
    }
    const figures::Medians medians = figures::run(argc, argv);

    const int steps = 1000;
    const std::uint64_t oursMade = allocationsPerRun(
        [](int i) {
            QKeyEvent press(QEvent::KeyPress, keys[i % 4], Qt::NoModifier);
            positions::load(boards[i % positionCount]);
            QCoreApplication::sendEvent(view, &press);
        },
        steps);
    const std::uint64_t floorMade = allocationsPerRun(
        [](int i) { theFloor->paint(after[i % 4][i % positionCount].cells); }, steps);

    const figures::Means means = figures::directions(medians, "frame", keyNames, 1e6, "us");
    const double frame = means.ours;
    const double floorFrame = means.floor;
    figures::value("frame.allocations", static_cast<double>(oursMade) / steps, "per frame");
    figures::value("frame.floor.allocations", static_cast<double>(floorMade) / steps, "per frame");
    figures::goal("frame <= 167 us", frame <= 167);
    figures::goal("ratio frame <= 1.25", frame / floorFrame <= 1.25);

    delete theFloor;
    delete window;
    return 0;
}
