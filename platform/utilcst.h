// SPDX-License-Identifier: MIT
// The phone framework's soft-key bar: three buttons along the bottom of the
// screen. The middle one shows a text, the outer two the named system icons.
//
// A desktop keyboard has no soft keys: F10 and the Menu key stand for the
// left one, whose popup they open at the same place, on its first entry. The
// bar takes them in the window it is shown in, before any widget there sees
// them.
#ifndef MORVANE_PLATFORM_UTILCST_H
#define MORVANE_PLATFORM_UTILCST_H

#include <QString>
#include <QWidget>

class QPaintEvent;
class ZPushButton;

class UTIL_CST : public QWidget
{
    Q_OBJECT

public:
    UTIL_CST(
        QWidget* parent, const QString& midText, const QString& leftIcon, const QString& rightIcon);
    ~UTIL_CST() override;

    ZPushButton* getLeftBtn() const;
    ZPushButton* getMidBtn() const;
    ZPushButton* getRightBtn() const;

    // The bar's height on the phone's screen.
    static const int barHeight = 34;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void layoutButtons();
    void pressLeftFromKeyboard();
    // Fonts and icons for the scale of the screen the bar is on.
    void applyScale(qreal scale);

    ZPushButton* left;
    ZPushButton* mid;
    ZPushButton* right;
    QString leftIconName;
    QString rightIconName;
    qreal barScale;
};

#endif
