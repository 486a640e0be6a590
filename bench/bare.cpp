// SPDX-License-Identifier: MIT
// The floor of the start benchmark: the barest Qt Widgets program that shows
// what the phone's screen shows, a 240 x 320 window with a label.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(240, 320);
    QLabel label(QStringLiteral("Morvane"), &window);
    label.move(10, 4);
    window.show();
    return app.exec();
}
