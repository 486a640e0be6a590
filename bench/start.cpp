// SPDX-License-Identifier: MIT
// Start: from the start of a process to the first painted frame of its main
// window, and the process's peak resident memory, for the game against a bare
// Qt Widgets program showing a 240 x 320 window with a label. Runs on the X
// display in DISPLAY (bench/run.sh starts a private Xvfb), the two programs
// taking turns.
//
// The programs are not changed or instrumented: a frame counts as painted
// when the window, mapped on the X server, shows a fixed colour over a good
// part of its area (the game: the board background #BBADA0; the bare
// program: the window colour of Qt's default palette, #EFEFEF), as read back
// from the server every half millisecond. The pointer stays off the windows;
// a last few starts of the game have it come over the window after the first
// frame, as a player's mouse would: only then does the game connect its
// touch click to the sound server (bench/run.sh gives it a private one) and
// look for a feedback daemon on the session bus (bench/run.sh gives both
// programs a private one, with no daemon), so the peaks of those starts
// hold the click, connected and uploaded.
//   bench_start OURS FLOOR [PAIRS]
#include "median.h"
#include "procstatus.h"
#include "xwindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Windows come and go while we look; a vanished one is simply skipped.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

struct Program
{
    std::string path;
    unsigned long colour; // 0xRRGGBB
    int pixels; // how many must show it
};

struct Sample
{
    double seconds;
    long peakKiB;
};

int countColour(Display* dpy, Window w, unsigned long colour)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable)
        return 0;
    XImage* image = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    int n = 0;
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
        // The usual 24-bit TrueColor layout: read the rows directly.
        for (int y = 0; y < image->height; ++y) {
            const auto* row = reinterpret_cast<const unsigned char*>(image->data)
                + static_cast<long>(y) * image->bytes_per_line;
            for (int x = 0; x < image->width; ++x) {
                const unsigned long pixel = row[4 * x] | (row[4 * x + 1] << 8)
                    | (static_cast<unsigned long>(row[4 * x + 2]) << 16);
                n += pixel == colour;
            }
        }
    } else {
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                n += (XGetPixel(image, x, y) & 0xffffff) == colour;
    }
    XDestroyImage(image);
    return n;
}

// The painted window of process pid, if it is there yet; else None.
Window painted(Display* dpy, pid_t pid, const Program& program)
{
    const std::vector<Window> windows = xwindows::windowsOf(dpy, pid);
    for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
        if (countColour(dpy, *w, program.colour) >= program.pixels)
            return *w;
    }
    return None;
}

// The pointer in the screen's far corner, off the windows, which come up at
// the top left: neither program is pointed at unless a run asks for it.
void pointerAway(Display* dpy)
{
    const Window root = DefaultRootWindow(dpy);
    XWarpPointer(dpy, None, root, 0, 0, 0, 0, DisplayWidth(dpy, DefaultScreen(dpy)) - 1,
        DisplayHeight(dpy, DefaultScreen(dpy)) - 1);
    XSync(dpy, False);
}

// With pointAtIt, the pointer moves over the window right after its first
// frame, as a player's mouse would.
Sample runOnce(Display* dpy, const Program& program, bool pointAtIt = false)
{
    const double start = now();
    const pid_t pid = fork();
    if (pid == 0) {
        char* argv[] = { const_cast<char*>(program.path.c_str()), nullptr };
        execve(argv[0], argv, environ);
        _exit(127);
    }
    double frame = -1;
    while (frame < 0) {
        if (const Window w = painted(dpy, pid, program)) {
            frame = now();
            if (pointAtIt) {
                XWarpPointer(dpy, None, w, 0, 0, 0, 0, 120, 160);
                XSync(dpy, False);
            }
            break;
        }
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "start: %s ended before showing a frame\n", program.path.c_str());
            std::exit(1);
        }
        if (now() - start > 30) {
            std::fprintf(stderr, "start: no frame from %s in 30 s\n", program.path.c_str());
            kill(pid, SIGKILL);
            std::exit(1);
        }
        usleep(500);
    }
    // Let it settle after the first frame, so that the peak covers the start
    // as a whole, then read it and end the process.
    usleep(300000);
    if (pointAtIt)
        pointerAway(dpy);
    const long peak = statusField(pid, "VmHWM");
    kill(pid, SIGTERM);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return { frame - start, peak };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OURS FLOOR [PAIRS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 121;
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "start: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    pointerAway(dpy);

    // The board's background shows between the tiles, well over the
    // threshold; the bare window's colour covers nearly all of it.
    const Program ours { argv[1], 0xBBADA0, 10000 };
    const Program bare { argv[2], 0xEFEFEF, 10000 };

    // The first starts fill the caches (files, fonts); they are not counted.
    runOnce(dpy, ours);
    runOnce(dpy, bare);
    std::vector<double> oursTime;
    std::vector<double> bareTime;
    std::vector<long> oursPeak;
    std::vector<long> barePeak;
    for (int i = 0; i < runs; ++i) {
        // Strictly alternating, so that a slow stretch of the machine hits
        // both and each start follows one of the other program.
        const Sample a = runOnce(dpy, ours);
        const Sample b = runOnce(dpy, bare);
        oursTime.push_back(a.seconds);
        oursPeak.push_back(a.peakKiB);
        bareTime.push_back(b.seconds);
        barePeak.push_back(b.peakKiB);
    }
    // With the pointer over the game's window, against the bare program.
    std::vector<long> pointedPeak;
    for (int i = 0; i < 11; ++i)
        pointedPeak.push_back(runOnce(dpy, ours, true).peakKiB);
    XCloseDisplay(dpy);

    // The ratios pair each start of ours with the floor's start right after
    // it, which holds better than a ratio of medians when the load drifts.
    std::vector<double> timeRatio;
    std::vector<double> peakRatio;
    for (int i = 0; i < runs; ++i) {
        timeRatio.push_back(oursTime[i] / bareTime[i]);
        peakRatio.push_back(static_cast<double>(oursPeak[i]) / static_cast<double>(barePeak[i]));
    }
    const double rt = median(timeRatio);
    const double rm = median(peakRatio);
    const double t = median(oursTime) * 1e3;
    const double tf = median(bareTime) * 1e3;
    const double m = static_cast<double>(median(oursPeak)) / 1024;
    const double mf = static_cast<double>(median(barePeak)) / 1024;
    std::printf("start: %.4g ms\n", t);
    std::printf("start.floor: %.4g ms\n", tf);
    std::printf("ratio start: %.3f\n", rt);
    std::printf("start.rss: %.4g MiB\n", m);
    std::printf("start.rss.floor: %.4g MiB\n", mf);
    std::printf("ratio start.rss: %.3f\n", rm);
    const double rp
        = static_cast<double>(median(pointedPeak)) / static_cast<double>(median(barePeak));
    std::printf("start.rss.pointed: %.4g MiB\n", static_cast<double>(median(pointedPeak)) / 1024);
    std::printf("ratio start.rss.pointed: %.3f\n", rp);
    std::printf("# goal ratio start <= 1.1: %s\n", rt <= 1.1 ? "met" : "MISSED");
    std::printf("# goal ratio start.rss <= 1.1: %s\n", rm <= 1.1 ? "met" : "MISSED");
    std::printf("# goal ratio start.rss.pointed <= 1.1: %s\n", rp <= 1.1 ? "met" : "MISSED");
    return 0;
}
