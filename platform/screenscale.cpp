// SPDX-License-Identifier: MIT
// The scale each widget is drawn at (see screenscale.h).
#include "screenscale.h"

#include <QHash>
#include <QObject>
#include <QSize>
#include <QWidget>

namespace {

// The widgets that have published a scale. Widgets live on the GUI thread
// alone, and so does this.
QHash<const QWidget*, qreal>& published()
{
    static QHash<const QWidget*, qreal> scales;
    return scales;
}

} // namespace

qreal screenScaleOf(const QWidget* w)
{
    const QHash<const QWidget*, qreal>& scales = published();
    if (scales.isEmpty())
        return 1;
    for (; w; w = w->parentWidget()) {
        const auto found = scales.constFind(w);
        if (found != scales.cend())
            return *found;
    }
    return 1;
}

void publishScreenScale(QWidget* widget, qreal scale)
{
    if (!widget)
        return;
    QHash<const QWidget*, qreal>& scales = published();
    const auto found = scales.find(widget);
    if (found != scales.end()) {
        *found = scale;
        return;
    }
    scales.insert(widget, scale);
    // Forgotten with the widget, so that another one made at its address
    // starts from nothing.
    QObject::connect(widget, &QObject::destroyed, [widget] { published().remove(widget); });
}

qreal largestScreenScaleOn(const QSize& screen)
{
    // The phone's screen, which everything is laid out for.
    const qreal phoneWidth = 240;
    const qreal phoneHeight = 320;
    return qMax(qreal(1), qMin(screen.width() / phoneWidth, screen.height() / phoneHeight));
}
