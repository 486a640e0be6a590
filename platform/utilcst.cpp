// SPDX-License-Identifier: MIT
// The soft-key bar (see utilcst.h).
#include "utilcst.h"

#include "gradientbar.h"
#include "qpopupmenu.h"
#include "resiconreader.h"
#include "screenscale.h"
#include "zpushbutton.h"

#include <QAction>
#include <QPainter>
#include <QShortcut>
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
            const qreal radius = 4 * screenScaleOf(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 60));
            p.drawRoundedRect(QRectF(rect()), radius, radius);
            p.setRenderHint(QPainter::Antialiasing, false);
        }
        // Icons drawn larger than they are, on a dense screen, are smoothed.
        // One drawn at its own pixels is copied: with the hint, Qt blends it
        // through its general path, which starts Qt's global thread pool.
        if (p.deviceTransform().type() > QTransform::TxTranslate)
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
    , leftIconName(leftIcon)
    , rightIconName(rightIcon)
    , barScale(0)
{
    left->setAccessibleName(iconKeyName(leftIcon));
    right->setAccessibleName(iconKeyName(rightIcon));
    mid->setText(midText);
    applyScale(1);

    resize(parent ? parent->width() : 240, barHeight);
    layoutButtons();

    for (const Qt::Key key : { Qt::Key_F10, Qt::Key_Menu }) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // Held down, the key opens the menu once; the open menu takes the
        // keyboard from there.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, &UTIL_CST::pressLeftFromKeyboard);
    }
}

void UTIL_CST::pressLeftFromKeyboard()
{
    left->click();
    // Opened from the keyboard, the menu starts on its first entry, as
    // keyboard-opened menus do on the desktop: Return chooses it, Down moves on.
    QMenu* menu = left->popup();
    if (!menu || !menu->isVisible())
        return;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->isVisible() && action->isEnabled()) {
            menu->setActiveAction(action);
            break;
        }
    }
}

// The icons are drawn afresh at the density they are shown at, so that they
// stay sharp on a larger screen.
void UTIL_CST::applyScale(qreal scale)
{
    if (scale == barScale)
        return;
    barScale = scale;
    RES_ICON_Reader reader;
    const qreal ratio = devicePixelRatio();
    const auto setIcon = [&](ZPushButton* key, const QString& name) {
        QPixmap picture = reader.getIcon(name.toLatin1().constData(), true, scale * ratio);
        picture.setDevicePixelRatio(ratio);
        key->setIcon(picture);
        key->setIconSize(picture.deviceIndependentSize().toSize());
    };
    setIcon(left, leftIconName);
    setIcon(right, rightIconName);
    QFont f = mid->font();
    f.setPointSizeF(11 * scale);
    mid->setFont(f);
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

// The keys' places on the phone's screen, laid out at the bar's scale.
void UTIL_CST::layoutButtons()
{
    const qreal s = barScale;
    const int w = qRound(width() / s);
    const int h = qRound(height() / s);
    const auto place = [s](ZPushButton* key, int x, int y, int width, int height) {
        const int left = qRound(x * s);
        const int top = qRound(y * s);
        key->setGeometry(left, top, qRound((x + width) * s) - left, qRound((y + height) * s) - top);
    };
    place(left, 2, 2, sideWidth, h - 4);
    place(mid, sideWidth + 4, 2, w - 2 * sideWidth - 8, h - 4);
    place(right, w - sideWidth - 2, 2, sideWidth, h - 4);
}

void UTIL_CST::resizeEvent(QResizeEvent*)
{
    applyScale(screenScaleOf(this));
    layoutButtons();
}

void UTIL_CST::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintGradientBar(p, rect(), QColor(0x4a, 0x5a, 0x6e), QColor(0x1c, 0x25, 0x30),
        QColor(0x6d, 0x7f, 0x95), BarEdge::Top, qMax(1, qRound(barScale)));
    // Thin dividers set the middle key off from the outer two; drawn as on
    // the phone, at the bar's scale.
    const qreal s = barScale;
    const int w = qRound(width() / s);
    const int h = qRound(height() / s);
    if (s != 1)
        p.scale(s, s);
    const QColor divider(0x14, 0x1b, 0x23);
    p.fillRect(sideWidth + 2, 7, 1, h - 14, divider);
    p.fillRect(w - sideWidth - 4, 7, 1, h - 14, divider);
}
