// SPDX-License-Identifier: MIT
// The phone toolkit's popup menu over QMenu (see qpopupmenu.h).
#include "qpopupmenu.h"

#include "menustyle.h"
#include "screenscale.h"

#include <QAction>
#include <QApplication>

namespace {

const char* const idProperty = "popupMenuId";

// A menu for fingers: tall rows and a clear highlight, in the colours of the
// main window's title bar. Its sizes are those of the phone's screen, times
// the scale it is shown at.
QString menuStyleSheet(qreal scale)
{
    const auto px = [scale](int size) { return QString::number(qMax(1, qRound(size * scale))); };
    return QStringLiteral(
        "QMenu { background: #f4f1ec; color: #222222; border: %1px solid #2c3948;"
        " padding: %2px; }"
        "QMenu::item { padding: %3px %4px %3px %5px; }"
        "QMenu::item:selected { background: #2c3948; color: #ffffff; }"
        "QMenu::separator { height: %1px; background: #b8b0a4; margin: %6px %3px; }"
        "QMenu::indicator { width: %7px; height: %7px; left: %3px; }"
        "QMenu::right-arrow { width: %8px; height: %8px; }")
        .arg(px(1), px(2), px(6), px(24), px(26), px(3), px(14), px(13));
}

} // namespace

QPopupMenu::QPopupMenu(QWidget* parent, const char* name)
    : QMenu(parent)
    , nextAutoId(-2)
    , lookScale(0)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

QPopupMenu::~QPopupMenu() = default;

// The style sheet is set when the menu is first measured for showing, not
// when it is built: a window polishes its hidden menus along with itself when
// it is shown, and their style sheets would make the program's start pay for
// that. The look is the same; the first opening pays for it, and so does the
// first opening after the main window has changed its scale.
// Submenus take it at the same time, since their place beside the parent's
// item depends on their own frame, read before they are measured.
void QPopupMenu::applyLook() const
{
    const qreal scale = screenScaleOf(this);
    if (scale == lookScale)
        return;
    lookScale = scale;
    auto* self = const_cast<QPopupMenu*>(this);
    // Qt's styles draw the check marks and the submenu arrow at one size;
    // the menu's own style draws them at its scale, and at 1 is Qt's.
    if (scale != 1 && !testAttribute(Qt::WA_SetStyle))
        self->setStyle(menuStyle());
    if (scale == 1) {
        self->setFont(QFont());
    } else {
        QFont f = QApplication::font(this);
        f.setPointSizeF(f.pointSizeF() * scale);
        self->setFont(f);
    }
    self->setStyleSheet(menuStyleSheet(scale));
    for (const QAction* a : actions()) {
        if (const auto* submenu = qobject_cast<const QPopupMenu*>(a->menu()))
            submenu->applyLook();
    }
}

QSize QPopupMenu::sizeHint() const
{
    applyLook();
    return QMenu::sizeHint();
}

int QPopupMenu::takeId(int id)
{
    return id == -1 ? nextAutoId-- : id;
}

int QPopupMenu::insertItem(
    const QString& text, const QObject* receiver, const char* member, int, int id)
{
    id = takeId(id);
    QAction* action = addAction(text);
    action->setProperty(idProperty, id);
    // Qt turns the check mark of a chosen checkable item over before anyone
    // hears of it; turn it back first, so that only the program's own
    // setItemChecked moves it.
    connect(action, &QAction::triggered, this, [action](bool checked) {
        if (action->isCheckable())
            action->setChecked(!checked);
    });
    if (receiver && member)
        connect(action, SIGNAL(triggered()), receiver, member);
    return id;
}

int QPopupMenu::insertItem(const QString& text, QPopupMenu* popup, int id)
{
    id = takeId(id);
    QAction* action = addMenu(popup);
    action->setText(text);
    action->setProperty(idProperty, id);
    if (lookScale != 0)
        popup->applyLook();
    return id;
}

void QPopupMenu::insertSeparator()
{
    addSeparator();
}

QAction* QPopupMenu::findItem(int id) const
{
    for (QAction* a : actions()) {
        const QVariant v = a->property(idProperty);
        if (v.isValid() && v.toInt() == id)
            return a;
    }
    return nullptr;
}

void QPopupMenu::setItemChecked(int id, bool checked)
{
    if (QAction* a = findItem(id)) {
        a->setCheckable(true);
        a->setChecked(checked);
    }
}

bool QPopupMenu::isItemChecked(int id) const
{
    const QAction* a = findItem(id);
    return a && a->isChecked();
}

QString QPopupMenu::text(int id) const
{
    const QAction* a = findItem(id);
    return a ? a->text() : QString();
}

int QPopupMenu::idAt(int index) const
{
    const QList<QAction*> items = actions();
    if (index < 0 || index >= items.size())
        return -1;
    const QVariant v = items[index]->property(idProperty);
    return v.isValid() ? v.toInt() : -1;
}
