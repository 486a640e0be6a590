// SPDX-License-Identifier: MIT
// The main-window base: the phone screen's three areas (see zmainwidget.h).
#include "zmainwidget.h"

#include "gradientbar.h"
#include "screenscale.h"

#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <QtMath>

namespace {

// The title bar: a dark gradient under light, bold text.
class TitleArea : public QWidget
{
public:
    explicit TitleArea(QWidget* parent)
        : QWidget(parent)
    {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, QColor(0xf4, 0xf4, 0xf4));
        setPalette(pal);
        setScale(1);
        // The gradient covers the whole bar: nothing under it is painted
        // first, at every change of the title either.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The text, and with it the title that the window sets, grows with the
    // screen.
    void setScale(qreal scale)
    {
        QFont f = font();
        f.setPointSizeF(11 * scale);
        f.setBold(true);
        setFont(f);
        lineWidth = qMax(1, qRound(scale));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintGradientBar(p, rect(), QColor(0x3d, 0x4d, 0x61), QColor(0x1f, 0x29, 0x35),
            QColor(0x8a, 0x74, 0x5c), BarEdge::Bottom, lineWidth);
    }

private:
    int lineWidth = 1;
};

} // namespace

ZMainWidget::ZMainWidget(bool, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , titleArea(new TitleArea(this))
    , cstArea(new QWidget(this))
    , titleWidget(nullptr)
    , contentWidget(nullptr)
    , cstWidget(nullptr)
    , phoneScale(1)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // Never smaller than the phone's screen; as large as the user likes.
    setMinimumSize(screenWidth, screenHeight);
    resize(screenWidth, screenHeight);
    layoutScreen();
    // The margin around the screen, when the window is larger, is the
    // frame's colour.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x1f, 0x29, 0x35));
    setPalette(pal);
    setAutoFillBackground(true);
}

ZMainWidget::~ZMainWidget() = default;

QRect ZMainWidget::titleBarRect() const
{
    return QRect(0, 0, screenWidth, titleBarHeight);
}

QRect ZMainWidget::contentRect() const
{
    return QRect(0, titleBarHeight, screenWidth, screenHeight - titleBarHeight - cstHeight);
}

QRect ZMainWidget::cstRect() const
{
    return QRect(0, screenHeight - cstHeight, screenWidth, cstHeight);
}

qreal ZMainWidget::scale() const
{
    return phoneScale;
}

QRect ZMainWidget::screenRect() const
{
    return screenArea;
}

QRect ZMainWidget::toWindow(const QRect& phoneRect) const
{
    if (phoneScale == 1)
        return phoneRect.translated(screenArea.topLeft());
    const int left = qRound(phoneRect.left() * phoneScale);
    const int top = qRound(phoneRect.top() * phoneScale);
    const int right = qRound((phoneRect.left() + phoneRect.width()) * phoneScale);
    const int bottom = qRound((phoneRect.top() + phoneRect.height()) * phoneScale);
    return QRect(left, top, right - left, bottom - top).translated(screenArea.topLeft());
}

// Whole multiples where the screen has the lines for them, so that every
// pixel of the phone's screen takes a square of whole pixels; below 1080
// lines, where a whole one would be a stamp or too tall, the half steps
// between them (the board is drawn at the window's resolution at any scale,
// and so is everything else).
QSize ZMainWidget::openingSize(const QSize& screen, const QSize& available, const QMargins& frame)
{
    const int comfortable = screen.height() * 2 / 3;
    const int step = screen.height() >= 1080 ? 2 : 1; // in halves
    int halves = comfortable * 2 / screenHeight / step * step;
    const auto fits = [&](int h) {
        return screenWidth * h / 2 + frame.left() + frame.right() <= available.width()
            && screenHeight * h / 2 + frame.top() + frame.bottom() <= available.height();
    };
    while (halves > 2 && !fits(halves))
        halves -= step;
    halves = qMax(2, halves);
    return QSize(screenWidth * halves / 2, screenHeight * halves / 2);
}

QSize ZMainWidget::openingSize(const QScreen* screen)
{
    // A title bar and thin borders, as desktops' window managers draw them.
    const QMargins usualFrame(4, 40, 4, 4);
    return openingSize(screen->size(), screen->availableGeometry().size(), usualFrame);
}

void ZMainWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layoutScreen();
}

void ZMainWidget::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange)
        fitFrame();
}

// A window manager on X11 draws the frame and is left to it. On Wayland the
// frame is Qt's own, with a title bar that would take a strip of a phone's
// screen, and a window that fills it has nothing to move: it is dropped
// while the window is maximised or full screen, and back when it is not.
void ZMainWidget::fitFrame()
{
    QWindow* window = windowHandle();
    if (!window || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    const bool bare = isMaximized() || isFullScreen();
    if (window->flags().testFlag(Qt::FramelessWindowHint) != bare)
        window->setFlag(Qt::FramelessWindowHint, bare);
}

// The screen at the largest scale that fits the window both ways, centred;
// each part in its area of the phone's screen at that scale.
void ZMainWidget::layoutScreen()
{
    const qreal fit = qMin(qreal(width()) / screenWidth, qreal(height()) / screenHeight);
    const bool rescaled = fit != phoneScale;
    phoneScale = fit;
    publishScreenScale(this, fit);
    const QSize size(qRound(screenWidth * fit), qRound(screenHeight * fit));
    screenArea = QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);

    if (rescaled)
        static_cast<TitleArea*>(titleArea)->setScale(fit);
    titleArea->setGeometry(toWindow(titleBarRect()));
    cstArea->setGeometry(toWindow(cstRect()));
    if (titleWidget)
        titleWidget->setGeometry(titleArea->rect());
    if (contentWidget)
        contentWidget->setGeometry(toWindow(contentRect()));
    if (cstWidget)
        cstWidget->setGeometry(cstArea->rect());
    if (rescaled)
        update();
}

void ZMainWidget::place(QWidget*& slot, QWidget* w, QWidget* parent, const QRect& rect)
{
    if (slot && slot != w)
        slot->hide();
    slot = w;
    if (!w)
        return;
    w->setParent(parent);
    w->setGeometry(rect);
    w->raise();
    w->show();
}

void ZMainWidget::setTitleBarWidget(QWidget* w)
{
    place(titleWidget, w, titleArea, titleArea->rect());
}

// The content is a child of the screen itself, as on the phone: whoever asks
// for the content's parent gets the whole screen, title and soft keys included.
void ZMainWidget::setContentWidget(QWidget* w)
{
    place(contentWidget, w, this, toWindow(contentRect()));
}

void ZMainWidget::setCSTWidget(QWidget* w)
{
    place(cstWidget, w, cstArea, cstArea->rect());
}

QWidget* ZMainWidget::getTitleBarWidget() const
{
    return titleWidget;
}

QWidget* ZMainWidget::getContentWidget() const
{
    return contentWidget;
}

QWidget* ZMainWidget::getCSTWidget() const
{
    return cstWidget;
}
