// SPDX-License-Identifier: MIT
// How every command that reports to the player does it: one modal box with
// one button, a rich-text message and a system icon.
#ifndef MORVANE_DIALOGS_MESSAGEBOX_H
#define MORVANE_DIALOGS_MESSAGEBOX_H

#include <QPixmap>
#include <QString>

#include <functional>

class QWidget;
class ZMessageBox;

// A new box with one button captioned buttonText, no icon and no text yet;
// not shown. The caller deletes it.
ZMessageBox* createMessageBox(QWidget* parent, const QString& buttonText);

// The system icon of that name.
QPixmap resourceIcon(const char* name);

// What a command tells the player: a rich text and its icon.
struct Outcome
{
    QString text;
    QPixmap icon;
};

// The report of one command: a box from createMessageBox(parent,
// buttonText); then the work, done while the box waits unseen; the text and
// then the icon of its outcome set on the box; the box run modally until the
// player closes it, and deleted. whileShown, when given, gets the box just
// before it runs, for work that goes on while it shows; what it makes as
// the box's children goes with the box.
void reportOutcome(QWidget* parent, const QString& buttonText, const std::function<Outcome()>& work,
    const std::function<void(ZMessageBox* box)>& whileShown = nullptr);

#endif
