#include "harness.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace {

// Every process started for this test program inherits this variable, with
// a value unique to the run; the cleanup finds them all by it.
const char* const markerName = "MORVANE_E2E_RUN";

QByteArray runtimeDir;
pid_t xvfbPid = 0;
pid_t busPid = 0;
const char* const a11yConnectionName = "morvane-e2e-a11y";

// Starts argv with fd passed on to it (for the server to report on);
// returns the pid, or -1. The child dies with this process.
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
        for (QByteArray& a : expanded) {
            a.replace("FD", QByteArray::number(fds[1]));
        }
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
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0)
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

// Kills every live process that carries this run's marker; returns how many.
int killMarked()
{
    if (runtimeDir.isEmpty())
        return 0;
    const QByteArray marker = QByteArray(markerName) + '=' + runtimeDir;
    int killed = 0;
    const QStringList pids = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& p : pids) {
        bool ok = false;
        const pid_t pid = p.toInt(&ok);
        if (!ok || pid == getpid())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(p));
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        if (!environ.readAll().split('\0').contains(marker))
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray s = stat.readAll();
            const int close = s.lastIndexOf(')');
            if (close > 0 && s.mid(close + 2, 1) == "Z")
                continue; // already dead, waiting for its parent
        }
        ::kill(pid, SIGKILL);
        ++killed;
    }
    return killed;
}

QDBusConnection a11yBus()
{
    return QDBusConnection(QString::fromLatin1(a11yConnectionName));
}

QDBusMessage call(const QString& service, const QString& path, const QString& interface,
    const QString& method, const QVariantList& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    return a11yBus().call(m, QDBus::Block, 5000);
}

QList<QPair<QString, QString>> childrenOf(const QString& service, const QString& path)
{
    QList<QPair<QString, QString>> out;
    const QDBusMessage reply = call(service, path, "org.a11y.atspi.Accessible", "GetChildren");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return out;
    const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString s;
        QDBusObjectPath p;
        arg.beginStructure();
        arg >> s >> p;
        arg.endStructure();
        out.append({ s, p.path() });
    }
    arg.endArray();
    return out;
}

QString nameOf(const QString& service, const QString& path)
{
    const QDBusMessage reply = call(service, path, "org.freedesktop.DBus.Properties", "Get",
        { QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name") });
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    return reply.arguments().at(0).value<QDBusVariant>().variant().toString();
}

bool readNode(const QString& service, const QString& path, Node* node, int depth)
{
    node->service = service;
    node->path = path;
    const QDBusMessage role = call(service, path, "org.a11y.atspi.Accessible", "GetRoleName");
    if (role.type() != QDBusMessage::ReplyMessage || role.arguments().isEmpty())
        return false;
    node->role = role.arguments().at(0).toString();
    node->name = nameOf(service, path);

    const QDBusMessage state = call(service, path, "org.a11y.atspi.Accessible", "GetState");
    if (state.type() == QDBusMessage::ReplyMessage && !state.arguments().isEmpty()) {
        QList<uint> bits;
        const QVariant v = state.arguments().at(0);
        if (v.canConvert<QDBusArgument>())
            v.value<QDBusArgument>() >> bits;
        else
            bits = v.value<QList<uint>>();
        const uint checkedBit = 1u << 4; // ATSPI_STATE_CHECKED
        node->checked = !bits.isEmpty() && (bits[0] & checkedBit) != 0;
    }

    const QDBusMessage ext = call(
        service, path, "org.a11y.atspi.Component", "GetExtents", { QVariant::fromValue(uint(0)) });
    if (ext.type() == QDBusMessage::ReplyMessage && !ext.arguments().isEmpty()) {
        const QDBusArgument arg = ext.arguments().at(0).value<QDBusArgument>();
        int x = 0, y = 0, w = 0, h = 0;
        arg.beginStructure();
        arg >> x >> y >> w >> h;
        arg.endStructure();
        node->extents = QRect(x, y, w, h);
    }

    if (depth > 12)
        return true;
    for (const auto& child : childrenOf(service, path)) {
        Node n;
        if (readNode(child.first, child.second, &n, depth + 1))
            node->children.append(n);
    }
    return true;
}

QByteArray xdotool(const QStringList& args)
{
    QProcess p;
    p.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(20000);
    return p.readAllStandardOutput();
}

const struct
{
    int value;
    QRgb color;
} tileColors[] = {
    { 2, 0xEEE4DA },
    { 4, 0xEDE0C8 },
    { 8, 0xF2B179 },
    { 16, 0xF59563 },
    { 32, 0xF67C5F },
    { 64, 0xF65E3B },
    { 128, 0xEDCF72 },
    { 256, 0xEDCC61 },
    { 512, 0xEDC850 },
    { 1024, 0xEDC53F },
    { 2048, 0xEDC22E },
    { 0, 0xCDC1B4 },
};

const QRgb boardBackground = 0xBBADA0;

// The colour most of the pixels of the area have.
QRgb majority(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> count;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.valid(x, y))
                ++count[image.pixel(x, y) & 0xFFFFFF];
        }
    }
    QRgb best = 0;
    int n = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
        if (it.value() > n) {
            n = it.value();
            best = it.key();
        }
    }
    return best;
}

} // namespace

// --- Environment -------------------------------------------------------------

namespace environment {

bool start(QString* error)
{
    char templ[] = "/tmp/morvane-e2e-XXXXXX";
    if (!mkdtemp(templ)) {
        *error = QStringLiteral("no temporary directory");
        return false;
    }
    runtimeDir = templ; // mkdtemp makes it 0700, as a runtime directory must be
    setenv(markerName, runtimeDir.constData(), 1);
    setenv("XDG_RUNTIME_DIR", runtimeDir.constData(), 1);
    // This process and everything it starts talk only to the private server
    // and buses; nothing reaches the machine's own desktop, if it has one.
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("AT_SPI_BUS_ADDRESS");

    int fd = -1;
    // The screen leaves room around the 240 x 320 window for its popups.
    xvfbPid = spawnReporting({ "Xvfb", "-displayfd", "FD", "-screen", "0", "640x480x24",
                                 "-nolisten", "tcp", "-noreset" },
        &fd);
    if (xvfbPid < 0) {
        *error = QStringLiteral("cannot start Xvfb");
        return false;
    }
    const QByteArray display = readLine(fd, 30000).trimmed();
    close(fd);
    if (display.isEmpty()) {
        *error = QStringLiteral("Xvfb reported no display");
        return false;
    }
    setenv("DISPLAY", (":" + display).constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    busPid = spawnReporting(
        { "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=FD" }, &fd);
    if (busPid < 0) {
        *error = QStringLiteral("cannot start dbus-daemon");
        return false;
    }
    const QByteArray bus = readLine(fd, 30000).trimmed();
    close(fd);
    if (bus.isEmpty()) {
        *error = QStringLiteral("dbus-daemon reported no address");
        return false;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.constData(), 1);
    return true;
}

bool connectAccessibility(QString* error)
{
    // The session bus starts the accessibility bus (at-spi-bus-launcher) on
    // this first call, before the program starts and looks for it.
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
        QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 30000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        *error = QStringLiteral("no accessibility bus: %1").arg(reply.errorMessage());
        return false;
    }
    const QString address = reply.arguments().at(0).toString();
    const QDBusConnection c
        = QDBusConnection::connectToBus(address, QString::fromLatin1(a11yConnectionName));
    if (!c.isConnected()) {
        *error = QStringLiteral("cannot connect to the accessibility bus at %1").arg(address);
        return false;
    }
    return true;
}

void stop()
{
    if (runtimeDir.isEmpty())
        return;
    killMarked();
    stopPid(busPid);
    stopPid(xvfbPid);
    // Whatever the session bus started (the accessibility bus, its
    // registry) goes with the bus; anything still there is killed now.
    for (int i = 0; i < 50 && killMarked() > 0; ++i)
        usleep(20000);
    QDir(QString::fromLocal8Bit(runtimeDir)).removeRecursively();
    runtimeDir.clear();
}

} // namespace environment

int run(int argc, char** argv, QObject* tests)
{
    QString error;
    if (!environment::start(&error)) {
        std::fprintf(stderr, "e2e: %s\n", qPrintable(error));
        environment::stop();
        return 1;
    }
    std::atexit(environment::stop);
    int rc = 1;
    {
        QGuiApplication app(argc, argv);
        if (environment::connectAccessibility(&error))
            rc = QTest::qExec(tests, argc, argv);
        else
            std::fprintf(stderr, "e2e: %s\n", qPrintable(error));
    }
    environment::stop();
    return rc;
}

// --- Nodes, files, colours ---------------------------------------------------

QList<const Node*> Node::all() const
{
    QList<const Node*> out { this };
    for (const Node& c : children)
        out += c.all();
    return out;
}

const Node* Node::find(const std::function<bool(const Node&)>& match) const
{
    for (const Node* n : all()) {
        if (match(*n))
            return n;
    }
    return nullptr;
}

std::optional<SaveFile> SaveFile::parse(const QByteArray& bytes)
{
    if (bytes.size() != 84)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    SaveFile f;
    f.julianDay = qFromBigEndian<quint32>(p);
    f.msecs = qFromBigEndian<quint32>(p + 4);
    for (int i = 0; i < 16; ++i)
        f.cells[i] = qFromBigEndian<qint32>(p + 8 + 4 * i);
    f.score = qFromBigEndian<qint32>(p + 72);
    f.gameWon = qFromBigEndian<qint32>(p + 76);
    f.gameOver = qFromBigEndian<qint32>(p + 80);
    return f;
}

QByteArray SaveFile::bytes() const
{
    QByteArray out(84, '\0');
    auto* p = reinterpret_cast<uchar*>(out.data());
    qToBigEndian<quint32>(julianDay, p);
    qToBigEndian<quint32>(msecs, p + 4);
    for (int i = 0; i < 16; ++i)
        qToBigEndian<qint32>(cells[i], p + 8 + 4 * i);
    qToBigEndian<qint32>(score, p + 72);
    qToBigEndian<qint32>(gameWon, p + 76);
    qToBigEndian<qint32>(gameOver, p + 80);
    return out;
}

int tileValueOfColor(QRgb rgb)
{
    for (const auto& t : tileColors) {
        if (t.color == (rgb & 0xFFFFFF))
            return t.value;
    }
    return -1;
}

QRgb tileColorOf(int value)
{
    for (const auto& t : tileColors) {
        if (t.value == value)
            return t.color;
    }
    return 0xCDC1B4;
}

QList<int> readBoard(const QImage& image, QPoint origin, int boardWidth)
{
    QList<int> cells;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QRect tile = tileRect(QRect(origin, QSize(boardWidth, 1)), column, row);
            // A strip near the top edge, above any number and clear of the
            // rounded corners: the tile's own colour.
            const QRect strip(tile.left() + 16, tile.top() + 2, 16, 3);
            cells.append(tileValueOfColor(majority(image, strip)));
        }
    }
    return cells;
}

bool squareCorners(const QImage& image, QPoint origin, int boardWidth, int column, int row)
{
    const QRect tile = tileRect(QRect(origin, QSize(boardWidth, 1)), column, row);
    const QRgb inside = majority(image, QRect(tile.left() + 16, tile.top() + 2, 16, 3));
    return (image.pixel(tile.topLeft() + QPoint(1, 1)) & 0xFFFFFF) == inside;
}

QRect tileRect(const QRect& board, int column, int row)
{
    return QRect(
        board.left() + column * 53 + 10 + board.width() / 32, board.top() + row * 53 + 4, 48, 48);
}

bool sanitizerReport(const QByteArray& errors)
{
    return errors.contains("Sanitizer") || errors.contains("runtime error:");
}

// --- Program -----------------------------------------------------------------

Program::Program() = default;

Program::~Program()
{
    kill();
}

bool Program::start(const QStringList& extraEnvironment)
{
    const QString binary = qEnvironmentVariable("MORVANE_E2E_BINARY");
    titleLabel = {};
    boardOnScreen = QRect();
    softKeyRects.clear();
    dir = std::make_unique<QTemporaryDir>(QString::fromLocal8Bit(runtimeDir) + "/app-XXXXXX");
    if (binary.isEmpty() || !dir->isValid())
        return false;
    const QString copy = dir->filePath(QStringLiteral("morvane"));
    if (!QFile::copy(binary, copy))
        return false;
    QFile::setPermissions(copy, QFile::permissions(binary));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the program picks its own platform
    // Qt shows its widgets to the accessibility bus when asked to.
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    for (const QString& pair : extraEnvironment) {
        const int eq = pair.indexOf('=');
        env.insert(pair.left(eq), pair.mid(eq + 1));
    }
    process.setProcessEnvironment(env);
    // The working directory is elsewhere: the program's files must land
    // beside the executable, not in the current directory.
    const QString elsewhere = dir->filePath(QStringLiteral("cwd"));
    QDir().mkpath(elsewhere);
    process.setWorkingDirectory(elsewhere);
    process.setStandardOutputFile(dir->filePath(QStringLiteral("cwd/stdout.txt")));
    process.setStandardErrorFile(dir->filePath(QStringLiteral("cwd/stderr.txt")));
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(copy, {});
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
    if (!ready || !running())
        return false;
    const QList<QByteArray> ids
        = xdotool({ "search", "--onlyvisible", "--pid", QString::number(pid()) }).split('\n');
    mainWindowId = QString::fromLatin1(ids.value(0).trimmed());
    return !mainWindowId.isEmpty();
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

void Program::kill()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(10000);
    }
}

QByteArray Program::errors()
{
    return readFile(QStringLiteral("cwd/stderr.txt"));
}

std::optional<Node> Program::tree() const
{
    if (!running())
        return std::nullopt;
    const QDBusMessage idCall = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    for (const auto& app : childrenOf(QStringLiteral("org.a11y.atspi.Registry"),
             QStringLiteral("/org/a11y/atspi/accessible/root"))) {
        QDBusMessage m = idCall;
        m.setArguments({ app.first });
        const QDBusMessage reply = a11yBus().call(m, QDBus::Block, 5000);
        if (reply.arguments().isEmpty() || reply.arguments().at(0).toLongLong() != pid())
            continue;
        Node root;
        if (readNode(app.first, app.second, &root, 0))
            return root;
    }
    return std::nullopt;
}

QString Program::title() const
{
    // The label stays the same object for the program's life: once found,
    // only its text is asked for.
    if (!titleLabel.first.isEmpty() && running()) {
        const QString name = nameOf(titleLabel.first, titleLabel.second);
        if (!name.isNull())
            return name;
    }
    const std::optional<Node> t = tree();
    if (!t)
        return QString();
    // The title bar is the label along the top edge of the main window.
    const Node* label = t->find([](const Node& n) {
        return n.role == QLatin1String("label") && n.extents.top() == 0 && n.extents.width() > 100;
    });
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
    if (!t || t->children.isEmpty())
        return std::nullopt;
    // The board view is the deepest widget under the main window's centre.
    const Node* window = &t->children.first();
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
    if (parent && up)
        *parent = *up;
    return *at;
}

QRect Program::boardRect() const
{
    const std::optional<Node> board = boardNode();
    return board ? board->extents : QRect();
}

QList<QRect> Program::softKeys() const
{
    QList<QRect> keys;
    const std::optional<Node> t = tree();
    if (!t || t->children.isEmpty())
        return keys;
    for (const Node* n : t->children.first().all()) {
        if (n->role == QLatin1String("push button"))
            keys.append(n->extents);
    }
    std::sort(
        keys.begin(), keys.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    return keys;
}

QImage Program::grab(const QRect& area) const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect r = area.isNull() ? screen->geometry() : area;
    return screen->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QList<int> Program::shownBoard() const
{
    const QRect board = boardRect();
    return readBoard(grab(board), QPoint(0, 0), board.width());
}

void Program::key(const QStringList& keys)
{
    xdotool({ "windowfocus", "--sync", mainWindowId });
    keyToFocus(keys);
}

void Program::keyToFocus(const QStringList& keys)
{
    xdotool(QStringList { "key", "--delay", "5" } + keys);
}

void Program::click(QPoint p)
{
    // One command, so that the click follows the move; no --sync, which
    // waits for ever when the pointer is already there.
    xdotool({ "mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1" });
}

// The window never moves nor changes its layout: the board and the soft
// keys are looked up once.
void Program::tapBoard(QPoint boardPos)
{
    tapBoard(QList<QPoint> { boardPos });
}

void Program::tapBoard(const QList<QPoint>& boardPositions)
{
    if (boardOnScreen.isEmpty())
        boardOnScreen = boardRect();
    QStringList args;
    for (const QPoint& p : boardPositions) {
        const QPoint at = boardOnScreen.topLeft() + p;
        args << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "click"
             << "1";
    }
    xdotool(args);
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

QList<QRect> Program::visibleWindows() const
{
    QList<QRect> out;
    const QList<QByteArray> ids
        = xdotool({ "search", "--onlyvisible", "--pid", QString::number(pid()) }).split('\n');
    for (const QByteArray& id : ids) {
        if (id.trimmed().isEmpty())
            continue;
        const QList<QByteArray> lines
            = xdotool({ "getwindowgeometry", "--shell", QString::fromLatin1(id.trimmed()) })
                  .split('\n');
        QHash<QByteArray, int> v;
        for (const QByteArray& l : lines) {
            const int eq = l.indexOf('=');
            if (eq > 0)
                v.insert(l.left(eq), l.mid(eq + 1).toInt());
        }
        out.append(QRect(v.value("X"), v.value("Y"), v.value("WIDTH"), v.value("HEIGHT")));
    }
    return out;
}

std::optional<Program::Menu> Program::openMainMenu()
{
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

    const int w = image.width();
    const QRgb background = majority(image, image.rect());
    // A separator is a thin line of one colour across the middle of the
    // menu; a highlighted entry is a band too, but a thick one.
    QList<int> separators;
    int run = 0;
    for (int y = 3; y < image.height() - 3; ++y) {
        const QRgb c = image.pixel(w / 6, y) & 0xFFFFFF;
        bool line = c != background;
        for (int x = w / 6; line && x < w * 5 / 6; ++x)
            line = (image.pixel(x, y) & 0xFFFFFF) == c;
        if (line) {
            ++run;
        } else {
            if (run > 0 && run <= 3)
                separators.append(y - (run + 1) / 2);
            run = 0;
        }
    }
    if (separators.size() != groups.size() - 1)
        return std::nullopt;

    Menu menu;
    menu.window = popup;
    QList<int> bounds { 2 };
    bounds += separators;
    bounds.append(image.height() - 2);
    for (int g = 0; g < groups.size(); ++g) {
        const double top = bounds[g];
        const double height = bounds[g + 1] - top;
        for (int i = 0; i < groups[g]; ++i) {
            const int y = int(top + height * (i + 0.5) / groups[g]);
            menu.items.append(popup.topLeft() + QPoint(w / 2, y));
            // A check mark: dark pixels in the margin left of the text.
            bool mark = false;
            for (int yy = y - 6; yy <= y + 6 && !mark; ++yy) {
                for (int x = 2; x < 28 && !mark; ++x)
                    mark = qGray(image.pixel(x, yy)) < 100;
            }
            menu.checks.append(mark);
        }
    }
    return menu;
}

bool Program::choose(MenuItem item)
{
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
    QStringList keys;
    for (int i = 0; i <= int(item); ++i)
        keys << QStringLiteral("Down");
    keyToFocus(keys << QStringLiteral("Return"));
    return true;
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
