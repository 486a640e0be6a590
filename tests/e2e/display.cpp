// SPDX-License-Identifier: MIT
// The X display and the processes of an end-to-end run (see display.h).
#include "display.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

// Xlib last: its macros (Bool, Status) would break the Qt headers.
#include "xwindows.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace e2e::display {

namespace {

// Set in the copy that runs inside the private session bus: the run's
// directory, made before the bus so that the bus and its services use it.
const char* const sessionVariable = "MORVANE_E2E_RUNTIME";

QByteArray runtimeDir;
pid_t xvfbPid = 0;
Display* x = nullptr;

// Starts args with the write end of a pipe in place of the word FD (for the
// child to report on) and returns the pid, or -1. The child dies with this
// process.
pid_t spawnReporting(const QList<QByteArray>& args, int* readFd)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(fds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        QList<QByteArray> expanded = args;
        for (QByteArray& a : expanded)
            a.replace("FD", QByteArray::number(fds[1]));
        std::vector<char*> argv;
        for (QByteArray& a : expanded)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    *readFd = fds[0];
    return pid;
}

// One line from fd, waiting up to timeoutMs.
QByteArray readLine(int fd, int timeoutMs)
{
    QByteArray line;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        pollfd p { fd, POLLIN, 0 };
        if (poll(&p, 1, int(deadline.remainingTime())) <= 0)
            break;
        char c;
        if (read(fd, &c, 1) <= 0)
            break;
        if (c == '\n')
            return line;
        line.append(c);
    }
    return line;
}

void stopPid(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = 0;
            return;
        }
        usleep(20000);
    }
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = 0;
}

// Windows come and go while we look; a vanished one is simply skipped.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

bool enterPrivateSession(int argc, char** argv, QString* error)
{
    if (qEnvironmentVariableIsSet(sessionVariable)) {
        runtimeDir = qgetenv(sessionVariable);
        // Inside: this copy ends with dbus-run-session, whoever ends that.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        return true;
    }
    char templ[] = "/tmp/morvane-e2e-XXXXXX";
    if (!mkdtemp(templ)) { // 0700, as a runtime directory must be
        *error = QStringLiteral("no temporary directory");
        return false;
    }
    setenv(sessionVariable, templ, 1);
    setenv("XDG_RUNTIME_DIR", templ, 1);
    // This process and everything it starts talk only to the private server
    // and buses; nothing reaches the machine's own desktop, if it has one.
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("AT_SPI_BUS_ADDRESS");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // This program by its real path: /proc/self/exe would name
    // dbus-run-session once that runs.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        *error = QStringLiteral("cannot find this program");
        return false;
    }
    self[length] = '\0';
    std::vector<char*> args { const_cast<char*>("dbus-run-session"), const_cast<char*>("--"),
        self };
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp(args[0], args.data());
    *error = QStringLiteral("cannot start dbus-run-session");
    rmdir(templ);
    return false;
}

bool start(QString* error)
{
    int fd = -1;
    // The screen leaves room around the 240 x 320 window for its popups.
    xvfbPid = spawnReporting({ "Xvfb", "-displayfd", "FD", "-screen", "0", "640x480x24",
                                 "-nolisten", "tcp", "-noreset" },
        &fd);
    if (xvfbPid < 0) {
        *error = QStringLiteral("cannot start Xvfb");
        return false;
    }
    const QByteArray number = readLine(fd, 30000).trimmed();
    close(fd);
    if (number.isEmpty()) {
        *error = QStringLiteral("Xvfb reported no display");
        return false;
    }
    setenv("DISPLAY", (":" + number).constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    x = XOpenDisplay(nullptr);
    if (!x) {
        *error = QStringLiteral("cannot open the display :%1").arg(QString::fromLatin1(number));
        return false;
    }
    XSetErrorHandler(ignoreErrors);
    return true;
}

void stop()
{
    if (x) {
        XCloseDisplay(x);
        x = nullptr;
    }
    stopPid(xvfbPid);
    if (!runtimeDir.isEmpty()) {
        QDir(QString::fromLocal8Bit(runtimeDir)).removeRecursively();
        runtimeDir.clear();
    }
}

QString runtimeDirectory()
{
    return QString::fromLocal8Bit(runtimeDir);
}

QList<Window> windowsOf(qint64 pid)
{
    QList<Window> out;
    if (!x)
        return out;
    for (const ::Window w : xwindows::windowsOf(x, pid_t(pid))) {
        XWindowAttributes a;
        if (XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable)
            out.append({ w, QRect(a.x, a.y, a.width, a.height) });
    }
    return out;
}

QList<QImage> windowIcon(unsigned long id)
{
    QList<QImage> out;
    if (!x)
        return out;
    const Atom property = XInternAtom(x, "_NET_WM_ICON", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, id, property, 0, 1 << 20, False, AnyPropertyType, &type, &format,
            &count, &after, &data)
            != Success
        || !data)
        return out;
    // Format 32 comes as C longs: width, height, then the ARGB pixels, for
    // each picture in turn.
    const auto* v = reinterpret_cast<const unsigned long*>(data);
    unsigned long i = 0;
    while (format == 32 && i + 2 <= count) {
        const unsigned long w = v[i];
        const unsigned long h = v[i + 1];
        i += 2;
        if (w == 0 || h == 0 || w > 1024 || h > 1024 || count - i < w * h)
            break;
        QImage image(int(w), int(h), QImage::Format_ARGB32);
        for (unsigned long row = 0; row < h; ++row) {
            for (unsigned long col = 0; col < w; ++col)
                image.setPixel(int(col), int(row), uint(v[i + row * w + col]));
        }
        out.append(image);
        i += w * h;
    }
    XFree(data);
    return out;
}

QByteArray xdotool(const QStringList& args)
{
    QProcess p;
    p.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(20000);
    return p.readAllStandardOutput();
}

QImage grab(const QRect& area)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect r = area.isNull() ? screen->geometry() : area;
    return screen->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace e2e::display
