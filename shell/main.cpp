// The program: the application object, the main window, the event loop.
#include "mainwidget.h"
#include "zapplication.h"

int main(int argc, char** argv)
{
    ZApplication app(argc, argv, ZApplication::GuiClient);
    MainWidget mainWidget;
    app.showMainWidget(&mainWidget);
    return app.exec();
}
