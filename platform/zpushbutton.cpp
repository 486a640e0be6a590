// SPDX-License-Identifier: MIT
// The soft keys' push button (see zpushbutton.h).
#include "zpushbutton.h"

#include "qpopupmenu.h"

ZPushButton::ZPushButton(QWidget* parent, const char* name)
    : QPushButton(parent)
    , popupMenu(nullptr)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // The arrow keys must always reach the board, never a button.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::clicked, this, &ZPushButton::openPopup);
}

ZPushButton::~ZPushButton() = default;

void ZPushButton::setPopup(QPopupMenu* popup)
{
    popupMenu = popup;
}

QPopupMenu* ZPushButton::popup() const
{
    return popupMenu;
}

void ZPushButton::openPopup()
{
    if (!popupMenu)
        return;
    // Left-aligned with the row the button sits in, which for a soft key is
    // the bar across the phone's screen, and bottom edge on the button's top.
    // Polished first: the menu's style sheet decides its size.
    popupMenu->ensurePolished();
    const QSize size = popupMenu->sizeHint();
    const QWidget* row = parentWidget() ? parentWidget() : this;
    const int left = row->mapToGlobal(QPoint(0, 0)).x();
    const QPoint top = mapToGlobal(QPoint(0, 0));
    popupMenu->popup(QPoint(left, top.y() - size.height()));
}
