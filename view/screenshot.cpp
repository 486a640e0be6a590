// SPDX-License-Identifier: MIT
// Screenshots: a PNG of the board view's parent, the whole phone screen that
// holds the board, taken half a second after the command so that the menu has
// closed.
#include "widget.h"

#include "messagebox.h"
#include "regularfile.h"
#include "zmainwidget.h"
#include "zmessagebox.h"

#include <QPixmap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

#include <ctime>

namespace {

// Writes the PNG completely or not at all: through a temporary file renamed
// over the name once everything is on disk, every step checked. A file
// already there under the name is replaced only when it is a regular file;
// a link is never written through, whatever it leads to.
bool writePicture(const QPixmap& picture, const QString& path)
{
    if (writeTarget(path, false) == WriteTarget::Other)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Again now that the file is open: QSaveFile follows a link that stood
    // under the name when it opened, and replaces the name itself after that.
    if (writeTarget(path, false) == WriteTarget::Other || !picture.save(&file, "PNG")
        || !file.flush() || file.error() != QFileDevice::NoError || !syncToDisk(file)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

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
    const qreal scale = ZMainWidget::scaleOf(source);
    const QSize phoneSize = scale == 1 ? area.size() : (QSizeF(area.size()) / scale).toSize();
    if (picture.devicePixelRatio() != 1 || picture.size() != phoneSize) {
        picture = picture.scaled(phoneSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(1);
    }

    // Both fields at once, so that a directory name holding "%1" or "%2"
    // is taken as it stands.
    const QString path = QStringLiteral("%1/%2.png")
                             .arg(appDirectory(), QString::number(qint64(std::time(nullptr))));
    QString shownPath = path;
    shownPath.replace(QRegularExpression(QStringLiteral("/")), QStringLiteral(" / "));
    // The box shows rich text: a directory name is shown as it stands, never
    // read as markup.
    shownPath = shownPath.toHtmlEscaped();

    ZMessageBox* box = createMessageBox(this, QStringLiteral("OK"));
    if (writePicture(picture, path)) {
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
