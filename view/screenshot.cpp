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

#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace {

// The area of the source as it is shown; from a window larger than its
// screen can show, drawn at the largest scale the screen shows instead, no
// larger, where it would take gigabytes pixel for pixel.
QPixmap grabbed(QWidget* source, const QRect& area)
{
    const qreal scale = screenScaleOf(source);
    const QScreen* shownOn = source->screen();
    const qreal largest = shownOn ? largestScreenScaleOn(shownOn->size()) : scale;
    if (scale <= largest)
        return source->grab(area);
    const qreal ratio = source->devicePixelRatio();
    const qreal shrink = largest / scale;
    QPixmap picture((QSizeF(area.size()) * shrink * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.scale(shrink, shrink);
    source->render(&painter, QPoint(), QRegion(area),
        QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    return picture;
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
    QPixmap picture = grabbed(source, area);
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
    const QString directory = appDirectory();
    const QString path
        = QStringLiteral("%1/%2.png").arg(directory, QString::number(qint64(std::time(nullptr))));
    // A screenshot killed while it was written left its temporary file,
    // named after that second's picture: whichever second that was, it goes.
    sweepStaleTemporaries(directory, [](const QByteArray& name) {
        return name.size() > 4 && name.endsWith(".png")
            && std::all_of(
                name.begin(), name.end() - 4, [](char c) { return c >= '0' && c <= '9'; });
    });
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
