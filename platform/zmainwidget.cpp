#include "zmainwidget.h"

#include "utilcst.h"

#include <QLinearGradient>
#include <QPainter>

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
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0x3d, 0x4d, 0x61));
        g.setColorAt(1, QColor(0x1f, 0x29, 0x35));
        p.fillRect(rect(), g);
        p.setPen(QColor(0x8a, 0x74, 0x5c));
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
};

} // namespace

ZMainWidget::ZMainWidget(bool, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , titleArea(new TitleArea(this))
    , contentArea(new QWidget(this))
    , cstArea(new QWidget(this))
    , titleWidget(nullptr)
    , contentWidget(nullptr)
    , cstWidget(nullptr)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setFixedSize(screenWidth, screenHeight);
    titleArea->setGeometry(titleBarRect());
    contentArea->setGeometry(contentRect());
    cstArea->setGeometry(cstRect());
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
    return QRect(
        0, titleBarHeight, screenWidth, screenHeight - titleBarHeight - UTIL_CST::barHeight);
}

QRect ZMainWidget::cstRect() const
{
    return QRect(0, screenHeight - UTIL_CST::barHeight, screenWidth, UTIL_CST::barHeight);
}

void ZMainWidget::place(QWidget* area, QWidget*& slot, QWidget* w)
{
    if (slot && slot != w)
        slot->hide();
    slot = w;
    if (!w)
        return;
    w->setParent(area);
    w->setGeometry(area->rect());
    w->show();
}

void ZMainWidget::setTitleBarWidget(QWidget* w)
{
    place(titleArea, titleWidget, w);
}

void ZMainWidget::setContentWidget(QWidget* w)
{
    place(contentArea, contentWidget, w);
}

void ZMainWidget::setCSTWidget(QWidget* w)
{
    place(cstArea, cstWidget, w);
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
