// SPDX-License-Identifier: MIT
// The phone framework's push button, as the soft keys use it: never takes
// the keyboard focus, and can open a popup menu.
#ifndef MORVANE_PLATFORM_ZPUSHBUTTON_H
#define MORVANE_PLATFORM_ZPUSHBUTTON_H

#include <QPushButton>

class QPopupMenu;

class ZPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ZPushButton(QWidget* parent = nullptr, const char* name = nullptr);
    ~ZPushButton() override;

    // A click opens popup just above the button, as a soft key's menu opens
    // above the soft-key bar.
    void setPopup(QPopupMenu* popup);
    QPopupMenu* popup() const;

private slots:
    void openPopup();

private:
    QPopupMenu* popupMenu;
};

#endif
