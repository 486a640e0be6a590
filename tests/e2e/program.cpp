// SPDX-License-Identifier: MIT
// The program under test in an end-to-end run (see program.h).
#include "program.h"

#include "display.h"
#include "screen.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>

namespace e2e {

namespace {

QString rectsText(const QList<QRect>& rects)
{
    QStringList out;
    for (const QRect& r : rects)
        out << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return out.join(QStringLiteral(", "));
}

} // namespace

const Node* titleLabelIn(const Node& application)
{
    // The title bar is the wide label nearest the top of the main window:
    // along its top edge, or along the top of the phone's screen when a
    // larger window shows that lower down.
    if (application.children.isEmpty())
        return nullptr;
    const Node* label = nullptr;
    for (const Node* n : application.children.first().all()) {
        if (n->role == QLatin1String("label") && n->extents.width() > 100
            && (!label || n->extents.top() < label->extents.top()))
            label = n;
    }
    return label;
}

const Node* boardIn(const Node& application, const Node** parent)
{
    if (application.children.isEmpty())
        return nullptr;
    // The board view is the deepest widget under the main window's centre.
    const Node* window = &application.children.first();
    const QPoint centre = window->extents.center();
    const Node* up = nullptr;
    const Node* at = window;
    for (;;) {
        const Node* next = nullptr;
        for (const Node& c : at->children) {
            if (c.extents.contains(centre))
                next = &c;
        }
        if (!next)
            break;
        up = at;
        at = next;
    }
    if (parent)
        *parent = up;
    return at;
}

QList<QRect> softKeysIn(const Node& application)
{
    QList<QRect> keys;
    if (application.children.isEmpty())
        return keys;
    for (const Node* n : application.children.first().all()) {
        if (n->role == QLatin1String("push button"))
            keys.append(n->extents);
    }
    std::sort(
        keys.begin(), keys.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    return keys;
}

Program::Program() = default;

Program::~Program()
{
    kill();
}

bool Program::start(const QStringList& extraEnvironment)
{
    const QString binary = qEnvironmentVariable("MORVANE_E2E_BINARY");
    dir = std::make_unique<QTemporaryDir>(display::runtimeDirectory() + "/app-XXXXXX");
    if (binary.isEmpty() || !dir->isValid())
        return false;
    const QString copy = dir->filePath(QStringLiteral("morvane"));
    if (!QFile::copy(binary, copy))
        return false;
    QFile::setPermissions(copy, QFile::permissions(binary));
    // The working directory is elsewhere: the program's files must land
    // beside the executable, not in the current directory.
    const QString elsewhere = dir->filePath(QStringLiteral("cwd"));
    QDir().mkpath(elsewhere);
    return launch(copy, {}, elsewhere, elsewhere, extraEnvironment);
}

bool Program::startCommand(const QString& program, const QStringList& arguments,
    const QString& workingDirectory, const QStringList& extraEnvironment)
{
    dir = std::make_unique<QTemporaryDir>(display::runtimeDirectory() + "/app-XXXXXX");
    if (!dir->isValid())
        return false;
    return launch(program, arguments, workingDirectory, dir->path(), extraEnvironment);
}

bool Program::launch(const QString& program, const QStringList& arguments,
    const QString& workingDirectory, const QString& outputDirectory,
    const QStringList& extraEnvironment)
{
    titleLabel = {};
    boardOnScreen = QRect();
    softKeyRects.clear();
    outputDir = outputDirectory;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the program picks its own platform
    // Qt shows its widgets to the accessibility bus when asked to.
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    const QStringList environment = display::programEnvironment() + extraEnvironment;
    for (const QString& pair : environment) {
        const int eq = pair.indexOf('=');
        env.insert(pair.left(eq), pair.mid(eq + 1));
    }
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDirectory);
    process.setStandardOutputFile(outputDir + QStringLiteral("/stdout.txt"));
    process.setStandardErrorFile(outputDir + QStringLiteral("/stderr.txt"));
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(program, arguments);
    if (!process.waitForStarted(20000))
        return false;

    const bool ready = waitFor(
        [this] {
            if (!running())
                return true;
            const QList<QRect> windows = visibleWindows();
            if (windows.isEmpty() || title().isNull())
                return false;
            const QRect board = boardRect();
            if (board.isEmpty())
                return false;
            // Drawn: the board's background shows between the tiles.
            const QImage shot = grab(board);
            return (shot.pixel(2, 2) & 0xFFFFFF) == boardBackground;
        },
        60000);
    if (!ready || !running()) {
        // What was there instead, for the test's log.
        qWarning("the program did not come up: %s, windows %s, board at %s",
            running() ? "running" : "ended", qPrintable(rectsText(visibleWindows())),
            qPrintable(rectsText({ boardRect() })));
        return false;
    }
    const QList<display::Window> windows = display::windowsOf(pid());
    if (windows.isEmpty())
        return false;
    mainWindowId = windows.first().id;
    return true;
}

QString Program::directory() const
{
    return dir ? dir->path() : QString();
}

qint64 Program::pid() const
{
    return process.processId();
}

bool Program::running() const
{
    return process.state() == QProcess::Running;
}

bool Program::waitForExit(int timeoutMs, int* exitCode)
{
    QDeadlineTimer deadline(timeoutMs);
    while (running() && !deadline.hasExpired())
        process.waitForFinished(100);
    if (running())
        return false;
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return true;
}

QString Program::exitCleanly()
{
    const std::optional<Node> t = tree();
    if (!t)
        return QStringLiteral("not on the accessibility bus");
    if (t->children.size() != 1)
        return QStringLiteral("%1 windows left, not 1").arg(t->children.size());
    if (!choose(Exit))
        return QStringLiteral("no main menu");
    int code = -1;
    if (!waitForExit(60000, &code))
        return QStringLiteral("still running after Exit");
    if (code != 0)
        return QStringLiteral("exit code %1").arg(code);
    const QByteArray console = errors() + output();
    if (!console.isEmpty())
        return QStringLiteral("wrote to the console:\n") + QString::fromLocal8Bit(console);
    return QString();
}

void Program::kill()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(10000);
    }
}

QByteArray Program::errors() const
{
    QFile f(outputDir + QStringLiteral("/stderr.txt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Program::output() const
{
    QFile f(outputDir + QStringLiteral("/stdout.txt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

namespace {

void translate(Node* node, QPoint by)
{
    node->extents.translate(by);
    for (Node& child : node->children)
        translate(&child, by);
}

// On Wayland a program knows nothing of where its windows lie: each window
// reads as if at the screen's origin. The compositor places them; each one
// is matched to the compositor's window of its size, in order.
void placeOnScreen(Node* application, QList<display::Window> windows)
{
    for (Node& window : application->children) {
        for (qsizetype i = 0; i < windows.size(); ++i) {
            if (windows[i].rect.size() == window.extents.size()) {
                translate(&window, windows[i].rect.topLeft() - window.extents.topLeft());
                windows.removeAt(i);
                break;
            }
        }
    }
}

// The look of the popup menus (platform/qpopupmenu.cpp): a background of
// one colour that nothing else in a main window shows, in a 1-pixel frame.
const QRgb menuBackground = 0xF4F1EC;

} // namespace

std::optional<Node> Program::tree() const
{
    if (!running())
        return std::nullopt;
    std::optional<Node> t = accessibility::tree(pid());
    if (t && display::wayland())
        placeOnScreen(&*t, display::windowsOf(pid()));
    return t;
}

QString Program::title() const
{
    // The label stays the same object for the program's life: once found,
    // only its text is asked for.
    if (!titleLabel.first.isEmpty() && running()) {
        const QString name = accessibility::nameOf(titleLabel.first, titleLabel.second);
        if (!name.isNull())
            return name;
    }
    const std::optional<Node> t = tree();
    if (!t)
        return QString();
    const Node* label = titleLabelIn(*t);
    if (!label)
        return QString();
    titleLabel = { label->service, label->path };
    return label->name;
}

std::optional<Node> Program::messageBox() const
{
    const std::optional<Node> t = tree();
    if (!t)
        return std::nullopt;
    for (const Node& window : t->children) {
        if (window.role == QLatin1String("dialog") && !window.extents.isEmpty())
            return window;
    }
    return std::nullopt;
}

std::optional<Node> Program::boardNode(Node* parent) const
{
    const std::optional<Node> t = tree();
    if (!t)
        return std::nullopt;
    const Node* up = nullptr;
    const Node* board = boardIn(*t, &up);
    if (!board)
        return std::nullopt;
    if (parent && up)
        *parent = *up;
    return *board;
}

QString Program::boardDescription() const
{
    const std::optional<Node> board = boardNode();
    return board ? board->description() : QString();
}

QRect Program::boardRect() const
{
    const std::optional<Node> board = boardNode();
    return board ? board->extents : QRect();
}

QList<QRect> Program::softKeys() const
{
    const std::optional<Node> t = tree();
    return t ? softKeysIn(*t) : QList<QRect>();
}

QImage Program::grab(const QRect& area) const
{
    return display::grab(area);
}

QList<QImage> Program::windowIcon() const
{
    return display::windowIcon(mainWindowId);
}

// The board view is the phone's 240 pixels wide, times the scale it is shown
// at.
QList<int> Program::shownBoard() const
{
    const QRect board = boardRect();
    return readBoard(grab(board), QPoint(0, 0), 240, board.width() / 240.0);
}

bool Program::shownSquareCorners(int column, int row) const
{
    const QRect board = boardRect();
    return squareCorners(grab(board), QPoint(0, 0), 240, column, row, board.width() / 240.0);
}

void Program::key(const QStringList& keys)
{
    display::focus(mainWindowId);
    keyToFocus(keys);
}

void Program::keyToFocus(const QStringList& keys)
{
    display::keys(keys);
}

void Program::click(QPoint p)
{
    display::click({ p });
}

void Program::pointAt(QPoint p)
{
    display::pointAt(p);
}

// The window keeps its layout unless the test resizes it: the board and the
// soft keys are looked up once, and again after a resize.
void Program::tapBoard(QPoint boardPos)
{
    tapBoard(QList<QPoint> { boardPos });
}

void Program::tapBoard(const QList<QPoint>& boardPositions)
{
    if (boardOnScreen.isEmpty())
        boardOnScreen = boardRect();
    QList<QPoint> at;
    for (const QPoint& p : boardPositions)
        at.append(boardOnScreen.topLeft() + p);
    display::click(at);
}

bool Program::moveATile()
{
    const QList<int> before = shownBoard();
    for (const char* arrow : { "Left", "Right", "Up", "Down" }) {
        key({ QString::fromLatin1(arrow) });
        if (waitFor([&] { return shownBoard() != before; }, 2000))
            return true;
    }
    return false;
}

void Program::leftSoftKey()
{
    if (softKeyRects.size() != 3)
        softKeyRects = softKeys();
    click(softKeyRects.value(0));
}

void Program::midSoftKey()
{
    if (softKeyRects.size() != 3)
        softKeyRects = softKeys();
    click(softKeyRects.value(1));
}

void Program::rightSoftKey()
{
    if (softKeyRects.size() != 3)
        softKeyRects = softKeys();
    click(softKeyRects.value(2));
}

QRect Program::windowRect() const
{
    for (const display::Window& w : display::windowsOf(pid())) {
        if (w.id == mainWindowId)
            return w.rect;
    }
    return QRect();
}

bool Program::resizeWindow(const QSize& size)
{
    boardOnScreen = QRect();
    softKeyRects.clear();
    return display::resize(mainWindowId, size);
}

QList<QRect> Program::visibleWindows() const
{
    QList<QRect> out;
    for (const display::Window& w : display::windowsOf(pid()))
        out.append(w.rect);
    if (display::wayland() && out.size() == 1) {
        // A popup is no window of the compositor's list: an open menu is
        // found on the screen, by its background, with its frame.
        const QImage screen = grab();
        QRect menu;
        for (int y = 0; y < screen.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
            for (int x = 0; x < screen.width(); ++x) {
                if ((line[x] & 0xFFFFFF) == menuBackground)
                    menu |= QRect(x, y, 1, 1);
            }
        }
        if (!menu.isEmpty())
            out.append(menu.adjusted(-1, -1, 1, 1));
    }
    return out;
}

bool Program::popupShown() const
{
    const QRect mainWindow = tree() ? tree()->children.value(0).extents : QRect();
    for (const QRect& w : visibleWindows()) {
        if (w != mainWindow && w.width() > 20 && w.height() > 20)
            return true;
    }
    return false;
}

std::optional<Program::Menu> Program::openMainMenu()
{
    // Wayland: the phone's menu key, for want of a pointer.
    if (display::wayland())
        key({ QStringLiteral("F10") });
    else
        leftSoftKey();
    return readMenu({ 1, 3, 2, 2 });
}

std::optional<Program::Menu> Program::readMenu(const QList<int>& groups, const QRect& besides)
{
    const QRect mainWindow = tree() ? tree()->children.value(0).extents : QRect();
    QRect popup;
    waitFor([&] {
        for (const QRect& w : visibleWindows()) {
            if (w != mainWindow && w != besides && w.width() > 20 && w.height() > 20) {
                popup = w;
                return true;
            }
        }
        return false;
    });
    if (popup.isNull())
        return std::nullopt;
    // Let it finish drawing: the same picture twice in a row, and not the
    // black of a window not painted yet.
    QImage image;
    waitFor([&] {
        const QImage now = grab(popup);
        const bool same = now == image && majority(now, now.rect()) != 0;
        image = now;
        return same;
    });

    const std::optional<MenuPicture> picture = readMenuPicture(image, groups);
    if (!picture)
        return std::nullopt;
    Menu menu;
    menu.window = popup;
    for (const QPoint& p : picture->items)
        menu.items.append(popup.topLeft() + p);
    menu.checks = picture->checks;
    return menu;
}

bool Program::choose(MenuItem item)
{
    if (display::wayland())
        return chooseByKeyboard(item);
    const std::optional<Menu> menu = openMainMenu();
    if (!menu)
        return false;
    click(menu->items.value(item));
    return true;
}

bool Program::chooseByKeyboard(MenuItem item)
{
    if (!openMainMenu())
        return false;
    keyToFocus(downsTo(item) << QStringLiteral("Return"));
    return true;
}

QStringList Program::downsTo(MenuItem item)
{
    // The menu key opens the menu on its first entry; the soft key on none.
    QStringList keys;
    for (int i = display::wayland() ? 1 : 0; i <= int(item); ++i)
        keys << QStringLiteral("Down");
    return keys;
}

bool Program::chooseTiles(int entry, Menu* shown)
{
    const std::optional<Menu> menu = openMainMenu();
    if (!menu)
        return false;
    click(menu->items.value(Tiles));
    const std::optional<Menu> tiles = readMenu({ 2 }, menu->window);
    if (!tiles)
        return false;
    if (shown)
        *shown = *tiles;
    click(tiles->items.value(entry));
    return true;
}

Program::Box Program::closeMessageBox()
{
    std::optional<Node> found;
    waitFor([&] {
        found = messageBox();
        return found.has_value() || !running();
    });
    Box box;
    if (!found)
        return box;
    box.shown = true;
    QRect button;
    for (const Node* n : found->all()) {
        if (n->role == QLatin1String("label") && box.text.isEmpty())
            box.text = n->name;
        if (n->role == QLatin1String("push button")) {
            button = n->extents;
            box.button = n->name;
        }
    }
    box.rect = found->extents;
    // Wayland: the box's default key, for want of a pointer.
    if (display::wayland())
        keyToFocus({ QStringLiteral("Return") });
    else
        click(button);
    waitFor([&] { return !messageBox().has_value(); });
    return box;
}

bool Program::waitFor(const std::function<bool()>& cond, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (cond())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return cond();
}

void Program::sync() const
{
    (void)tree();
}

QByteArray Program::readFile(const QString& name) const
{
    QFile f(QDir(directory()).filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Program::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile f(QDir(directory()).filePath(name));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList Program::files(const QString& pattern) const
{
    return QDir(directory()).entryList({ pattern }, QDir::Files, QDir::Name);
}

qint64 Program::residentKb() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace e2e
