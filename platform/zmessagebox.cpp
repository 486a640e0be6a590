// SPDX-License-Identifier: MIT
// The message box (see zmessagebox.h).
#include "zmessagebox.h"

#include "resiconreader.h"
#include "screenscale.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QtMath>

namespace {

// The phone's screen is 240 pixels wide; a box leaves a margin on each side.
// These are its sizes on the phone's screen; a box on a larger screen takes
// them times the screen's scale.
const int boxWidth = 224;
const int iconSpacing = 10;

QString buttonStyle(qreal scale)
{
    const auto px = [scale](int size) { return QString::number(qMax(1, qRound(size * scale))); };
    return QStringLiteral("QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                          " stop:0 #4a5a6e, stop:1 #2c3948); color: #ffffff;"
                          " border: %1px solid #1c2530; border-radius: %2px;"
                          " padding: %3px %4px; font-weight: bold; }"
                          "QPushButton:pressed { background: #1c2530; }")
        .arg(px(1), px(4), px(5), px(18));
}

} // namespace

ZMessageBox::ZMessageBox(QWidget* parent, const QPixmap& icon, const QString& text,
    const QString& button0, const QString& button1, const QString& button2, int defaultButton)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , iconLabel(new QLabel(this))
    , textLabel(new QLabel(this))
    , buttons { nullptr, nullptr, nullptr }
    , defaultIndex(-1)
    , boxScale(screenScaleOf(parent))
{
    // No larger than the phone's box would be on the screen it shows on,
    // from a window larger than its screen too, so that it fits there.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        boxScale = qMin(boxScale, largestScreenScaleOn(screen->size()));
    setModal(true);
    setFixedWidth(scaled(boxWidth));
    if (boxScale != 1) {
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * boxScale);
        setFont(f);
    }

    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xf4, 0xf1, 0xec));
    pal.setColor(QPalette::WindowText, QColor(0x22, 0x22, 0x22));
    setPalette(pal);
    setAutoFillBackground(true);

    iconLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    textLabel->setTextFormat(Qt::RichText);
    textLabel->setWordWrap(true);
    textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textLabel->setTextInteractionFlags(Qt::NoTextInteraction);

    auto* top = new QHBoxLayout;
    top->setSpacing(scaled(iconSpacing));
    top->addWidget(iconLabel, 0, Qt::AlignTop);
    top->addWidget(textLabel, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    const QString captions[3] = { button0, button1, button2 };
    for (int i = 0; i < 3; ++i) {
        if (captions[i].isNull())
            continue;
        auto* b = new QPushButton(captions[i], this);
        // The keys go to the box itself, which gives Return, Enter and
        // Escape the one meaning of the default button.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setStyleSheet(buttonStyle(boxScale));
        b->setMinimumWidth(scaled(72));
        connect(b, &QPushButton::clicked, this, [this, i] { done(i); });
        buttons[i] = b;
        row->addWidget(b);
    }
    row->addStretch(1);

    if (defaultButton >= 1 && defaultButton <= 3 && buttons[defaultButton - 1])
        defaultIndex = defaultButton - 1;
    for (int i = 0; defaultIndex < 0 && i < 3; ++i) {
        if (buttons[i])
            defaultIndex = i;
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(scaled(12), scaled(12), scaled(12), scaled(10));
    layout->setSpacing(scaled(12));
    layout->addLayout(top);
    layout->addLayout(row);

    setIconPixmap(icon);
    setText(text);
}

ZMessageBox::~ZMessageBox() = default;

int ZMessageBox::scaled(int size) const
{
    return qRound(size * boxScale);
}

void ZMessageBox::setText(const QString& text)
{
    textLabel->setText(text);
    relayout();
}

QString ZMessageBox::text() const
{
    return textLabel->text();
}

void ZMessageBox::setIconPixmap(const QPixmap& icon)
{
    givenIcon = icon;
    iconLabel->setPixmap(shownIcon(icon));
    iconLabel->setVisible(!icon.isNull());
    relayout();
}

// The icon at the box's scale, with as many pixels as the screen shows it
// with. A system icon is drawn anew at that size, as sharp as at its own; any
// other picture is scaled, smoothed, when the box is larger than the
// phone's. On the phone's own screen a picture is shown as it was given.
QPixmap ZMessageBox::shownIcon(const QPixmap& icon) const
{
    if (icon.isNull())
        return icon;
    const qreal ratio = parentWidget() ? parentWidget()->devicePixelRatio() : devicePixelRatio();
    if (boxScale == 1 && ratio == icon.devicePixelRatio())
        return icon;
    const QPixmap drawn = RES_ICON_Reader::redrawn(icon, boxScale, ratio);
    if (!drawn.isNull())
        return drawn;
    if (boxScale == 1)
        return icon;
    const QSizeF shown = icon.deviceIndependentSize() * boxScale;
    const QSize pixels(qCeil(shown.width() * ratio), qCeil(shown.height() * ratio));
    QPixmap picture = icon.size() == pixels
        ? icon
        : icon.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(ratio);
    return picture;
}

void ZMessageBox::relayout()
{
    // A wrapped text needs its width fixed before its height is known; the
    // box's layout alone does not work that out for a top-level window.
    const QMargins m = layout()->contentsMargins();
    int textWidth = scaled(boxWidth) - m.left() - m.right();
    if (iconLabel->isVisibleTo(this))
        textWidth -= iconLabel->minimumSizeHint().width() + scaled(iconSpacing);
    textLabel->setFixedWidth(textWidth);
    // An empty label has no height for any width.
    textLabel->setFixedHeight(qMax(0, textLabel->heightForWidth(textWidth)));
    layout()->activate();
    resize(scaled(boxWidth), layout()->totalSizeHint().height());
    // A box whose icon or text changes while it shows stays in its place.
    if (isVisible())
        place();
}

void ZMessageBox::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    place();
}

// Centred on the window it reports to, as on the phone's screen, on the part
// of the window that its screen shows, and always inside the screen's
// available area, where it can be seen and tapped.
void ZMessageBox::place()
{
    QWidget* p = parentWidget();
    if (!p)
        return;
    const QScreen* screen = p->window()->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    QRect over = p->window()->geometry();
    if (available.intersects(over))
        over &= available;
    QRect box(over.center() - QPoint(width() / 2, height() / 2), size());
    if (available.isValid()) {
        box.moveRight(qMin(box.right(), available.right()));
        box.moveBottom(qMin(box.bottom(), available.bottom()));
        box.moveLeft(qMax(box.left(), available.left()));
        box.moveTop(qMax(box.top(), available.top()));
    }
    move(box.topLeft());
}

QPixmap ZMessageBox::iconPixmap() const
{
    return givenIcon;
}

// The window the box reports to takes the keyboard back as the box goes:
// with no window manager (a kiosk, a bare phone session), X would leave it
// with no window at all, and the arrows would do nothing until something
// focused the game again. Qt sets the X focus itself where no window manager
// takes activation requests, and asks the window manager or the Wayland
// compositor where one does. Asked while the box still has the keyboard, as
// a Wayland compositor wants the request to come from the surface that has
// it.
void ZMessageBox::done(int result)
{
    if (QWidget* p = parentWidget()) {
        if (p->window()->isVisible())
            p->window()->activateWindow();
    }
    QDialog::done(result);
}

void ZMessageBox::pressDefault()
{
    if (defaultIndex >= 0)
        buttons[defaultIndex]->click();
    else
        reject();
}

void ZMessageBox::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        e->accept();
        pressDefault();
        break;
    default:
        QDialog::keyPressEvent(e);
    }
}

void ZMessageBox::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    // A frameless box: a title-coloured edge sets it off from the screen.
    QPainter p(this);
    const int edge = scaled(2);
    p.setPen(QPen(QColor(0x2c, 0x39, 0x48), edge));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(edge / 2, edge / 2, -(edge - edge / 2), -(edge - edge / 2)));
}
