// SPDX-License-Identifier: MIT
// The soft-key bar (see utilcst.h).
#include "utilcst.h"

#include "gradientbar.h"
#include "resiconreader.h"
#include "zpushbutton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

const int sideWidth = 56;

// A soft key draws only its label, in light bold type on the bar, and a
// light rounded patch while it is held down. It paints itself rather than
// through a style sheet, so that the style-sheet machinery stays out of the
// program's start.
class SoftKey : public ZPushButton
{
public:
    SoftKey(QWidget* bar, const char* name)
        : ZPushButton(bar, name)
    {
        QPalette pal = palette();
        pal.setColor(QPalette::ButtonText, QColor(0xf2, 0xf2, 0xf2));
        setPalette(pal);
        QFont f = font();
        f.setBold(true);
        setFont(f);
        setFlat(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (isDown()) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 60));
            p.drawRoundedRect(QRectF(rect()), 4, 4);
            p.setRenderHint(QPainter::Antialiasing, false);
        }
        // Icons drawn larger than they are, on a dense screen, are smoothed.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QStyleOptionButton option;
        initStyleOption(&option);
        style()->drawControl(QStyle::CE_PushButtonLabel, &option, &p, this);
    }
};

ZPushButton* softKey(QWidget* bar, const char* name)
{
    return new SoftKey(bar, name);
}

// What a screen reader calls a key that shows only an icon: the icon's name
// without the soft-key prefix, "CST_Menu" -> "Menu".
QString iconKeyName(const QString& icon)
{
    return icon.startsWith(QLatin1String("CST_")) ? icon.mid(4) : icon;
}

} // namespace

UTIL_CST::UTIL_CST(
    QWidget* parent, const QString& midText, const QString& leftIcon, const QString& rightIcon)
    : QWidget(parent)
    , left(softKey(this, "leftSoftKey"))
    , mid(softKey(this, "midSoftKey"))
    , right(softKey(this, "rightSoftKey"))
{
    RES_ICON_Reader reader;
    const QPixmap leftPicture = reader.getIcon(leftIcon.toLatin1().constData(), true);
    const QPixmap rightPicture = reader.getIcon(rightIcon.toLatin1().constData(), true);
    left->setIcon(leftPicture);
    left->setIconSize(leftPicture.size());
    right->setIcon(rightPicture);
    right->setIconSize(rightPicture.size());
    left->setAccessibleName(iconKeyName(leftIcon));
    right->setAccessibleName(iconKeyName(rightIcon));
    mid->setText(midText);
    QFont f = mid->font();
    f.setPointSize(11);
    mid->setFont(f);

    resize(parent ? parent->width() : 240, barHeight);
    layoutButtons();
}

UTIL_CST::~UTIL_CST() = default;

ZPushButton* UTIL_CST::getLeftBtn() const
{
    return left;
}

ZPushButton* UTIL_CST::getMidBtn() const
{
    return mid;
}

ZPushButton* UTIL_CST::getRightBtn() const
{
    return right;
}

void UTIL_CST::layoutButtons()
{
    const int w = width();
    const int h = height();
    left->setGeometry(2, 2, sideWidth, h - 4);
    mid->setGeometry(sideWidth + 4, 2, w - 2 * sideWidth - 8, h - 4);
    right->setGeometry(w - sideWidth - 2, 2, sideWidth, h - 4);
}

void UTIL_CST::resizeEvent(QResizeEvent*)
{
    layoutButtons();
}

void UTIL_CST::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintGradientBar(p, rect(), QColor(0x4a, 0x5a, 0x6e), QColor(0x1c, 0x25, 0x30),
        QColor(0x6d, 0x7f, 0x95), BarEdge::Top);
    // Thin dividers set the middle key off from the outer two.
    p.setPen(QColor(0x14, 0x1b, 0x23));
    p.drawLine(sideWidth + 2, 7, sideWidth + 2, height() - 8);
    p.drawLine(width() - sideWidth - 4, 7, width() - sideWidth - 4, height() - 8);
}
