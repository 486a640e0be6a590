// SPDX-License-Identifier: MIT
// The program under test in an end-to-end run: a fresh copy of the binary in
// its own directory, so that save.dat and screenshots of different tests never
// meet; what the player sees of it (the accessibility tree, the screen) and
// what the player does to it (keys, taps, menus, message boxes).
#ifndef MORVANE_TESTS_E2E_PROGRAM_H
#define MORVANE_TESTS_E2E_PROGRAM_H

#include "accessibility.h"
#include "spawn.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace e2e {

// What the player sees of the game in its accessibility tree (an
// application as accessibility::tree gives it), whoever started it: the
// title bar's label; the board view, and the widget that holds it; the soft
// keys, left to right. Null or empty when the tree has none.
const Node* titleLabelIn(const Node& application);
const Node* boardIn(const Node& application, const Node** parent = nullptr);
QList<QRect> softKeysIn(const Node& application);

class Program
{
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // How a program is to end, said when it starts; stop() ends it so and
    // checks that it did.
    enum class Ending {
        // After the case, stop() chooses "Exit": first no window but the
        // main one may be left (every message box deleted, not only
        // hidden), then the program must end by itself with status 0.
        Exit,
        // The case ends it itself, as the player would ("Exit", the right
        // soft key): by the stop it must have ended, with status 0.
        OwnExit,
        // Killed, by the case itself (a signal it sends) or after it, as it
        // stands: it must not have ended by itself.
        Kill,
    };

    // Copies the binary into a new directory and starts it there; returns
    // when its window is on the screen and the board has been drawn.
    // extraEnvironment holds NAME=VALUE pairs for the program. A program
    // still there from an earlier start in the same case is first ended and
    // checked as stop() does, its faults kept for stop() to report.
    bool start(const QStringList& extraEnvironment = {}, Ending ending = Ending::Exit);
    // Starts program (the game as it stands, not copied, or a command that
    // starts it) with arguments, in workingDirectory; its stdout and stderr
    // go to files in directory(), a new one, rather than there. Returns as
    // start() does.
    bool startCommand(const QString& program, const QStringList& arguments,
        const QString& workingDirectory, const QStringList& extraEnvironment = {},
        Ending ending = Ending::Exit);
    // The end of every case's program: ends it as its start said and checks
    // what it left, the end it was to have and a console left empty (stdout,
    // and stderr, where sanitizer reports land); anything else fails the
    // running test. After a case that has failed already it only kills the
    // program and shows what it wrote. Whether all held; a second call has
    // nothing left to do.
    bool stop();
    // ASAN_OPTIONS for start()'s environment: this run's own (leak checking
    // off under the emulator, say) and more.
    static QString sanitizerOptions(const QString& more);
    QString directory() const;
    qint64 pid() const;
    bool running() const;
    // Waits for the program to end by itself; false if it did not. Here and
    // in waitFor() a time is the program's: under the emulator, which runs
    // it up to ten times slower, it is ten times as long (childprocess.h).
    bool waitForExit(int timeoutMs, int* exitCode);
    // Everything the program wrote to stderr (sanitizer reports land here)
    // and to stdout; a program that ran as it should wrote neither.
    QByteArray errors() const;
    QByteArray output() const;

    // --- What the player sees ------------------------------------------
    // The accessibility tree of the program, or nullopt when it is not on
    // the bus (yet, or any more).
    std::optional<Node> tree() const;
    // The title bar's text, or a null string.
    QString title() const;
    // The one message box on the screen, if any.
    std::optional<Node> messageBox() const;
    // The board view, and the widget that holds it.
    std::optional<Node> boardNode(Node* parent = nullptr) const;
    // What a screen reader reads of the board: its description now.
    QString boardDescription() const;
    // The board view's rectangle on the screen.
    QRect boardRect() const;
    // The soft keys, left to right.
    QList<QRect> softKeys() const;
    // The screen as shown now, or a part of it.
    QImage grab(const QRect& area = QRect()) const;
    // The 16 cells as shown on the screen now.
    QList<int> shownBoard() const;
    // Whether the cell's tile is shown with square corners (false: rounded).
    bool shownSquareCorners(int column, int row) const;
    // The main window's icon, as a window manager reads it.
    QList<QImage> windowIcon() const;
    // The main window's place on the screen; null when it is not there.
    QRect windowRect() const;

    // --- What the player does ------------------------------------------
    // Keys (X key names, e.g. "Right", "Next") to the main window.
    void key(const QStringList& keys);
    // Keys to whatever holds the keyboard (an open menu).
    void keyToFocus(const QStringList& keys);
    void click(QPoint screenPos);
    void click(const QRect& screenRect) { click(screenRect.center()); }
    // The pointer moved there, nothing pressed.
    static void pointAt(QPoint screenPos);
    void tapBoard(QPoint boardPos);
    // Several taps, in this order, as fast as the X server takes them.
    void tapBoard(const QList<QPoint>& boardPositions);
    // Gives the main window another size, as a window manager does for a
    // user who drags its edge (false where the display cannot); the board
    // and the soft keys are looked up anew afterwards.
    bool resizeWindow(const QSize& size);
    // Presses the arrow keys one at a time until one moves a tile, as the
    // board shows it: whether one did.
    bool moveATile();
    void leftSoftKey();
    void midSoftKey();
    void rightSoftKey();

    // An open popup menu: its window and the centres of its entries, found
    // from the separators drawn in it (the menus list their entries in a
    // known order, the separators split them into known groups).
    struct Menu
    {
        QRect window;
        QList<QPoint> items; // screen positions, in menu order
        QList<bool> checks; // a check mark drawn beside the entry
    };
    // Opens the main menu with the left soft key (on Wayland, which has no
    // pointer here, with the menu key) and reads it.
    std::optional<Menu> openMainMenu();
    // Whether a popup (a menu) of the program is on the screen now.
    bool popupShown() const;
    // Reads a popup that is open now, given the size of each group of
    // entries between separators.
    std::optional<Menu> readMenu(const QList<int>& groups, const QRect& besides = QRect());

    // Entries of the main menu, in menu order.
    enum MenuItem { Screenshot, Save, Load, ResetGame, TouchSounds, Tiles, About, Exit };
    // Chooses a main menu entry with the mouse; false when the menu did not
    // open.
    bool choose(MenuItem item);
    // The same with the keyboard: down to the entry, then Return.
    bool chooseByKeyboard(MenuItem item);
    // The keys from the menu as openMainMenu() leaves it to the entry.
    static QStringList downsTo(MenuItem item);
    // Chooses "Rounded" (0) or "Rectangle" (1) in the "Tiles" submenu with
    // the mouse; shown receives the submenu as it was before the choice.
    bool chooseTiles(int entry, Menu* shown = nullptr);

    // Waits for a message box and closes it with its button (a click);
    // returns what it showed. shown is false when no box came.
    struct Box
    {
        bool shown = false;
        QString text; // plain text, as the box's label gives it
        QString button;
        QRect rect; // where it showed, on the screen
    };
    Box closeMessageBox();
    // Waits until cond holds, polling; false on timeout.
    static bool waitFor(const std::function<bool()>& cond, int timeoutMs = 30000);
    // Waits until the program has handled everything sent to it so far: a
    // call through the accessibility bus is answered on its event loop.
    void sync() const;

    // The program's files.
    QByteArray readFile(const QString& name) const;
    bool writeFile(const QString& name, const QByteArray& bytes) const;
    QStringList files(const QString& pattern) const;

    // The program's resident memory (VmRSS; under the emulator, the part
    // that is the program's), in kB; -1 when unknown.
    qint64 residentKb() const;

private:
    // Ends the program as its start said; what went otherwise goes to faults.
    void end();
    void kill();
    QList<QRect> visibleWindows() const;
    bool launch(ProgramKind kind, const QString& program, const QStringList& arguments,
        const QString& workingDirectory, const QString& outputDirectory,
        const QStringList& extraEnvironment);
    std::unique_ptr<QTemporaryDir> dir;
    QString outputDir;
    spawn::Program process;
    bool started = false; // and not ended by end() yet
    qint64 launchedPid = 0;
    Ending ending = Ending::Exit;
    QStringList faults; // found by end(), for stop()
    qint64 mainWindowId = 0;
    mutable QPair<QString, QString> titleLabel; // service and path, once found
    QRect boardOnScreen;
    QList<QRect> softKeyRects;
};

} // namespace e2e

#endif
