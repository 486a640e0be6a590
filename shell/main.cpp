// SPDX-License-Identifier: MIT
// The program: its two options, the application object, the main window, the
// event loop.
#include "appdirectory.h"
#include "buildinfo.h"
#include "mainwidget.h"
#include "quitsignals.h"
#include "windowiconpixels.h"
#include "zapplication.h"
#include "zmainwidget.h"

#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// A Wayland display to connect to: the socket that WAYLAND_DISPLAY names
// (wayland-0 when unset), absolute or in the runtime directory, as Wayland
// clients find it.
bool waylandDisplayThere()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        name = "wayland-0";
    if (!name.startsWith('/')) {
        if (runtime.isEmpty())
            return false;
        name = runtime + '/' + name;
    }
    struct stat info;
    return stat(name.constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// The game has no console: the toolkit's own diagnostics (a missing runtime
// directory, an absent session bus) are dropped rather than printed. A fatal
// one ends the program, so that one is said, in one line. The usual one is
// that no window can be opened at all, which only the user can mend: no
// display, or a Wayland display without Qt's plugin for it, which lists the
// plugins it has.
void discardMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtFatalMsg)
        return;
    if (message.contains(QLatin1String("platform plugin"))) {
        const QString available
            = message.section(QLatin1String("Available platform plugins are:"), 1);
        if (waylandDisplayThere() && !available.isEmpty()
            && !available.contains(QLatin1String("wayland"))) {
            std::fputs("morvane: this Wayland display needs Qt's Wayland platform plugin; install "
                       "the package qt6-wayland\n",
                stderr);
            std::_Exit(1);
        }
        // Only a game run from its source tree has 'make run' beside it.
        std::fputs(runsInstalled()
                ? "morvane: no display to open the game window on; start it from a desktop "
                  "session, or with DISPLAY or WAYLAND_DISPLAY naming a display\n"
                : "morvane: no display to open the game window on; start it from a desktop "
                  "session, or with DISPLAY or WAYLAND_DISPLAY naming a display (from its "
                  "source tree, 'make run' gives it a private display)\n",
            stderr);
        // Straight out: the half-built application object is not worth
        // tearing down, and nothing else is to be printed.
        std::_Exit(1);
    }
    std::fprintf(stderr, "morvane: %s\n", qPrintable(message.section(QLatin1Char('\n'), 0, 0)));
}

void printUsage(int argc, char** argv)
{
    // Only to ask where the files go; this opens no window.
    QCoreApplication app(argc, argv);
    std::fputs("Usage: morvane [--help | --version]\n"
               "\n"
               "Morvane, a sliding-tile puzzle. Every move slides all tiles of the 4 x 4 board;\n"
               "two equal tiles that meet merge into one of twice the value, which is added to\n"
               "the score. A tile of 2^11 wins; a full board with no move left ends the game.\n"
               "\n"
               "  arrow keys             slide the tiles (or tap the middle of an edge)\n"
               "  Page Up, Page Down     a new game\n"
               "  left soft key          the menu: screenshot, save, load, tiles, About, exit\n"
               "  F10, Menu key          the same menu, from the keyboard\n"
               "  middle soft key        a new game\n"
               "  right soft key         end the game (nothing is saved)\n"
               "\n"
               "It runs on X11 and on Wayland (with Qt's Wayland plugin, qt6-wayland), on a\n"
               "desktop or a Linux phone.\n"
               "\n",
        stdout);
    const QString files = filesDirectory();
    if (files.isEmpty())
        std::printf("The saved game (save.dat) and screenshots cannot be kept: neither HOME nor\n"
                    "XDG_DATA_HOME names an absolute directory, and the account has no home\n"
                    "directory.\n");
    else
        std::printf("The saved game (save.dat) and screenshots go to %s\n%s\n", qPrintable(files),
            runsInstalled() ? "(the per-user data directory of the installed game)."
                            : "(the directory of the executable as it was started).");
}

// The window icon in the sizes window managers ask for, from pixels decoded
// at build time: the image is a view of them, and so is the pixmap, kept in
// the format the X11 plugin sends. Converted, here or there, the pictures
// would go through Qt's image conversion, whose first use starts Qt's
// global thread pool, and nothing else at start needs that.
QIcon windowIcon()
{
    QIcon icon;
    for (int i = 0; i < windowIconPictureCount; ++i) {
        const WindowIconPicture& picture = windowIconPictures[i];
        const QImage image(reinterpret_cast<const uchar*>(picture.pixels), picture.width,
            picture.height, picture.width * 4, QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(image, Qt::NoFormatConversion));
    }
    return icon;
}

// A screen's scale, device pixels for each of the program's pixels, is its
// own ratio times QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS, whatever
// number they give. At zero, below it or at one that is not finite, Qt makes
// no window at all, and at the far ends its sizes overflow: the program would
// wait unseen for good. A usable scale shows the phone's screen with at least
// one device pixel, and in no more than the largest size a widget may take.
// The first screen at any other scale, or none.
const QScreen* screenAtUnusableScale()
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        if (!(ratio * ZMainWidget::screenWidth >= 1
                && ratio * ZMainWidget::screenHeight <= QWIDGETSIZE_MAX))
            return screen;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(discardMessage);
    QCoreApplication::setApplicationName(QStringLiteral("morvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));

    // The game takes no arguments and ignores those it does not know; these
    // two only print and end, without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            printUsage(argc, argv);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("morvane %s\n", MORVANE_VERSION);
            return 0;
        }
    }

    // Under a file-size limit a write past it would end the program with
    // SIGXFSZ; ignored, the write fails with EFBIG instead, and the save or
    // screenshot reports it and keeps the previous file.
    std::signal(SIGXFSZ, SIG_IGN);

    ZApplication app(argc, argv, ZApplication::GuiClient);
    // The name that the window shows and that task bars match to the menu
    // entry morvane.desktop.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Morvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("morvane"));
    QGuiApplication::setWindowIcon(windowIcon());
    if (const QScreen* screen = screenAtUnusableScale()) {
        std::fprintf(stderr,
            "morvane: the game cannot be shown at a screen scale of %g; set QT_SCALE_FACTOR "
            "and QT_SCREEN_SCALE_FACTORS to numbers such as 1 or 2, or leave them unset\n",
            screen->devicePixelRatio());
        return 1;
    }

    quitOnSignals(&app);

    MainWidget mainWidget;
    mainWidget.setWindowTitle(QStringLiteral("Morvane"));
    app.showMainWidget(&mainWidget);
    return app.exec();
}
