// SPDX-License-Identifier: MIT
// A key as the player has it: the game and a bare Qt program (bench_bare
// keys) each on a real display server, taking turns, driven by real input,
// neither of them changed or instrumented.
//   bench_key x11|wayland SERVER-PID SUFFIX SCALE OURS FLOOR WHAT...
// with WHAT among:
//   cpu      key.cpu: processor time per key of the program and of its
//            display server, both programs open side by side (on Wayland
//            each on its own output, the bare program's right of the
//            game's), over 100 pairs of blocks of 50 keys typed in one go
//            (xdotool on X11, wtype on Wayland), one block to each program
//            by turns: every thread's time on a processor, summed from
//            /proc/PID/task/*/schedstat before a block's keys and once the
//            program is idle again after them; a ratio that of the sums
//   latency  key.latency (X11): from a key sent through the XTEST extension
//            to the board's pixels changing on the X server, read back with
//            XGetImage as fast as the server answers; 15 turns of 60 keys
//            each, a ratio that of the medians of all their keys
//   menus    rss.menus (X11): the peak resident memory (VmHWM) after the
//            pointer comes over the window, F10 opens the main menu and its
//            "About..." its message box, closed again; 11 turns each
//   idle     idle.wakeups: the game alone; the wakeups a second of all its
//            threads (voluntary and involuntary context switches, from
//            /proc/PID/task/*/status) over 30 s from its window's mapping,
//            then over 30 s after the pointer came over it (X11), then after
//            a menu was opened and closed, and over the 30 s after those
//            ("settled"); MORVANE_BENCH_IDLE_SECONDS sets the 30
// Names get SUFFIX (".scale3", ".wayland", ...). The display is the one in
// DISPLAY or WAYLAND_DISPLAY (bench/run.sh starts it); the programs run on
// one processor and the server on another, where there are two to choose.
// The arrows go round (Left, Up, Right, Down), and every 50th key is Page Up,
// a new game, so that no game comes to its end, whose screen costs more.
#include "median.h"
#include "procstatus.h"
#include "xwindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

bool onWayland = false;
Display* dpy = nullptr;
pid_t serverPid = 0;
int programCpu = -1; // the processor the programs run on; -1: any
std::string suffix;
double scale = 1;

const int keysPerBlock = 50;
const int blocks = 100;
const int turns = 11;
const int latencyTurns = 15;

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void sleepFor(double seconds)
{
    usleep(static_cast<useconds_t>(seconds * 1e6));
}

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The processes' threads, by their /proc/PID/task entries.
// Nanoseconds on a processor, all threads.
double cpuSeconds(pid_t pid)
{
    double ns = 0;
    for (const std::string& task : tasksOf(pid)) {
        if (std::FILE* f = std::fopen((task + "/schedstat").c_str(), "r")) {
            unsigned long long run = 0;
            if (std::fscanf(f, "%llu", &run) == 1)
                ns += static_cast<double>(run);
            std::fclose(f);
        }
    }
    return ns * 1e-9;
}

long wakeups(pid_t pid)
{
    return statusField(pid, "voluntary_ctxt_switches", true)
        + statusField(pid, "nonvoluntary_ctxt_switches", true);
}

pid_t spawn(const std::vector<std::string>& words, int cpu = -1, bool quiet = true)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (cpu >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            sched_setaffinity(0, sizeof set, &set);
        }
        if (quiet) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
        }
        std::vector<char*> argv;
        for (const std::string& w : words)
            argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void endProcess(pid_t pid)
{
    kill(pid, SIGTERM);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
}

int runToEnd(const std::vector<std::string>& words)
{
    const pid_t pid = spawn(words);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string output(const std::string& command)
{
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// The key sequence, by keysym name.
std::vector<std::string> keySequence(int count)
{
    static const char* const arrows[] = { "Left", "Up", "Right", "Down" };
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(i % 50 == 49 ? "Prior" : arrows[i % 4]);
    return keys;
}

// A program under test, started and shown.
struct Running
{
    pid_t pid = 0;
    Window window = None; // X11
};

Window mappedWindow(pid_t pid)
{
    for (const Window w : xwindows::windowsOf(dpy, pid)) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable)
            return w;
    }
    return None;
}

int mappedWindowCount(pid_t pid)
{
    int n = 0;
    for (const Window w : xwindows::windowsOf(dpy, pid)) {
        XWindowAttributes a;
        n += XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
    }
    return n;
}

// Whether sway shows a window of the process: its tree names the pid.
bool swayShows(pid_t pid)
{
    const std::string tree = output("swaymsg -t get_tree");
    return tree.find("\"pid\": " + std::to_string(pid) + ",") != std::string::npos;
}

void pointerAway()
{
    const Window root = DefaultRootWindow(dpy);
    XWarpPointer(dpy, None, root, 0, 0, 0, 0, DisplayWidth(dpy, DefaultScreen(dpy)) - 1,
        DisplayHeight(dpy, DefaultScreen(dpy)) - 1);
    XSync(dpy, False);
}

// Waits for the process to stop using the processor: no more than a
// millisecond in a tenth of a second.
void waitIdle(pid_t pid)
{
    double last = cpuSeconds(pid);
    for (int i = 0; i < 100; ++i) {
        sleepFor(0.1);
        const double t = cpuSeconds(pid);
        if (t - last < 1e-3)
            return;
        last = t;
    }
}

void giveKeyboard(const Running& r)
{
    if (!onWayland) {
        XSetInputFocus(dpy, r.window, RevertToParent, CurrentTime);
        XSync(dpy, False);
    } else {
        runToEnd({ "swaymsg", "[pid=" + std::to_string(r.pid) + "]", "focus" });
    }
}

Running startProgram(const std::vector<std::string>& words)
{
    Running r;
    r.pid = spawn(words, programCpu);
    const double start = now();
    for (;;) {
        int status;
        if (waitpid(r.pid, &status, WNOHANG) == r.pid) {
            std::fprintf(stderr, "bench_key: %s ended at start\n", words[0].c_str());
            std::exit(1);
        }
        if (now() - start > 30) {
            std::fprintf(stderr, "bench_key: no window from %s in 30 s\n", words[0].c_str());
            kill(r.pid, SIGKILL);
            std::exit(1);
        }
        if (onWayland ? swayShows(r.pid) : (r.window = mappedWindow(r.pid)) != None)
            break;
        sleepFor(0.005);
    }
    // On X11 the window has the size of the phone's screen at the scale
    // measured at, whatever size the program opened it at.
    if (!onWayland) {
        const int w = static_cast<int>(240 * scale);
        const int h = static_cast<int>(320 * scale);
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, r.window, &a) && (a.width != w || a.height != h)) {
            XResizeWindow(dpy, r.window, static_cast<unsigned>(w), static_cast<unsigned>(h));
            XSync(dpy, False);
        }
    }
    // The first frame, and the start's work after it.
    sleepFor(0.3);
    waitIdle(r.pid);
    giveKeyboard(r);
    sleepFor(0.1);
    return r;
}

void typeKeys(const std::vector<std::string>& keys, int delayMs)
{
    std::vector<std::string> words;
    if (onWayland) {
        words.push_back("wtype");
        for (const std::string& k : keys) {
            words.insert(words.end(), { "-k", k, "-s", std::to_string(delayMs) });
        }
    } else {
        words = { "xdotool", "key", "--delay", std::to_string(delayMs) };
        words.insert(words.end(), keys.begin(), keys.end());
    }
    runToEnd(words);
}

void xKey(KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(dpy, sym);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XFlush(dpy);
}

// Processor seconds of the program and of the server.
struct Cost
{
    double program;
    double server;
};

// Gives the program the keyboard and waits until neither program works on.
void focus(const Running& r, const Running& other)
{
    giveKeyboard(r);
    sleepFor(0.05);
    waitIdle(r.pid);
    waitIdle(other.pid);
}

// One block of keys to the program, which has the keyboard.
Cost blockCost(const Running& r)
{
    const std::vector<std::string> keys = keySequence(keysPerBlock);
    const double p0 = cpuSeconds(r.pid);
    const double s0 = cpuSeconds(serverPid);
    typeKeys(keys, 3);
    waitIdle(r.pid);
    return { cpuSeconds(r.pid) - p0, cpuSeconds(serverPid) - s0 };
}

void printMicroseconds(const std::string& name, double seconds)
{
    std::printf("%s%s: %.4g us\n", name.c_str(), suffix.c_str(), seconds * 1e6);
}

void printRatio(const std::string& name, double r)
{
    std::printf("ratio %s%s: %.3f\n", name.c_str(), suffix.c_str(), r);
}

void printGoal(const std::string& name, double r, double goal)
{
    std::printf("# goal ratio %s%s <= %.1f: %s\n", name.c_str(), suffix.c_str(), goal,
        r <= goal ? "met" : "MISSED");
}

// Both programs are open at once, side by side, and take the keys in short
// blocks by turns, so that the two blocks of a pair see the machine in the
// same state: a key's processor time follows the machine's state (the load
// of the other processors, how long the processors idled) far more than it
// differs between the two programs, and that state changes within seconds.
// The ratio is that of the sums over all blocks.
void measureCpu(const std::vector<std::string>& ours, const std::vector<std::string>& floor)
{
    const Running a = startProgram(ours);
    if (onWayland) // bench/run.sh gives sway a second output on the right
        runToEnd({ "swaymsg", "focus", "output", "right" });
    const Running b = startProgram(floor);
    if (!onWayland) {
        XMoveWindow(dpy, b.window, static_cast<int>(240 * scale), 0);
        XSync(dpy, False);
    }
    focus(a, b); // a first block each fills the caches
    blockCost(a);
    focus(b, a);
    blockCost(b);
    Cost sumA { 0, 0 }, sumB { 0, 0 };
    for (int i = 0; i < blocks; ++i) {
        // Each goes first in every other pair.
        for (int j = 0; j < 2; ++j) {
            const bool isOurs = (i + j) % 2 == 0;
            focus(isOurs ? a : b, isOurs ? b : a);
            const Cost c = blockCost(isOurs ? a : b);
            Cost& sum = isOurs ? sumA : sumB;
            sum.program += c.program;
            sum.server += c.server;
            if (std::getenv("MORVANE_BENCH_VERBOSE"))
                std::fprintf(stderr, "block %d %s: %.0f + %.0f us\n", i, isOurs ? "ours" : "floor",
                    c.program / keysPerBlock * 1e6, c.server / keysPerBlock * 1e6);
        }
    }
    endProcess(a.pid);
    endProcess(b.pid);
    const double keys = static_cast<double>(blocks) * keysPerBlock;
    const double r = (sumA.program + sumA.server) / (sumB.program + sumB.server);
    printMicroseconds("key.cpu", (sumA.program + sumA.server) / keys);
    printMicroseconds("key.cpu.floor", (sumB.program + sumB.server) / keys);
    printRatio("key.cpu", r);
    printMicroseconds("key.cpu.program", sumA.program / keys);
    printMicroseconds("key.cpu.program.floor", sumB.program / keys);
    printRatio("key.cpu.program", sumA.program / sumB.program);
    printGoal("key.cpu", r, 1.1);
}

// The board's area of the window, read from the server.
XImage* boardPixels(Window w)
{
    const int s = static_cast<int>(scale);
    return XGetImage(dpy, w, 0, 28 * s, 240 * s, 258 * s, AllPlanes, ZPixmap);
}

bool samePixels(const XImage* a, const XImage* b)
{
    const size_t bytes = static_cast<size_t>(a->bytes_per_line) * a->height;
    return std::memcmp(a->data, b->data, bytes) == 0;
}

// Seconds from each key to its changed pixels; keys that changed nothing in
// a tenth of a second (a move that moved no tile) are left out.
std::vector<double> keyLatencies(const std::vector<std::string>& words, int count)
{
    const Running r = startProgram(words);
    std::vector<double> out;
    const std::vector<std::string> keys = keySequence(count);
    for (const std::string& k : keys) {
        XImage* before = boardPixels(r.window);
        if (!before)
            break;
        const double sent = now();
        xKey(XStringToKeysym(k.c_str()));
        for (;;) {
            XImage* after = boardPixels(r.window);
            const double t = now();
            const bool changed = after && !samePixels(before, after);
            if (after)
                XDestroyImage(after);
            if (changed) {
                out.push_back(t - sent);
                break;
            }
            if (t - sent > 0.1)
                break;
        }
        XDestroyImage(before);
        waitIdle(r.pid);
        sleepFor(0.01);
    }
    endProcess(r.pid);
    return out;
}

// The keys of all turns together: a single key's latency varies far more
// than a turn's processor time does, and the turns' medians with it.
void measureLatency(const std::vector<std::string>& ours, const std::vector<std::string>& floor)
{
    std::vector<double> a, b;
    for (int i = 0; i < latencyTurns; ++i) {
        const std::vector<double> x = keyLatencies(ours, 60);
        const std::vector<double> y = keyLatencies(floor, 60);
        a.insert(a.end(), x.begin(), x.end());
        b.insert(b.end(), y.begin(), y.end());
    }
    const double r = median(a) / median(b);
    printMicroseconds("key.latency", median(a));
    printMicroseconds("key.latency.floor", median(b));
    printRatio("key.latency", r);
    printGoal("key.latency", r, 1.1);
}

// The peak after the pointer, a menu and a message box, in KiB.
long peakAfterMenus(const std::vector<std::string>& words)
{
    const Running r = startProgram(words);
    XWindowAttributes a;
    XGetWindowAttributes(dpy, r.window, &a);
    XWarpPointer(dpy, None, r.window, 0, 0, 0, 0, a.width / 2, a.height / 2);
    XSync(dpy, False);
    sleepFor(0.5);
    waitIdle(r.pid);
    // F10 opens the menu on its first entry; up twice is "About...".
    for (const KeySym k : { XK_F10, XK_Up, XK_Up, XK_Return }) {
        xKey(k);
        sleepFor(0.2);
    }
    waitIdle(r.pid);
    if (mappedWindowCount(r.pid) < 2) {
        std::fprintf(stderr, "bench_key: %s showed no message box\n", words[0].c_str());
        std::exit(1);
    }
    xKey(XK_Return);
    sleepFor(0.3);
    waitIdle(r.pid);
    const long peak = statusField(r.pid, "VmHWM");
    pointerAway();
    endProcess(r.pid);
    return peak;
}

void measureMenus(const std::vector<std::string>& ours, const std::vector<std::string>& floor)
{
    std::vector<long> a, b;
    std::vector<double> ratios;
    for (int i = 0; i < turns; ++i) {
        a.push_back(peakAfterMenus(ours));
        b.push_back(peakAfterMenus(floor));
        ratios.push_back(static_cast<double>(a.back()) / static_cast<double>(b.back()));
    }
    const double r = median(ratios);
    std::printf("rss.menus%s: %.4g MiB\n", suffix.c_str(), static_cast<double>(median(a)) / 1024);
    std::printf(
        "rss.menus.floor%s: %.4g MiB\n", suffix.c_str(), static_cast<double>(median(b)) / 1024);
    printRatio("rss.menus", r);
    printGoal("rss.menus", r, 1.1);
}

void measureIdle(const std::vector<std::string>& ours)
{
    const char* env = std::getenv("MORVANE_BENCH_IDLE_SECONDS");
    const double seconds = env ? std::atof(env) : 30;
    const Running r = startProgram(ours);
    const auto window = [&](const char* name) {
        const long before = wakeups(r.pid);
        sleepFor(seconds);
        const double rate = static_cast<double>(wakeups(r.pid) - before) / seconds;
        std::printf("idle.wakeups%s.%s: %.3g /s\n", suffix.c_str(), name, rate);
        return rate;
    };
    window("mapped");
    if (!onWayland) {
        XWindowAttributes a;
        XGetWindowAttributes(dpy, r.window, &a);
        XWarpPointer(dpy, None, r.window, 0, 0, 0, 0, a.width / 2, a.height / 2);
        XSync(dpy, False);
        sleepFor(1);
        window("pointed");
    }
    if (onWayland) {
        typeKeys({ "F10" }, 100);
        sleepFor(0.5);
        typeKeys({ "Escape" }, 100);
    } else {
        xKey(XK_F10);
        sleepFor(0.5);
        xKey(XK_Escape);
    }
    sleepFor(1);
    window("menu");
    // By now every clean-up that the events above set off has run.
    const double settled = window("settled");
    if (!onWayland)
        pointerAway();
    endProcess(r.pid);
    std::printf(
        "# goal idle.wakeups%s.settled = 0: %s\n", suffix.c_str(), settled == 0 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 8) {
        std::fprintf(stderr,
            "usage: %s x11|wayland SERVER-PID SUFFIX SCALE OURS FLOOR cpu|latency|menus|idle...\n",
            argv[0]);
        return 2;
    }
    onWayland = std::strcmp(argv[1], "wayland") == 0;
    serverPid = std::atoi(argv[2]);
    suffix = argv[3];
    scale = std::atof(argv[4]);
    const std::vector<std::string> ours { argv[5] };
    const std::vector<std::string> floor { argv[6], "keys", argv[4] };

    // The programs on one processor, the server on another, the last two
    // that this process may use.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) >= 2) {
        std::vector<int> cpus;
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &allowed))
                cpus.push_back(c);
        }
        programCpu = cpus[cpus.size() - 2];
        cpu_set_t server;
        CPU_ZERO(&server);
        CPU_SET(cpus.back(), &server);
        sched_setaffinity(serverPid, sizeof server, &server);
    }

    pid_t keyboard = 0;
    int keyboardInput = -1;
    if (onWayland) {
        // A virtual keyboard that stays, so that the seat always has one:
        // the keys of one that came just before them may find no program.
        int fds[2];
        if (pipe(fds) != 0)
            return 1;
        keyboard = fork();
        if (keyboard == 0) {
            dup2(fds[0], 0);
            close(fds[1]);
            execlp("wtype", "wtype", "-", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[0]);
        keyboardInput = fds[1];
        sleepFor(0.5);
    } else {
        dpy = XOpenDisplay(nullptr);
        if (!dpy) {
            std::fprintf(stderr, "bench_key: cannot open the display\n");
            return 1;
        }
        XSetErrorHandler(ignoreErrors);
        pointerAway();
    }

    for (int i = 7; i < argc; ++i) {
        const std::string what = argv[i];
        if (what == "cpu")
            measureCpu(ours, floor);
        else if (what == "latency" && !onWayland)
            measureLatency(ours, floor);
        else if (what == "menus" && !onWayland)
            measureMenus(ours, floor);
        else if (what == "idle")
            measureIdle(ours);
        std::fflush(stdout);
    }

    if (keyboard > 0) {
        close(keyboardInput);
        endProcess(keyboard);
    }
    if (dpy)
        XCloseDisplay(dpy);
    return 0;
}
