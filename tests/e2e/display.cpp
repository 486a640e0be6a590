// SPDX-License-Identifier: MIT
// The display and the processes of an end-to-end run (see display.h).
#include "display.h"

#include "childprocess.h"
#include "spawn.h"
#include "sway.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

// Xlib last: its macros (Bool, Status) would break the Qt headers.
#include "xwindows.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace e2e::display {

namespace {

// Set in the copy that runs inside the private session bus: the run's
// directory, made before the bus so that the bus and its services use it.
const char* const sessionVariable = "MORVANE_E2E_RUNTIME";
const char* const backendVariable = "MORVANE_E2E_DISPLAY";
QSize xScreen(640, 480);

QByteArray runtimeDir;
pid_t xvfbPid = 0;
Display* x = nullptr;
bool onWayland = false;

// Windows come and go while we look; a vanished one is simply skipped.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

bool waylandAsked(sway::Output* output)
{
    const QByteArray asked = qgetenv(backendVariable);
    return asked.startsWith("wayland:") && sway::Output::parse(asked.mid(8), output);
}

// The X screen's size when one is asked for ("x11:720x1440"); false when
// what is asked for is no size.
bool xScreenAsked(QSize* size)
{
    const QByteArray asked = qgetenv(backendVariable);
    if (!asked.startsWith("x11:"))
        return true;
    const QList<QByteArray> sides = asked.mid(4).split('x');
    bool wide = false;
    bool high = false;
    if (sides.size() == 2)
        *size = QSize(sides[0].toInt(&wide), sides[1].toInt(&high));
    return wide && high && !size->isEmpty();
}

// Root's run goes on as nobody, who gets the run's directory and copies of
// what it is to run, wherever the build tree lies: this program (returned),
// the binary under test and the emulator's preloaded library.
// False when it cannot.
bool handOverToNobody(const char* dir, QByteArray* self, passwd** user)
{
    *user = getpwnam("nobody");
    if (!*user)
        return false;
    const QString home = QString::fromLocal8Bit(dir);
    const QString test = home + QStringLiteral("/test");
    if (!QFile::copy(QFile::decodeName(*self), test))
        return false;
    QStringList owned { home, test };
    const QString binary = qEnvironmentVariable("MORVANE_E2E_BINARY");
    if (!binary.isEmpty()) {
        const QString copy = home + QStringLiteral("/bin/") + QFileInfo(binary).fileName();
        if (!QDir().mkpath(home + QStringLiteral("/bin")) || !QFile::copy(binary, copy))
            return false;
        owned << home + QStringLiteral("/bin") << copy;
        setenv("MORVANE_E2E_BINARY", QFile::encodeName(copy).constData(), 1);
    }
    // And the library that the emulator preloads: without it, a sanitized
    // program for 32-bit ARM fails in the top gigabyte.
    QStringList emulator = testEmulator();
    const QString preload = QStringLiteral("LD_PRELOAD=");
    for (QString& word : emulator) {
        if (!word.startsWith(preload))
            continue;
        const QString library = word.mid(preload.size());
        const QString copy = home + QLatin1Char('/') + QFileInfo(library).fileName();
        if (!QFile::copy(library, copy))
            return false;
        owned << copy;
        word = preload + copy;
        setenv("MORVANE_TEST_EMULATOR",
            QFile::encodeName(emulator.join(QLatin1Char(' '))).constData(), 1);
    }
    for (const QString& path : owned) {
        if (chown(QFile::encodeName(path).constData(), (*user)->pw_uid, (*user)->pw_gid) != 0)
            return false;
    }
    *self = QFile::encodeName(test);
    setenv("HOME", dir, 1);
    return true;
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
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        *error = QStringLiteral("cannot find this program");
        return false;
    }
    QByteArray self(path, int(length));
    std::vector<QByteArray> words;
    sway::Output output;
    if (waylandAsked(&output) && getuid() == 0) {
        passwd* user = nullptr;
        if (!handOverToNobody(templ, &self, &user)) {
            *error = QStringLiteral("cannot hand the run over to the user nobody");
            return false;
        }
        words = { "setpriv", "--reuid=" + QByteArray::number(user->pw_uid),
            "--regid=" + QByteArray::number(user->pw_gid), "--clear-groups", "--" };
    }
    // Under the emulator, through it again.
    words.insert(words.end(), { "dbus-run-session", "--" });
    for (const QByteArray& word : builtProgramCommand(QFile::decodeName(self)))
        words.push_back(word);
    for (int i = 1; i < argc; ++i)
        words.emplace_back(argv[i]);
    std::vector<char*> args;
    for (QByteArray& w : words)
        args.push_back(w.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    *error = QStringLiteral("cannot start %1").arg(QString::fromLatin1(args[0]));
    rmdir(templ);
    return false;
}

bool start(QString* error)
{
    sway::Output output;
    if (waylandAsked(&output)) {
        onWayland = true;
        // The test program itself shows nothing.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return sway::start(runtimeDirectory(), output, error);
    }
    if (!xScreenAsked(&xScreen)) {
        *error = QStringLiteral("%1 names no screen size").arg(QLatin1String(backendVariable));
        return false;
    }
    spawn::Pipes pipes;
    // The screen leaves room around the 240 x 320 window for its popups.
    const QByteArray size
        = QByteArray::number(xScreen.width()) + 'x' + QByteArray::number(xScreen.height()) + "x24";
    xvfbPid = spawn::start(
        { "Xvfb", "-displayfd", "FD", "-screen", "0", size, "-nolisten", "tcp", "-noreset" },
        &pipes);
    if (xvfbPid < 0) {
        *error = QStringLiteral("cannot start Xvfb");
        return false;
    }
    const QByteArray number = spawn::readLine(pipes.report, 30000).trimmed();
    close(pipes.report);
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
    spawn::stop(xvfbPid);
    sway::stop();
    if (!runtimeDir.isEmpty()) {
        QDir(QString::fromLocal8Bit(runtimeDir)).removeRecursively();
        runtimeDir.clear();
    }
}

bool wayland()
{
    return onWayland;
}

QRect screenRect()
{
    return onWayland ? sway::outputRect() : QRect(QPoint(0, 0), xScreen);
}

int scale()
{
    return onWayland ? sway::outputScale() : 1;
}

QStringList programEnvironment()
{
    return onWayland ? sway::programEnvironment() : QStringList();
}

QString runtimeDirectory()
{
    return QString::fromLocal8Bit(runtimeDir);
}

QList<Window> windowsOf(qint64 pid)
{
    QList<Window> out;
    if (onWayland) {
        for (const sway::Window& w : sway::windowsOf(pid))
            out.append({ w.id, w.rect });
        return out;
    }
    if (!x)
        return out;
    for (const ::Window w : xwindows::windowsOf(x, pid_t(pid))) {
        XWindowAttributes a;
        if (XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable)
            out.append({ qint64(w), QRect(a.x, a.y, a.width, a.height) });
    }
    return out;
}

QList<QImage> windowIcon(qint64 id)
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
    if (XGetWindowProperty(x, ::Window(id), property, 0, 1 << 20, False, AnyPropertyType, &type,
            &format, &count, &after, &data)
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

namespace {

void xdotool(const QStringList& args)
{
    QList<QByteArray> words { "xdotool" };
    for (const QString& a : args)
        words << a.toLocal8Bit();
    spawn::run(words);
}

} // namespace

bool resize(qint64 windowId, const QSize& size)
{
    if (onWayland)
        return false;
    xdotool({ "windowsize", "--sync", QString::number(windowId), QString::number(size.width()),
        QString::number(size.height()) });
    return true;
}

void focus(qint64 windowId)
{
    if (onWayland)
        sway::focus(windowId);
    else
        xdotool({ "windowfocus", "--sync", QString::number(windowId) });
}

void keys(const QStringList& names)
{
    if (onWayland)
        sway::keys(names);
    else
        xdotool(QStringList { "key", "--delay", "5" } + names);
}

void click(const QList<QPoint>& at)
{
    if (onWayland) {
        qWarning("e2e: no pointer on the Wayland display; %d clicks not made", int(at.size()));
        return;
    }
    // One command, so that each click follows its move; no --sync, which
    // waits for ever when the pointer is already there.
    QStringList args;
    for (const QPoint& p : at)
        args << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "click"
             << "1";
    xdotool(args);
}

void pointAt(QPoint at)
{
    if (onWayland)
        qWarning("e2e: no pointer on the Wayland display; not moved");
    else
        xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()) });
}

QImage grab(const QRect& area)
{
    if (onWayland)
        return sway::grab(area);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect r = area.isNull() ? screen->geometry() : area;
    return screen->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace e2e::display
