// SPDX-License-Identifier: MIT
// Screenshots: a PNG of the board view's parent, the whole phone screen that
// holds the board, taken half a second after the command so that the menu has
// closed.
#include "widget.h"

#include "appdirectory.h"
#include "atomicsave.h"
#include "messagebox.h"
#include "screenscale.h"
#include "zmainwidget.h"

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
    // own has no parent and is then its own picture. Of a main window, the
    // picture is the phone's screen, without the margin around it.
    QWidget* source = parentWidget() ? parentWidget() : this;
    const auto* mainWindow = qobject_cast<const ZMainWidget*>(source);
    const QRect area = mainWindow ? mainWindow->screenRect() : source->rect();
    QPixmap picture = source->grab(area);
    // The picture has the source's size in the phone's pixels, on a dense
    // screen too, where the grab holds more device pixels than that, and
    // from a window that shows the phone's screen larger.
    const qreal scale = screenScaleOf(source);
    const QSize phoneSize = scale == 1 ? area.size() : (QSizeF(area.size()) / scale).toSize();
    if (picture.devicePixelRatio() != 1 || picture.size() != phoneSize) {
        picture = picture.scaled(phoneSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(1);
    }

    // Both fields at once, so that a directory name holding "%1" or "%2"
    // is taken as it stands.
    const QString path = QStringLiteral("%1/%2.png")
                             .arg(appDirectory(), QString::number(qint64(std::time(nullptr))));
    // The box comes once the picture is taken and the path built. The PNG is
    // written completely or not at all, and never over anything: two shots
    // within one second, or a file already under the time's name, are kept
    // side by side, and the box names the file written (or the one tried).
    reportOutcome(this, QStringLiteral("OK"), [&picture, &path] {
        QString written;
        const bool saved = saveAsNewFile(
            path, [&picture](QIODevice& file) { return picture.save(&file, "PNG"); }, &written);
        QString shownPath = written;
        shownPath.replace(QRegularExpression(QStringLiteral("/")), QStringLiteral(" / "));
        // The box shows rich text: a directory name is shown as it stands,
        // never read as markup.
        shownPath = shownPath.toHtmlEscaped();
        if (saved)
            return Outcome { QStringLiteral(
                                 "<h3>Saved!</h3><br>Screenshot Saved!<br>Path:<br><font "
                                 "size=\"2\">%1</font>")
                                 .arg(shownPath),
                resourceIcon("Dialog_Complete") };
        return Outcome { QStringLiteral("<h3>Error!</h3><br>Error: Cannot Save Screenshot!<br>"
                                        "Path:<br><font size=\"2\">%1</font>")
                             .arg(shownPath),
            resourceIcon("Dialog_Error") };
    });
}
