// SPDX-License-Identifier: MIT
// The main window: the title bar with the score, the board view as the
// content, the soft keys and the menus, all assembled by the constructor.
#ifndef MORVANE_SHELL_MAINWIDGET_H
#define MORVANE_SHELL_MAINWIDGET_H

#include "zmainwidget.h"

class QLabel;
class QPopupMenu;
class Widget;

class MainWidget : public ZMainWidget
{
    Q_OBJECT

public:
    MainWidget();
    ~MainWidget() override;

public slots:
    void about();
    void setTitleScore(int score);
    void roundedOn();
    void roundedOff();
    void soundOnOff();

private:
    QLabel* titleLabel;
    Widget* boardView;
    QPopupMenu* mainMenu;
    QPopupMenu* tilesMenu;
    bool touchSounds;
};

#endif
