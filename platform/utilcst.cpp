// SPDX-License-Identifier: MIT
// The soft-key bar (see utilcst.h).
#include "utilcst.h"

#include "resiconreader.h"
#include "zpushbutton.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

const int sideWidth = 56;

const char* const keyStyle
    = "QPushButton { background: transparent; border: none; color: #f2f2f2;"
      " font-weight: bold; }"
      "QPushButton:pressed { background: rgba(255, 255, 255, 60); border-radius: 4px; }";

ZPushButton* softKey(QWidget* bar, const char* name)
{
    auto* b = new ZPushButton(bar, name);
    b->setStyleSheet(keyStyle);
    b->setFlat(true);
    return b;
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
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x4a, 0x5a, 0x6e));
    g.setColorAt(1, QColor(0x1c, 0x25, 0x30));
    p.fillRect(rect(), g);
    p.setPen(QColor(0x6d, 0x7f, 0x95));
    p.drawLine(0, 0, width() - 1, 0);
    // Thin dividers set the middle key off from the outer two.
    p.setPen(QColor(0x14, 0x1b, 0x23));
    p.drawLine(sideWidth + 2, 7, sideWidth + 2, height() - 8);
    p.drawLine(width() - sideWidth - 4, 7, width() - sideWidth - 4, height() - 8);
}
