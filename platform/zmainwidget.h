// SPDX-License-Identifier: MIT
// The phone framework's main window: the whole 240 x 320 screen, a title bar
// on top, the content in the middle and the soft-key bar at the bottom.
//
// The window can take any size; the screen is drawn in it at one scale for
// both axes, the largest that fits, centred, with a margin in the frame's
// colour around it. At 240 x 320 the scale is 1 and the screen fills the
// window, pixel for pixel as on the phone.
//
// On Wayland, where a window draws its own title bar, a maximised or full-
// screen window draws none: a phone's compositor gives its windows the whole
// screen that way, and the game then fills its width.
//
// Each part is laid out the moment it is handed over, and again whenever the
// window changes its size, so that a content widget has its final size
// before it is first painted. The scale is published then (screenscale.h),
// for the parts, and the popups that belong to the window, to be drawn at.
#ifndef MORVANE_PLATFORM_ZMAINWIDGET_H
#define MORVANE_PLATFORM_ZMAINWIDGET_H

#include <QWidget>

class QMargins;
class QScreen;

class ZMainWidget : public QWidget
{
    Q_OBJECT

public:
    static const int screenWidth = 240;
    static const int screenHeight = 320;
    static const int titleBarHeight = 28;
    // The soft-key bar's area along the bottom.
    static const int cstHeight = 34;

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

    // How many window pixels one pixel of the phone's screen takes, and
    // where in the window the screen lies.
    qreal scale() const;
    QRect screenRect() const;
    // A rectangle of the phone's screen in window coordinates, its edges
    // rounded to whole pixels.
    QRect toWindow(const QRect& phoneRect) const;

    // A size to open the window at on a screen of that size (in logical
    // pixels) whose windows may take the available area, each with a frame
    // of those margins: the phone's screen at the largest scale whose height
    // is at most two thirds of the screen's, in whole steps on a screen of
    // 1080 lines or more and in half steps on a smaller one, and that fits
    // in the available area with its frame; at least the phone's screen
    // itself. On 1920 x 1080 that is twice the phone's screen, on 2560 x 1440
    // three times, on 1366 x 768 one and a half.
    static QSize openingSize(const QSize& screen, const QSize& available, const QMargins& frame);
    // The same for that screen, with room for a window manager's frame: Qt
    // knows a window's frame only once it has been framed, after it is shown.
    static QSize openingSize(const QScreen* screen);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // The rectangles of the three areas on the phone's screen.
    QRect titleBarRect() const;
    QRect contentRect() const;
    QRect cstRect() const;

    void place(QWidget*& slot, QWidget* w, QWidget* parent, const QRect& rect);
    void layoutScreen();
    void fitFrame();

    QWidget* titleArea;
    QWidget* cstArea;
    QWidget* titleWidget;
    QWidget* contentWidget;
    QWidget* cstWidget;
    qreal phoneScale;
    QRect screenArea;
};

#endif
