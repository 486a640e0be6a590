// SPDX-License-Identifier: MIT
// The phone framework's message box: a modal dialog with an icon, a rich-text
// message and up to three buttons. Return, Enter and Escape press the default
// button, so a one-button box closes from the keypad as well as by a tap.
#ifndef MORVANE_PLATFORM_ZMESSAGEBOX_H
#define MORVANE_PLATFORM_ZMESSAGEBOX_H

#include <QDialog>
#include <QPixmap>
#include <QString>

class QKeyEvent;
class QLabel;
class QPaintEvent;
class QShowEvent;
class QPushButton;

class ZMessageBox : public QDialog
{
    Q_OBJECT

public:
    // A button is made for each caption that is not null, in order. The
    // default button is counted from 1 (the first caption); pressing button n
    // (counted from 0) ends exec() with n.
    ZMessageBox(QWidget* parent, const QPixmap& icon, const QString& text, const QString& button0,
        const QString& button1, const QString& button2, int defaultButton);
    ~ZMessageBox() override;

    // Rich text: h3, br, font size and u are what the program uses.
    void setText(const QString& text);
    QString text() const;

    // Shown beside the text, at the box's scale and the screen's density (a
    // system icon drawn for them); a null pixmap shows no icon. The getter
    // gives the pixmap as it was handed over.
    void setIconPixmap(const QPixmap& icon);
    QPixmap iconPixmap() const;

public slots:
    // Closing gives the keyboard back to the window the box reports to.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void pressDefault();
    void relayout();
    void place();
    int scaled(int size) const;
    QPixmap shownIcon(const QPixmap& icon) const;

    QLabel* iconLabel;
    QLabel* textLabel;
    QPushButton* buttons[3];
    int defaultIndex;
    // The scale of the main window the box reports to, fixed when it is
    // made, and no larger than its screen shows the phone's screen.
    qreal boxScale;
    QPixmap givenIcon;
};

#endif
