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
#include <QTest>
#include <QThread>

#include <algorithm>

namespace e2e {

namespace {

QString statusText(int code)
{
    return code < 0 ? QStringLiteral("killed by a signal")
                    : QStringLiteral("exit status %1").arg(code);
}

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

bool Program::start(const QStringList& extraEnvironment, Ending how)
{
    end();
    ending = how;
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
    return launch(ProgramKind::Built, copy, {}, elsewhere, elsewhere, extraEnvironment);
}

bool Program::startCommand(const QString& program, const QStringList& arguments,
    const QString& workingDirectory, const QStringList& extraEnvironment, Ending how)
{
    end();
    ending = how;
    dir = std::make_unique<QTemporaryDir>(display::runtimeDirectory() + "/app-XXXXXX");
    if (!dir->isValid())
        return false;
    // A program of this build runs through the emulator, if there is one; a
    // command of this machine (a shell that starts the game) runs as it is.
    const ProgramKind kind = builtForThisMachine(program) ? ProgramKind::Built : ProgramKind::System;
    return launch(kind, program, arguments, workingDirectory, dir->path(), extraEnvironment);
}

bool Program::launch(ProgramKind kind, const QString& program, const QStringList& arguments,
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
    if (!process.start(kind, program, arguments, env.toStringList(), workingDirectory,
            outputDir + QStringLiteral("/stdout.txt"), outputDir + QStringLiteral("/stderr.txt")))
        return false;
    started = true;
    launchedPid = process.pid();
    // A start that fails says so itself, and leaves nothing for stop().
    const auto failed = [this] {
        kill();
        started = false;
        return false;
    };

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
        // What was there instead, and what it wrote, for the test's log.
        int code = -1;
        const QString state = waitForExit(0, &code) ? statusText(code) : QStringLiteral("running");
        qWarning(
            "the program did not come up: %s, windows %s, board at %s; stderr:\n%s\nstdout:\n%s",
            qPrintable(state), qPrintable(rectsText(visibleWindows())),
            qPrintable(rectsText({ boardRect() })), errors().constData(), output().constData());
        return failed();
    }
    const QList<display::Window> windows = display::windowsOf(pid());
    if (windows.isEmpty())
        return failed();
    mainWindowId = windows.first().id;
    return true;
}

QString Program::sanitizerOptions(const QString& more)
{
    const QString options = qEnvironmentVariable("ASAN_OPTIONS");
    return QStringLiteral("ASAN_OPTIONS=") + options + (options.isEmpty() ? "" : ":") + more;
}

QString Program::directory() const
{
    return dir ? dir->path() : QString();
}

qint64 Program::pid() const
{
    return process.pid();
}

bool Program::running() const
{
    return process.running();
}

bool Program::waitForExit(int timeoutMs, int* exitCode)
{
    if (!process.waitForExit(forBuiltProgram(timeoutMs)))
        return false;
    *exitCode = process.exitCode();
    return true;
}

void Program::end()
{
    if (!started)
        return;
    started = false;
    QStringList found;
    int code = -1;
    switch (ending) {
    case Ending::Exit: {
        if (!running()) {
            waitForExit(0, &code);
            found << QStringLiteral("ended before its Exit: ") + statusText(code);
            break;
        }
        // A menu or a box that the case closed last may take a moment to go;
        // one that is only hidden stays.
        int windows = -1;
        waitFor(
            [&] {
                const std::optional<Node> t = tree();
                windows = t ? int(t->children.size()) : -1;
                return windows == 1;
            },
            10000);
        if (windows != 1) {
            found << (windows < 0 ? QStringLiteral("not on the accessibility bus")
                                  : QStringLiteral("%1 windows left, not 1").arg(windows));
        } else if (!choose(Exit)) {
            found << QStringLiteral("no main menu for its Exit");
        } else if (!waitForExit(60000, &code)) {
            found << QStringLiteral("still running a minute after its Exit");
        } else if (code != 0) {
            found << QStringLiteral("after its Exit: ") + statusText(code);
        }
        break;
    }
    case Ending::OwnExit:
        if (!waitForExit(60000, &code))
            found << QStringLiteral("still running, though the case was to end it");
        else if (code != 0)
            found << QStringLiteral("ended with ") + statusText(code);
        break;
    case Ending::Kill:
        if (!running() && waitForExit(0, &code) && code >= 0)
            found << QStringLiteral("ended by itself before it was killed: ") + statusText(code);
        break;
    }
    kill();
    const QByteArray err = errors();
    const QByteArray out = output();
    if (!err.isEmpty())
        found << QStringLiteral("wrote to stderr:\n") + QString::fromLocal8Bit(err);
    if (!out.isEmpty())
        found << QStringLiteral("wrote to stdout:\n") + QString::fromLocal8Bit(out);
    for (const QString& f : found)
        faults << QStringLiteral("the program (pid %1) %2").arg(launchedPid).arg(f);
}

bool Program::stop()
{
    if (QTest::currentTestFailed()) {
        // What it wrote may say why the case failed.
        ending = Ending::Kill;
        end();
        for (const QString& f : std::as_const(faults))
            qWarning("%s", qPrintable(f));
        faults.clear();
        return false;
    }
    end();
    if (faults.isEmpty())
        return true;
    const QString text = faults.join(QLatin1Char('\n'));
    faults.clear();
    QTest::qFail(qPrintable(text), __FILE__, __LINE__);
    return false;
}

void Program::kill()
{
    process.kill();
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
    // A key that is a shortcut (F10, Menu) acts as soon as it comes in,
    // ahead of the keys that came with it and wait for their turn: the
    // program handles what it has first. Under the emulator it may still be
    // busy with earlier keys when the next ones come.
    sync();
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
    // The main window as the display server has it: the accessibility tree
    // may not answer while the program is busy (opening the popup).
    const QRect mainWindow = windowRect();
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
    const QRect mainWindow = windowRect();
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
    // Let it finish drawing: the same picture twice in a row, and one that
    // reads as the menu. A window not painted yet shows black, or on an X
    // server what lay there before (the board), for as long as the program
    // takes to paint it.
    QImage image;
    std::optional<MenuPicture> picture;
    waitFor([&] {
        const QImage now = grab(popup);
        const bool same = now == image;
        image = now;
        return same && (picture = readMenuPicture(image, groups)).has_value();
    });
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
    QDeadlineTimer deadline(forBuiltProgram(timeoutMs));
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
    // The title bar's name, once found, is a single call.
    (void)title();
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
    if (testEmulator().isEmpty()) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }
    // Under the emulator the process is the emulator's: its own heap (the
    // host's [heap]; the program's is a mapping of its own) and the code it
    // translated, in its one writable and executable mapping, grow as it
    // emulates and hold nothing of the program's. The rest is the program.
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid()));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    qint64 kb = 0;
    bool emulators = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A mapping's first line: "start-end perms offset dev inode [name]".
        if (fields.size() >= 5 && fields[0].contains('-') && fields[1].size() == 4)
            emulators = fields.value(5) == "[heap]" || (fields[1].startsWith("rwx") && fields[4] == "0");
        else if (fields.value(0) == "Rss:" && !emulators)
            kb += fields.value(1).toLongLong();
    }
    return kb;
}

} // namespace e2e
