// SPDX-License-Identifier: MIT
// The phone toolkit's popup menu, over Qt 6's QMenu, which dropped it: items
// are known by integer ids, and their check marks change only when the
// program sets them, never by themselves when an item is chosen.
#ifndef MORVANE_PLATFORM_QPOPUPMENU_H
#define MORVANE_PLATFORM_QPOPUPMENU_H

#include <QMenu>

class QAction;

class QPopupMenu : public QMenu
{
    Q_OBJECT

public:
    explicit QPopupMenu(QWidget* parent = nullptr, const char* name = nullptr);
    ~QPopupMenu() override;

    // Appends an item that calls member (a SLOT()) of receiver when chosen,
    // and returns its id: id itself, or a new negative one when id is -1.
    // The phone's menus show no accelerators; accel is taken as given (0)
    // and not used.
    int insertItem(const QString& text, const QObject* receiver, const char* member, int accel = 0,
        int id = -1);
    // Appends an item that opens popup as its submenu.
    int insertItem(const QString& text, QPopupMenu* popup, int id = -1);
    void insertSeparator();

    void setItemChecked(int id, bool checked);
    bool isItemChecked(int id) const;

    // The item of that id, or null; what Qt 6 shows and triggers.
    QAction* findItem(int id) const;
    QString text(int id) const;
    // Items in menu order, separators included (id -1 there is not an item's).
    int idAt(int index) const;

    // Every way of showing the menu measures it first; the look is set then.
    QSize sizeHint() const override;

private:
    int takeId(int id);
    void applyLook() const;

    int nextAutoId;
    // The scale the look was set for; 0 before it is set.
    mutable qreal lookScale;
};

#endif
