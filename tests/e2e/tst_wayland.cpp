// SPDX-License-Identifier: MIT
// The program on a phone's Wayland compositor: a headless sway with one
// phone-shaped output (see display.h), played with the phone's keys. What
// these cases check is what the compositor adds: where the windows and
// popups lie on the output, and that they show above the main window.
#include "childprocess.h"
#include "display.h"
#include "harness.h"
#include "sway.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using e2e::Program;

namespace {

// The background of the message boxes (platform/zmessagebox.cpp).
constexpr QRgb boxBackground = 0xF4F1EC;

// The output's device pixels there, once two grabs in a row agree: what the
// program last painted.
QImage stableGrab(const QRect& area)
{
    QImage last;
    QImage now;
    Program::waitFor([&] {
        last = now;
        now = e2e::sway::grabDevicePixels(area);
        return !now.isNull() && now == last;
    });
    return now == last ? now : QImage();
}

QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT

    Program program;

    QRect mainWindow() const
    {
        const auto tree = program.tree();
        return tree ? tree->children.value(0).extents : QRect();
    }

private slots:
    void init() { QVERIFY2(program.start(), "the program did not come up"); }
    void cleanup() { program.stop(); }

    void gameSpansTheOutputsWidth();
    void titleShowsWhatAWholeRepaintShows();
    void menuAndBoxesAboveTheWindow_data();
    void menuAndBoxesAboveTheWindow();
    void sessionEndsCleanly();
    void withoutQtsWaylandPlugin();
};

// sway gives the one window the whole output, as a phone's compositor does:
// the game's screen spans the output's width at the scale that fits (1.5 on
// 720 x 1440 at scale 2, 360 logical pixels wide; 1 at scale 3, 240 wide),
// centred in the height in a margin of the frame's colour, the board drawn
// where the accessibility tree says it is.
void TestWayland::gameSpansTheOutputsWidth()
{
    const QRect output = e2e::display::screenRect();
    QVERIFY(Program::waitFor([&] { return mainWindow() == output; }));
    const qreal scale = qMin(output.width() / 240.0, output.height() / 320.0);
    const int screenHeight = qRound(320 * scale);
    const int screenTop = output.top() + (output.height() - screenHeight) / 2;
    const QRect board = program.boardRect();
    QCOMPARE(board,
        QRect(output.left(), screenTop + qRound(28 * scale), output.width(),
            qRound(286 * scale) - qRound(28 * scale)));

    const QImage shown = program.grab(output);
    const QRgb frame = 0x1f2935;
    const int titleRow = screenTop - output.top() + qRound(14 * scale);
    const int keysRow = screenTop - output.top() + qRound(303 * scale);
    for (const int x : { 0, output.width() - 1 }) {
        QVERIFY((shown.pixel(x, titleRow) & 0xFFFFFF) != frame);
        QVERIFY((shown.pixel(x, keysRow) & 0xFFFFFF) != frame);
        QCOMPARE(
            shown.pixel(x, board.center().y() - output.top()) & 0xFFFFFF, e2e::boardBackground);
        if (screenTop > output.top())
            QCOMPARE(shown.pixel(x, 0) & 0xFFFFFF, frame);
    }
    const QList<int> cells = program.shownBoard();
    QCOMPARE(std::count_if(cells.begin(), cells.end(), [](int v) { return v == 2 || v == 4; }), 2);
    QCOMPARE(std::count(cells.begin(), cells.end(), 0), 14);
}

// The title repaints only the part that its new score changes and draws
// there only the glyphs that can ink it; at the output's scale, whose device
// pixels the offscreen platform does not have, what the output shows after
// each change is what a whole repaint shows: the title as the program paints
// it anew after the output was shown at another scale and at its own again.
void TestWayland::titleShowsWhatAWholeRepaintShows()
{
    const QRect output = e2e::display::screenRect();
    QVERIFY(Program::waitFor([&] { return mainWindow() == output; }));
    const qreal scale = qMin(output.width() / 240.0, output.height() / 320.0);
    const int screenTop = output.top() + (output.height() - qRound(320 * scale)) / 2;
    const QRect title(output.left(), screenTop, output.width(), qRound(28 * scale));
    const int own = e2e::sway::outputScale();
    const int other = own == 2 ? 3 : 2;
    const QRect atOther(output.topLeft(), output.size() * own / other);
    // The cases after this one find the output as it was, even after a
    // failure here.
    const auto ownScaleAgain = qScopeGuard([own] { e2e::sway::showAtScale(own); });
    for (int round = 0; round < 4; ++round) {
        // A few new scores, each repainted over the last.
        for (int change = 0; change < 3; ++change) {
            const QString before = program.title();
            QVERIFY(
                Program::waitFor([&] { return program.moveATile() && program.title() != before; }));
        }
        // The new score on the output, as the program last painted it.
        const QImage partly = stableGrab(title);
        QVERIFY(!partly.isNull());
        // Laid out and painted at the other scale, where its font is
        // another; then at the output's own again.
        QVERIFY(e2e::sway::showAtScale(other));
        QVERIFY(Program::waitFor([&] { return mainWindow() == atOther; }));
        QVERIFY(!stableGrab(QRect(QPoint(0, 0), atOther.size())).isNull());
        QVERIFY(e2e::sway::showAtScale(own));
        QVERIFY(Program::waitFor([&] { return mainWindow() == output; }));
        // Until the program's new frame comes, the output shows the one it
        // painted at the other scale.
        const bool same
            = Program::waitFor([&] { return e2e::sway::grabDevicePixels(title) == partly; }, 10000);
        QVERIFY2(same, qPrintable(program.title()));
    }
}

void TestWayland::menuAndBoxesAboveTheWindow_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("says");
    QTest::newRow("Save Game") << int(Program::Save) << "Game Saved!";
    QTest::newRow("Load Game, nothing saved") << int(Program::Load) << "Load Error!";
    QTest::newRow("Take Screenshot") << int(Program::Screenshot) << "Saved!";
    QTest::newRow("About") << int(Program::About) << "About Morvane";
}

void TestWayland::menuAndBoxesAboveTheWindow()
{
    QFETCH(int, entry);
    QFETCH(QString, says);
    const QRect output = e2e::display::screenRect();
    const QRect window = mainWindow();

    // The menu key's menu: on the output, over the window, all of its
    // entries drawn (its separators read where they belong).
    const std::optional<Program::Menu> menu = program.openMainMenu();
    QVERIFY2(menu.has_value(), "no menu read on the screen");
    QVERIFY2(output.contains(menu->window),
        qPrintable(rectText(menu->window) + " on " + rectText(output)));
    QVERIFY(menu->window.intersects(window));
    QCOMPARE(menu->items.size(), 8);
    for (const QPoint& p : menu->items)
        QVERIFY(menu->window.contains(p));

    program.keyToFocus(Program::downsTo(Program::MenuItem(entry)) << "Return");
    std::optional<e2e::Node> shown;
    QVERIFY2(Program::waitFor([&] { return (shown = program.messageBox()).has_value(); }),
        "no message box");
    const QRect rect = shown->extents;
    QVERIFY2(output.contains(rect), qPrintable(rectText(rect) + " on " + rectText(output)));
    // Where it covers the window, the box shows, not the window.
    const QRect over = rect.intersected(window);
    QVERIFY2(over.width() > 100 && over.height() > 40, qPrintable(rectText(over)));
    QVERIFY2(Program::waitFor([&] {
        return (e2e::majority(program.grab(over), QRect(QPoint(0, 0), over.size())) & 0xFFFFFF)
            == boxBackground;
    }),
        "the box does not show over the window");
    const Program::Box box = program.closeMessageBox();
    QVERIFY2(box.text.startsWith(says), qPrintable(box.text));
    // And once closed, the board shows there again.
    QVERIFY(Program::waitFor([&] { return !program.shownBoard().contains(-1); }));
}

void TestWayland::sessionEndsCleanly()
{
    program.key({ "Left", "Up", "Right", "Down", "Left" });
    program.sync();
    const QList<int> shown = program.shownBoard();
    QVERIFY2(program.chooseByKeyboard(Program::Save), "no main menu");
    QVERIFY(program.closeMessageBox().text.startsWith("Game Saved!"));
    const std::optional<e2e::SaveFile> saved = e2e::SaveFile::parse(program.readFile("save.dat"));
    QVERIFY(saved.has_value());
    QCOMPARE(QList<int>(saved->cells, saved->cells + 16), shown);

    program.key({ "Prior" });
    QVERIFY(Program::waitFor([&] { return program.shownBoard() != shown; }));
    QVERIFY2(program.chooseByKeyboard(Program::Load), "no main menu");
    QVERIFY(program.closeMessageBox().text.startsWith("Game Loaded!"));
    QVERIFY(Program::waitFor([&] { return program.shownBoard() == shown; }));

    // "Exit": no window left behind, status 0, nothing on the console.
    program.stop();
}

// A Wayland display and no plugin for it, as on a Wayland-only session
// without the package: the copy of the program finds Qt's platform plugins
// through a qt.conf beside it, in a directory that has all but the Wayland
// ones.
void TestWayland::withoutQtsWaylandPlugin()
{
    QTemporaryDir dir(e2e::display::runtimeDirectory() + "/no-plugin-XXXXXX");
    QVERIFY(dir.isValid());
    const QString binary = qEnvironmentVariable("MORVANE_E2E_BINARY");
    const QString copy = dir.filePath("morvane");
    QVERIFY(QFile::copy(binary, copy));
    QVERIFY(QFile::setPermissions(copy, QFile::permissions(binary)));
    const QString platforms = dir.filePath("plugins/platforms");
    QVERIFY(QDir().mkpath(platforms));
    const QDir installed(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    int kept = 0;
    for (const QString& name : installed.entryList({ "*.so" }, QDir::Files)) {
        if (!name.contains("wayland"))
            kept += QFile::link(installed.filePath(name), platforms + "/" + name);
    }
    QVERIFY2(kept > 0, qPrintable(installed.path()));
    QFile conf(dir.filePath("qt.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[Paths]\nPlugins=" + QFile::encodeName(dir.filePath("plugins")) + "\n");
    conf.close();

    ChildOptions options;
    options.environment.remove("QT_QPA_PLATFORM");
    QVERIFY(!options.environment.contains("DISPLAY")
        && options.environment.contains("WAYLAND_DISPLAY"));
    options.timeoutMs = forBuiltProgram(60000);
    const ChildResult p = runChild(ProgramKind::Built, copy, {}, options);
    QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
    QVERIFY2(p.finished, "the program came up without the plugin, or hangs");
    QVERIFY(p.exitedNormally);
    QCOMPARE(p.exitCode, 1);
    QCOMPARE(p.out, QByteArray());
    // One line, naming the package.
    QCOMPARE(p.err,
        QByteArray("morvane: this Wayland display needs Qt's Wayland platform plugin; install the "
                   "package qt6-wayland\n"));
}

MORVANE_E2E_MAIN(TestWayland)
#include "tst_wayland.moc"
