// SPDX-License-Identifier: MIT
// A phone's shell in an end-to-end run (see phosh.h).
#include "phosh.h"

#include "accessibility.h"
#include "childprocess.h"
#include "display.h"
#include "spawn.h"
#include "waylandclient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e::phosh {

namespace {

pid_t phocPid = 0;
pid_t phoshPid = 0;
int outputScale = 1;
QString logPath;
// This process's children before phosh came: the rest it took in from
// phosh, and ends with it.
QSet<qint64> childrenBefore;

// The names that the button under the grid has in phosh's two filter states.
const QString showAll = QStringLiteral("Show All Apps");
const QString showFit = QStringLiteral("Show Only Mobile Friendly Apps");

// The processes there are, with their state and parent ("pid (name) state
// ppid ...": the name may hold anything, even ')').
struct Process
{
    qint64 pid = 0;
    QByteArray state;
    qint64 parent = 0;
};
QList<Process> processes()
{
    QList<Process> out;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            out << Process { pid, fields[0], fields[1].toLongLong() };
    }
    return out;
}

QList<qint64> childrenOfThisProcess()
{
    QList<qint64> out;
    for (const Process& p : processes()) {
        if (p.parent == getpid())
            out << p.pid;
    }
    return out;
}

// Under the emulator: qemu-user refuses PR_SET_CHILD_SUBREAPER, so that
// the programs phosh starts go to init. Their entries' commands run them
// from a shell that keeps their exit status in a file (entryCommand), and
// they are found by their command lines.
bool emulated()
{
    return !testEmulator().isEmpty();
}
QStringList launchable; // the executables given entry commands
QHash<qint64, QString> launched; // and their processes, once found
QString statusPath(const QString& executable)
{
    return display::runtimeDirectory() + QStringLiteral("/exit-status-")
        + QFileInfo(executable).fileName();
}

// The layer of phosh's that holds the overview, with the app grid: the
// window whose tree has the filter's button.
const Node* overviewWindow(const Node& shell)
{
    for (const Node& window : shell.children) {
        if (window.find([](const Node& n) {
                return n.role == QLatin1String("toggle button")
                    && (n.name == showAll || n.name == showFit);
            }))
            return &window;
    }
    return nullptr;
}

// The buttons of the grid's entries, each inside a list item, in order.
void collectApps(const Node& node, bool inItem, QList<const Node*>* out)
{
    if (inItem && node.role == QLatin1String("push button"))
        out->append(&node);
    for (const Node& child : node.children)
        collectApps(child, inItem || node.role == QLatin1String("list item"), out);
}

// phoc's Wayland socket, once it is there (its lock file comes first).
bool phocListening(QString* socket)
{
    const QStringList sockets = QDir(display::runtimeDirectory())
                                    .entryList({ QStringLiteral("wayland-?") }, QDir::System);
    if (sockets.isEmpty())
        return false;
    *socket = sockets.first();
    return true;
}

bool writeFile(const QString& path, const QByteArray& text, QString* error)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size())
        return true;
    *error = QStringLiteral("cannot write %1").arg(path);
    return false;
}

} // namespace

bool start(int scale, const QStringList& dataDirs, QString* error)
{
    outputScale = scale;
    // GLib's launch leaves the started program to whichever process takes
    // in orphans: this one, so that its end can be seen and waited for.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    for (const qint64 pid : childrenOfThisProcess())
        childrenBefore.insert(pid);

    const QString dir = display::runtimeDirectory();
    const QSize screen = display::screenRect().size();
    const QString config = dir + QStringLiteral("/phoc.ini");
    // The X11 backend's one output fills the X screen; no Xwayland, so that
    // the programs have phoc's Wayland display alone.
    const QByteArray ini = "[core]\nxwayland=false\n\n[output:X11-1]\nmode = "
        + QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height())
        + "\nscale = " + QByteArray::number(scale) + "\n";
    if (!writeFile(config, ini, error))
        return false;
    const QStringList client = waylandclient::environment(dir, error);
    if (client.isEmpty())
        return false;

    logPath = dir + QStringLiteral("/phosh.log");
    const QByteArray log = QFile::encodeName(logPath);
    // Not told to expect a shell (-S, as Phosh's session starts it): so
    // told, the nested phoc drew the overview only once something on it
    // moved.
    phocPid = spawn::start({ "env", "WLR_BACKENDS=x11", "GSETTINGS_BACKEND=memory", "phoc", "-C",
                               QFile::encodeName(config) },
        nullptr, false, log);
    QString socket;
    QDeadlineTimer deadline(120000);
    while (phocPid > 0 && !phocListening(&socket) && !deadline.hasExpired())
        QThread::msleep(50);
    if (socket.isEmpty()) {
        *error = QStringLiteral("phoc did not come up:\n") + QString::fromLocal8Bit(console());
        return false;
    }

    QStringList dirs = dataDirs;
    dirs << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
    QList<QByteArray> args { "env", "-u", "DISPLAY", "-u", "QT_QPA_PLATFORM", "-u",
        "XDG_SESSION_TYPE", "-u", "NO_AT_BRIDGE", "WAYLAND_DISPLAY=" + QFile::encodeName(socket),
        // The settings' defaults, whatever the user's are, and nothing kept.
        "GSETTINGS_BACKEND=memory", "XDG_DATA_DIRS=" + QFile::encodeName(dirs.join(':')),
        "LC_ALL=C.UTF-8", "LANGUAGE=",
        // For the programs it starts: Qt shows its widgets to the
        // accessibility bus when asked to.
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1" };
    for (const QString& pair : client)
        args << pair.toLocal8Bit();
    args << "/usr/libexec/phosh"
         << "--unlocked";
    phoshPid = spawn::start(args, nullptr, false, log);
    while (phoshPid > 0 && !overview() && !deadline.hasExpired())
        QThread::msleep(100);
    if (!overview()) {
        *error = QStringLiteral("phosh showed no overview:\n") + QString::fromLocal8Bit(console());
        return false;
    }
    return true;
}

void stop()
{
    spawn::stop(phoshPid);
    spawn::stop(phocPid);
    for (const qint64 pid : childrenOfThisProcess()) {
        pid_t child = pid_t(pid);
        if (!childrenBefore.contains(pid))
            spawn::stop(child);
    }
    for (const QString& executable : std::as_const(launchable)) {
        for (const qint64 pid : started(executable))
            ::kill(pid_t(pid), SIGKILL);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

int scale()
{
    return outputScale;
}

QByteArray console()
{
    QFile f(logPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::optional<Overview> overview()
{
    if (phoshPid <= 0)
        return std::nullopt;
    const std::optional<Node> shell = accessibility::tree(phoshPid);
    const Node* window = shell ? overviewWindow(*shell) : nullptr;
    if (!window)
        return std::nullopt;
    // GTK on Wayland knows each layer only from its own corner. The
    // overview's lies along the output's bottom edge, below the top bar.
    const int outputHeight = display::screenRect().height() / outputScale;
    const QPoint corner(0, outputHeight - window->extents.bottom() - 1);
    const auto onScreen = [&](const Node& n) {
        const QRect r = n.extents.translated(corner);
        return Button { n.name,
            QRect(r.x() * outputScale, r.y() * outputScale, r.width() * outputScale,
                r.height() * outputScale) };
    };
    Overview out;
    QList<const Node*> apps;
    collectApps(*window, false, &apps);
    for (const Node* app : apps)
        out.apps << onScreen(*app);
    out.filter = onScreen(*window->find([](const Node& n) {
        return n.role == QLatin1String("toggle button") && (n.name == showAll || n.name == showFit);
    }));
    return out;
}

QByteArray entryCommand(const QString& executable)
{
    if (!emulated())
        return QFile::encodeName(executable);
    launchable << executable;
    const QString status = statusPath(executable);
    QFile::remove(status);
    // The Exec key's quoting: the shell's command in double quotes, its $
    // escaped; and the key's own escaping of the backslash.
    return "sh -c \"" + builtProgramCommand(executable).join(' ') + "; echo \\\\$? >"
        + QFile::encodeName(status) + '"';
}

QList<qint64> started(const QString& executable)
{
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    QList<qint64> out;
    if (wanted.isEmpty())
        return out;
    if (emulated()) {
        // The emulator's process, with the command line that starts the
        // program through it, run by the entry's shell, which names this
        // run's status file (another test may start the same game the same
        // way meanwhile).
        const QByteArrayList command = builtProgramCommand(wanted);
        const QByteArray status = QFile::encodeName(statusPath(wanted));
        const auto commandLine = [](qint64 pid) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            return cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
        };
        for (const Process& p : processes()) {
            if (p.state != "Z" && commandLine(p.pid).split('\0').mid(0, command.size()) == command
                && commandLine(p.parent).contains(status)) {
                out << p.pid;
                launched.insert(p.pid, wanted);
            }
        }
        return out;
    }
    for (const qint64 pid : childrenOfThisProcess()) {
        if (childrenBefore.contains(pid) || pid == phocPid || pid == phoshPid)
            continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (exe == wanted)
            out << pid;
    }
    return out;
}

bool waitForExit(qint64 pid, int timeoutMs, int* exitCode)
{
    QDeadlineTimer deadline(timeoutMs);
    if (emulated()) {
        // The shell that ran it writes its status once it has ended.
        if (!launched.contains(pid))
            return false;
        QFile status(statusPath(launched.value(pid)));
        while (status.size() == 0) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(50);
        }
        bool number = false;
        *exitCode
            = status.open(QIODevice::ReadOnly) ? status.readAll().trimmed().toInt(&number) : -1;
        // The shell gives 128 + the signal for a program that a signal ended.
        if (!number || *exitCode > 128)
            *exitCode = -1;
        return true;
    }
    int status = 0;
    for (;;) {
        const pid_t reaped = waitpid(pid_t(pid), &status, WNOHANG);
        if (reaped == pid_t(pid))
            break;
        if (reaped < 0 || deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

} // namespace e2e::phosh
