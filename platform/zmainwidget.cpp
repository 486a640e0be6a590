// SPDX-License-Identifier: MIT
// The main-window base: the phone screen's three areas (see zmainwidget.h).
#include "zmainwidget.h"

#include "gradientbar.h"
#include "qpopupmenu.h"
#include "utilcst.h"
#include "zpushbutton.h"

#include <QAction>
#include <QPainter>
#include <QShortcut>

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
        QFont f = font();
        f.setPointSize(11);
        f.setBold(true);
        setFont(f);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintGradientBar(p, rect(), QColor(0x3d, 0x4d, 0x61), QColor(0x1f, 0x29, 0x35),
            QColor(0x8a, 0x74, 0x5c), BarEdge::Bottom);
    }
};

} // namespace

ZMainWidget::ZMainWidget(bool, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , titleArea(new TitleArea(this))
    , cstArea(new QWidget(this))
    , titleWidget(nullptr)
    , contentWidget(nullptr)
    , cstWidget(nullptr)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setFixedSize(screenWidth, screenHeight);
    titleArea->setGeometry(titleBarRect());
    cstArea->setGeometry(cstRect());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x1f, 0x29, 0x35));
    setPalette(pal);
    setAutoFillBackground(true);

    for (const Qt::Key key : { Qt::Key_F10, Qt::Key_Menu }) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // Held down, the key opens the menu once; the open menu takes the
        // keyboard from there.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, &ZMainWidget::pressLeftSoftKey);
    }
}

void ZMainWidget::pressLeftSoftKey()
{
    auto* bar = qobject_cast<UTIL_CST*>(cstWidget);
    if (!bar)
        return;
    ZPushButton* key = bar->getLeftBtn();
    key->click();
    // Opened from the keyboard, the menu starts on its first entry, as
    // keyboard-opened menus do on the desktop: Return chooses it, Down moves on.
    QMenu* menu = key->popup();
    if (!menu || !menu->isVisible())
        return;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->isVisible() && action->isEnabled()) {
            menu->setActiveAction(action);
            break;
        }
    }
}

ZMainWidget::~ZMainWidget() = default;

QRect ZMainWidget::titleBarRect() const
{
    return QRect(0, 0, screenWidth, titleBarHeight);
}

QRect ZMainWidget::contentRect() const
{
    return QRect(
        0, titleBarHeight, screenWidth, screenHeight - titleBarHeight - UTIL_CST::barHeight);
}

QRect ZMainWidget::cstRect() const
{
    return QRect(0, screenHeight - UTIL_CST::barHeight, screenWidth, UTIL_CST::barHeight);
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
    place(contentWidget, w, this, contentRect());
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
