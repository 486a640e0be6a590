// SPDX-License-Identifier: MIT
// The Wayland side of the end-to-end display (see sway.h).
#include "sway.h"

#include "spawn.h"
#include "waylandclient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e::sway {

namespace {

pid_t swayPid = 0;
// A virtual keyboard that stays for the whole run, so that the seat always
// has one: a program learns of a seat's keyboard only after the seat has
// one, and the keys of a keyboard that came just before them would find
// none in the program (a fresh wtype per key loses them).
pid_t keyboardPid = 0;
int keyboardInput = -1;
Output shape;
QStringList clientEnvironment;

QByteArray swaymsg(const QList<QByteArray>& args, int* status = nullptr)
{
    return spawn::run(QList<QByteArray> { "swaymsg" } + args, status);
}

QRect rectOf(const QJsonObject& o)
{
    return QRect(o["x"].toInt(), o["y"].toInt(), o["width"].toInt(), o["height"].toInt());
}

void collect(const QJsonObject& node, qint64 pid, QList<Window>* out)
{
    if (node["pid"].toInteger() == pid && node["visible"].toBool()) {
        // The container's rectangle with the window's own inside it: no
        // borders are drawn here, but the window may be smaller than its
        // place in a tiled layout.
        const QRect con = rectOf(node["rect"].toObject());
        const QRect inner = rectOf(node["window_rect"].toObject());
        out->append(
            { node["id"].toInteger(), inner.translated(con.topLeft()), node["focused"].toBool() });
    }
    for (const char* key : { "nodes", "floating_nodes" }) {
        for (const QJsonValue& child : node[key].toArray())
            collect(child.toObject(), pid, out);
    }
}

// Starts the lasting keyboard (it waits on its standard input, which stays
// open) and waits until the seat lists it.
bool startKeyboard(QString* error)
{
    spawn::Pipes pipes;
    keyboardPid = spawn::start({ "wtype", "-" }, &pipes, true);
    keyboardInput = pipes.input;
    QDeadlineTimer deadline(20000);
    while (keyboardPid > 0 && !deadline.hasExpired()) {
        const QJsonArray seats = QJsonDocument::fromJson(swaymsg({ "-t", "get_seats" })).array();
        for (const QJsonValue& seat : seats) {
            if (!seat["devices"].toArray().isEmpty())
                return true;
        }
        QThread::msleep(50);
    }
    *error = QStringLiteral("wtype gave the seat no keyboard");
    return false;
}

} // namespace

bool Output::parse(const QByteArray& text, Output* out)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)@(\\d+)$"))
                                          .match(QString::fromLatin1(text));
    if (!m.hasMatch())
        return false;
    out->pixels = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    out->scale = m.captured(3).toInt();
    return out->scale > 0 && !out->pixels.isEmpty();
}

bool start(const QString& runtimeDir, const Output& output, QString* error)
{
    shape = output;
    const QString config = runtimeDir + QStringLiteral("/sway.conf");
    QFile file(config);
    // One output shaped like a phone; no borders, title bars or bar, so that
    // what shows is the program's own; the pointer's moves give no focus.
    // No key repeats: on Wayland the program repeats a key itself until its
    // release comes, and a program that takes long over a press (under the
    // emulator) would see the test's tap as a key held down.
    const QByteArray text = "output HEADLESS-1 resolution "
        + QByteArray::number(output.pixels.width()) + 'x'
        + QByteArray::number(output.pixels.height()) + " scale " + QByteArray::number(output.scale)
        + "\n"
          "default_border none\n"
          "default_floating_border none\n"
          "focus_follows_mouse no\n"
          "xwayland disable\n"
          "input type:keyboard repeat_rate 0\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        *error = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    file.close();
    clientEnvironment = waylandclient::environment(runtimeDir, error);
    if (clientEnvironment.isEmpty())
        return false;
    // Headless, drawn in memory, no input devices but the virtual ones.
    setenv("WLR_BACKENDS", "headless", 1);
    setenv("WLR_HEADLESS_OUTPUTS", "1", 1);
    setenv("WLR_RENDERER", "pixman", 1);
    setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
    // Only this compositor: no X server, nor a session type that would send
    // Qt to one.
    unsetenv("DISPLAY");
    unsetenv("SWAYSOCK");
    unsetenv("XDG_SESSION_TYPE");
    const QByteArray log = QFile::encodeName(runtimeDir + QStringLiteral("/sway.log"));
    swayPid = spawn::start({ "sway", "-c", QFile::encodeName(config) }, nullptr, false, log);
    if (swayPid < 0) {
        *error = QStringLiteral("cannot start sway");
        return false;
    }
    // Ready once both its sockets are there and it answers.
    const QDir dir(runtimeDir);
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        const QStringList display = dir.entryList({ QStringLiteral("wayland-?") }, QDir::System);
        const QStringList ipc = dir.entryList({ QStringLiteral("sway-ipc.*.sock") }, QDir::System);
        if (!display.isEmpty() && !ipc.isEmpty()) {
            setenv("WAYLAND_DISPLAY", QFile::encodeName(display.first()).constData(), 1);
            setenv("SWAYSOCK", QFile::encodeName(dir.filePath(ipc.first())).constData(), 1);
            int status = -1;
            swaymsg({ "-t", "get_outputs" }, &status);
            if (status == 0)
                return startKeyboard(error);
        }
        QThread::msleep(50);
    }
    QFile sway(QString::fromLocal8Bit(log));
    *error = QStringLiteral("sway did not come up:\n")
        + (sway.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(sway.readAll()) : QString());
    return false;
}

void stop()
{
    if (keyboardInput >= 0) {
        close(keyboardInput);
        keyboardInput = -1;
    }
    spawn::stop(keyboardPid);
    spawn::stop(swayPid);
}

QList<Window> windowsOf(qint64 pid)
{
    QList<Window> out;
    if (swayPid <= 0)
        return out;
    const QJsonDocument tree = QJsonDocument::fromJson(swaymsg({ "-t", "get_tree" }));
    collect(tree.object(), pid, &out);
    return out;
}

void focus(qint64 id)
{
    swaymsg({ "[con_id=" + QByteArray::number(id) + "]", "focus" });
}

void keys(const QStringList& names)
{
    // One wtype for the whole sequence: each wtype is a new virtual
    // keyboard with a keymap of its own, and keys of one that goes at once
    // may never reach the program. Once its keys are sent, each after the
    // compositor has taken the one before, it reads its standard input (to
    // type that, here nothing) and ends: its end says that the compositor has
    // them all.
    QList<QByteArray> args { "wtype" };
    for (const QString& k : names)
        args << "-k" << k.toLatin1() << "-s"
             << "10";
    args << "-";
    spawn::Pipes pipes;
    pid_t pid = spawn::start(args, &pipes, true);
    if (pid < 0)
        return;
    close(pipes.input);
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // Reaped: its number may be another process's from now on, which
            // no signal of this run must reach.
            pid = 0;
            break;
        }
        QThread::msleep(10);
    }
    spawn::stop(pid);
    // The next sequence's virtual keyboard, made too soon after this one,
    // loses keys now and then (a menu that these keys opened misses the
    // next ones): a pause before it.
    QThread::msleep(1000);
}

QRect outputRect()
{
    return QRect(QPoint(0, 0), shape.logical());
}

QStringList programEnvironment()
{
    return clientEnvironment;
}

int outputScale()
{
    return shape.scale;
}

QImage grabDevicePixels(const QRect& area)
{
    const QRect r = area.isNull() ? outputRect() : area;
    if (r.isEmpty())
        return {};
    const QByteArray pixels = spawn::run({ "grim", "-g",
        QByteArray::number(r.x()) + ',' + QByteArray::number(r.y()) + ' '
            + QByteArray::number(r.width()) + 'x' + QByteArray::number(r.height()),
        "-t", "ppm", "-" });
    // PPM, not PNG: nothing to decompress, for a test program that may run
    // under the emulator.
    QImage image;
    if (!image.loadFromData(pixels, "PPM"))
        return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage grab(const QRect& area)
{
    const QRect r = area.isNull() ? outputRect() : area;
    const QImage image = grabDevicePixels(r);
    // Device pixels to logical ones, each the one at its top left corner:
    // the colours stay the program's own.
    return image.isNull() ? image
                          : image.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

bool showAtScale(int scale)
{
    int status = -1;
    swaymsg({ "output", "HEADLESS-1", "scale", QByteArray::number(scale) }, &status);
    return status == 0;
}

} // namespace e2e::sway
