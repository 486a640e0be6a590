// SPDX-License-Identifier: MIT
// Screenshots: a PNG of the board view's parent, the whole phone screen that
// holds the board, taken half a second after the command so that the menu has
// closed.
#include "widget.h"

#include "messagebox.h"
#include "zmessagebox.h"

#include <QPixmap>
#include <QRegularExpression>
#include <QTimer>

#include <ctime>

void Widget::screenShotTimer()
{
    QTimer::singleShot(500, this, &Widget::screenShot);
}

void Widget::screenShot()
{
    // Whatever holds the board view when the timer fires; a board view on its
    // own has no parent and is then its own picture.
    QWidget* source = parentWidget() ? parentWidget() : this;
    const QPixmap picture = source->grab();

    // Both fields at once, so that a directory name holding "%1" or "%2"
    // is taken as it stands.
    const QString path = QStringLiteral("%1/%2.png")
                             .arg(appDirectory(), QString::number(qint64(std::time(nullptr))));
    QString shownPath = path;
    shownPath.replace(QRegularExpression(QStringLiteral("/")), QStringLiteral(" / "));

    ZMessageBox* box = createMessageBox(this, QStringLiteral("OK"));
    if (picture.save(path, "PNG")) {
        box->setText(QStringLiteral("<h3>Saved!</h3><br>Screenshot Saved!<br>Path:<br><font "
                                    "size=\"2\">%1</font>")
                         .arg(shownPath));
        box->setIconPixmap(resourceIcon("Dialog_Complete"));
    } else {
        box->setText(QStringLiteral("<h3>Error!</h3><br>Error: Cannot Save Screenshot!<br>Path:<br>"
                                    "<font size=\"2\">%1</font>")
                         .arg(shownPath));
        box->setIconPixmap(resourceIcon("Dialog_Error"));
    }

    box->exec();
    delete box;
}
