// SPDX-License-Identifier: MIT
// The phone framework's main window: the whole 240 x 320 screen, a title bar
// on top, the content in the middle and the soft-key bar at the bottom.
//
// Each part is laid out the moment it is handed over, so that a content
// widget has its final size before it is first painted.
//
// A desktop keyboard has no soft keys: F10 and the Menu key stand for the
// left one, whose menu they open at the same place. They are taken before
// any widget of the window sees them.
#ifndef MORVANE_PLATFORM_ZMAINWIDGET_H
#define MORVANE_PLATFORM_ZMAINWIDGET_H

#include <QWidget>

class ZMainWidget : public QWidget
{
    Q_OBJECT

public:
    static const int screenWidth = 240;
    static const int screenHeight = 320;
    static const int titleBarHeight = 28;

    // The flag selects a variant of the phone's window; only the ordinary
    // application window (false) exists here. The name becomes the object
    // name.
    ZMainWidget(bool variant, QWidget* parent, const char* name, Qt::WindowFlags flags);
    ~ZMainWidget() override;

    // Each takes the widget into its area and sizes it to fill the area; a
    // widget handed over before replaces the one there (which stays alive,
    // hidden, with its parent).
    void setTitleBarWidget(QWidget* w);
    void setContentWidget(QWidget* w);
    void setCSTWidget(QWidget* w);

    QWidget* getTitleBarWidget() const;
    QWidget* getContentWidget() const;
    QWidget* getCSTWidget() const;

private:
    // The rectangles of the three areas, in window coordinates.
    QRect titleBarRect() const;
    QRect contentRect() const;
    QRect cstRect() const;

    void pressLeftSoftKey();
    void place(QWidget*& slot, QWidget* w, QWidget* parent, const QRect& rect);

    QWidget* titleArea;
    QWidget* cstArea;
    QWidget* titleWidget;
    QWidget* contentWidget;
    QWidget* cstWidget;
};

#endif
