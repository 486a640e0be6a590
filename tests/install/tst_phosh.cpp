// SPDX-License-Identifier: MIT
// The installed game under a phone's shell, Phosh, with the shell's default
// settings (tests/e2e/phosh.h): its app grid, which lists only the apps fit
// for a phone until "Show All Apps" is pressed, lists the game, and a tap on
// the game's button starts it on the phone's compositor. Two control
// entries show that the grid is filtered: the game's own entry without its
// form factors must be left out until every app is shown, and a bare entry
// with Phosh's form factor alone must be listed. Run as an ordinary user
// (tests/install/asuser.sh), on an X screen shaped like the phone's.
#include "display.h"
#include "fileentry.h"
#include "harness.h"
#include "phosh.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using e2e::Program;
namespace phosh = e2e::phosh;

namespace {

const QString phoneControl = QStringLiteral("Phone Control");
const QString desktopControl = QStringLiteral("Desktop Control");

QStringList namesOf(const std::optional<phosh::Overview>& overview)
{
    QStringList names;
    if (overview) {
        for (const phosh::Button& app : overview->apps)
            names << app.name;
    }
    return names;
}

// Whether the picture shows the icon as it is, unscaled, anywhere: every
// opaque pixel of the icon at its place (the others blend with what lies
// under them).
bool showsIcon(const QImage& picture, const QImage& icon)
{
    for (int top = 0; top + icon.height() <= picture.height(); ++top) {
        for (int left = 0; left + icon.width() <= picture.width(); ++left) {
            bool all = true;
            for (int y = 0; y < icon.height() && all; ++y) {
                for (int x = 0; x < icon.width() && all; ++x) {
                    const QRgb p = icon.pixel(x, y);
                    all = qAlpha(p) != 255
                        || (picture.pixel(left + x, top + y) & 0xFFFFFF) == (p & 0xFFFFFF);
                }
            }
            if (all)
                return true;
        }
    }
    return false;
}

phosh::Button namedButton(const phosh::Overview& overview, const QString& name)
{
    for (const phosh::Button& app : overview.apps) {
        if (app.name == name)
            return app;
    }
    return {};
}

// A sanitizer's report, as the sanitized game prints it.
bool hasSanitizerReport(const QByteArray& console)
{
    return console.contains("ERROR: AddressSanitizer") || console.contains("ERROR: LeakSanitizer")
        || console.contains("runtime error:");
}

// Where the board view of a window spanning the output's width shows on the
// X screen: rows of the board's background where the accessibility tree puts
// the board, below a row of something else (the title bar). The window's
// place is phoc's own: a program on Wayland reads its window as lying at the
// screen's corner. Null when it is not there.
QRect boardOnScreen(const QImage& screen, const QRect& boardInWindow, int scale)
{
    const QRect board(boardInWindow.topLeft() * scale, boardInWindow.size() * scale);
    const int x = board.left() + 2;
    const auto background = [&](int y) {
        return y >= 0 && y < screen.height()
            && (screen.pixel(x, y) & 0xFFFFFF) == e2e::boardBackground;
    };
    for (int top = 0; top + board.height() <= screen.height(); ++top) {
        if (!background(top - 1) && background(top) && background(top + board.height() / 2)
            && background(top + board.height() - 1))
            return board.translated(0, top - board.top());
    }
    return QRect();
}

} // namespace

class TestPhosh : public QObject
{
    Q_OBJECT

    QString game;
    QImage icon; // as installed, at the size the grid draws it at scale 2
    QTemporaryDir controls;
    QTemporaryDir emulated;

    // With MORVANE_E2E_PICTURES naming a directory, the screen as the test
    // read it, for a person to look at.
    static void keepPicture(const QString& name)
    {
        const QString dir = qEnvironmentVariable("MORVANE_E2E_PICTURES");
        if (!dir.isEmpty())
            e2e::display::grab().save(dir + "/" + name + ".png", "PNG");
    }

    static std::optional<phosh::Button> gridButton(const QString& name)
    {
        const std::optional<phosh::Overview> overview = phosh::overview();
        const phosh::Button button = overview ? namedButton(*overview, name) : phosh::Button();
        if (button.name.isEmpty())
            return std::nullopt;
        return button;
    }

private slots:
    void initTestCase();
    void cleanupTestCase() { phosh::stop(); }

    void gridListsTheGameByDefault();
    void tapOnTheGameStartsIt();
};

void TestPhosh::initTestCase()
{
    const QString bindir
        = QFileInfo(qEnvironmentVariable("MORVANE_E2E_BINDIR")).canonicalFilePath();
    QVERIFY2(!bindir.isEmpty(), "MORVANE_E2E_BINDIR names the installed bin directory");
    game = bindir + "/morvane";
    const QString share = QFileInfo(bindir + "/../share").canonicalFilePath();
    const QByteArray entry = testing::readFile(share + "/applications/morvane.desktop");
    QVERIFY2(entry.contains("Exec=" + game.toLocal8Bit()), entry.constData());
    QVERIFY(icon.load(share + "/icons/hicolor/128x128/apps/morvane.png", "PNG"));

    // The game's own entry less its form factors, under another name; and
    // one that has nothing but Phosh's form factor (its command must exist,
    // or GLib drops the entry).
    QVERIFY(controls.isValid());
    QVERIFY(QDir(controls.path()).mkdir("applications"));
    QByteArray withoutFormFactor;
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("Name="))
            withoutFormFactor += "Name=" + desktopControl.toUtf8() + "\n";
        else if (!line.contains("FormFactor"))
            withoutFormFactor += line + "\n";
    }
    QVERIFY(testing::writeFile(
        controls.filePath("applications/control-desktop.desktop"), withoutFormFactor));
    QVERIFY(testing::writeFile(controls.filePath("applications/control-phone.desktop"),
        "[Desktop Entry]\nType=Application\nName=" + phoneControl.toUtf8()
            + "\nExec=true\nX-Purism-FormFactor=Workstation;Mobile;\n"));

    // A game of a cross build runs through the emulator: the installed
    // entry with its command through the emulator comes first, under the
    // same name (phosh takes an entry from the first directory that has it).
    QStringList dataDirs { share, controls.path() };
    const QByteArray command = phosh::entryCommand(game);
    if (command != game.toLocal8Bit()) {
        QVERIFY(emulated.isValid());
        QVERIFY(QDir(emulated.path()).mkdir("applications"));
        QByteArray throughEmulator = entry;
        throughEmulator.replace("Exec=" + game.toLocal8Bit(), "Exec=" + command);
        QVERIFY(testing::writeFile(
            emulated.filePath("applications/morvane.desktop"), throughEmulator));
        dataDirs.prepend(emulated.path());
    }

    // The phone's 720 x 1440 pixels at scale 2 (the X screen is that size).
    QString error;
    QVERIFY2(phosh::start(2, dataDirs, &error), qPrintable(error));
}

void TestPhosh::gridListsTheGameByDefault()
{
    std::optional<phosh::Overview> overview;
    QVERIFY2(Program::waitFor(
                 [&] {
                     overview = phosh::overview();
                     return namesOf(overview).contains("Morvane");
                 },
                 60000),
        qPrintable("the grid lists: " + namesOf(overview).join(", ")));
    // And on the screen: the game's button shows the installed icon, drawn
    // at the output's scale from the picture of that size.
    const QRect button = namedButton(*overview, "Morvane").rect;
    QVERIFY2(Program::waitFor([&] { return showsIcon(e2e::display::grab(button), icon); }, 60000),
        "the grid does not show the game's icon");
    keepPicture("phosh-grid");
    // Filtered, as the defaults have it: the entry that says it fits a
    // phone is listed, the one that does not is left out.
    QCOMPARE(overview->filter.name, "Show All Apps");
    QVERIFY2(namesOf(overview).contains(phoneControl), qPrintable(namesOf(overview).join(", ")));
    QVERIFY2(!namesOf(overview).contains(desktopControl), qPrintable(namesOf(overview).join(", ")));

    // The one left out is a valid entry, left out by the filter alone: all
    // apps shown, it is listed too; filtered again, it is gone.
    e2e::display::click({ overview->filter.rect.center() });
    QVERIFY2(Program::waitFor(
                 [&] {
                     overview = phosh::overview();
                     return namesOf(overview).contains(desktopControl);
                 },
                 60000),
        qPrintable("all apps: " + namesOf(overview).join(", ")));
    QVERIFY(namesOf(overview).contains("Morvane"));
    QCOMPARE(overview->filter.name, "Show Only Mobile Friendly Apps");
    e2e::display::click({ overview->filter.rect.center() });
    QVERIFY2(Program::waitFor(
                 [&] {
                     overview = phosh::overview();
                     return overview && overview->filter.name == "Show All Apps"
                         && !namesOf(overview).contains(desktopControl);
                 },
                 60000),
        qPrintable("filtered again: " + namesOf(overview).join(", ")));
}

void TestPhosh::tapOnTheGameStartsIt()
{
    std::optional<phosh::Button> button;
    QVERIFY(Program::waitFor([&] { return (button = gridButton("Morvane")).has_value(); }, 60000));
    QVERIFY(phosh::started(game).isEmpty());
    e2e::display::click({ button->rect.center() });

    // The game, started by phosh with the entry's command.
    QList<qint64> started;
    QVERIFY2(Program::waitFor([&] { return !(started = phosh::started(game)).isEmpty(); }, 60000),
        phosh::console().constData());
    QCOMPARE(started.size(), 1);
    const qint64 pid = started.first();

    // Its window on the phone's compositor: a new game as a screen reader
    // reads it, the board drawn where the game says it is, across the
    // output's width, two tiles on it.
    std::optional<e2e::Node> app;
    QVERIFY2(Program::waitFor(
                 [&] {
                     app = e2e::accessibility::tree(pid);
                     const e2e::Node* title = app ? e2e::titleLabelIn(*app) : nullptr;
                     return title && title->name == " Morvane | Score: 0 ";
                 },
                 60000),
        "the game's title bar was not read");
    const e2e::Node* boardNode = e2e::boardIn(*app);
    QVERIFY(boardNode);
    const int scale = phosh::scale();
    const QRect screen = e2e::display::screenRect();
    QCOMPARE(boardNode->extents.width() * scale, screen.width());
    QImage shown;
    QRect board;
    QVERIFY2(Program::waitFor(
                 [&] {
                     shown = e2e::display::grab();
                     board = boardOnScreen(shown, boardNode->extents, scale);
                     return !board.isNull();
                 },
                 60000),
        "the board is not on the screen");
    keepPicture("phosh-game");
    const QList<int> cells
        = e2e::readBoard(shown.copy(board), QPoint(0, 0), 240, board.width() / 240.0);
    QCOMPARE(std::count_if(cells.begin(), cells.end(), [](int v) { return v == 2 || v == 4; }), 2);
    QCOMPARE(std::count(cells.begin(), cells.end(), 0), 14);

    // A click on the right soft key ends it, as it should.
    const QList<QRect> keys = e2e::softKeysIn(*app);
    QCOMPARE(keys.size(), 3);
    const QPoint windowCorner(0, board.top() - boardNode->extents.top() * scale);
    e2e::display::click({ keys[2].center() * scale + windowCorner });
    int exitCode = -1;
    QVERIFY2(phosh::waitForExit(pid, 60000, &exitCode), "the game did not end on Exit");
    const QByteArray console = phosh::console();
    if (exitCode != 0 || hasSanitizerReport(console)) {
        // Line by line: the test's log takes a message of a few lines only.
        for (const QByteArray& line : console.split('\n'))
            qInfo("console: %s", line.constData());
    }
    QCOMPARE(exitCode, 0);
    QVERIFY2(!hasSanitizerReport(console), "a sanitizer's report in the console");
}

MORVANE_E2E_MAIN(TestPhosh)
#include "tst_phosh.moc"
