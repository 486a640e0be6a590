// The program: the application object, the main window, the event loop.
#include "mainwidget.h"
#include "zapplication.h"

#include <QtGlobal>

namespace {

// The game has no console: the toolkit's own diagnostics (a missing runtime
// directory, an absent session bus) are dropped rather than printed.
void discardMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(discardMessage);
    ZApplication app(argc, argv, ZApplication::GuiClient);
    MainWidget mainWidget;
    app.showMainWidget(&mainWidget);
    return app.exec();
}
