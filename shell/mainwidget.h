// SPDX-License-Identifier: MIT
// The main window: the title bar with the score, the board view as the
// content, the soft keys and the menus, all assembled by the constructor.
#ifndef MORVANE_SHELL_MAINWIDGET_H
#define MORVANE_SHELL_MAINWIDGET_H

#include "zmainwidget.h"

class QPopupMenu;
class TitleLabel;
class Widget;

class MainWidget : public ZMainWidget
{
    Q_OBJECT

public:
    MainWidget();
    ~MainWidget() override;

    // The ids of the menu items: the main menu's, and the two of its "Tiles"
    // submenu (Rounded, Rectangle).
    enum MenuItem {
        ScreenshotItem = 0,
        SaveItem = 1,
        LoadItem = 2,
        ResetItem = 3,
        TouchSoundsItem = 4,
        RoundedItem = 5,
        RectangleItem = 6,
        TilesItem = 7,
        AboutItem = 8,
        ExitItem = 9,
    };

public slots:
    void about();
    void setTitleScore(int score);
    void roundedOn();
    void roundedOff();
    void soundOnOff();

private:
    TitleLabel* titleLabel;
    Widget* boardView;
    QPopupMenu* mainMenu;
    QPopupMenu* tilesMenu;
    bool touchSounds;
};

#endif
