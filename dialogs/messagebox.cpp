// SPDX-License-Identifier: MIT
// The reporting helpers: message boxes and system icons.
#include "messagebox.h"

#include "resiconreader.h"
#include "zmessagebox.h"

ZMessageBox* createMessageBox(QWidget* parent, const QString& buttonText)
{
    return new ZMessageBox(parent, QPixmap(), QString(), buttonText, QString(), QString(), 1);
}

QPixmap resourceIcon(const char* name)
{
    RES_ICON_Reader reader;
    return reader.getIcon(name, true);
}

void reportOutcome(QWidget* parent, const QString& buttonText, const std::function<Outcome()>& work,
    const std::function<void(ZMessageBox* box)>& whileShown)
{
    ZMessageBox* box = createMessageBox(parent, buttonText);
    {
        // The box keeps its own copies of the text and the icon.
        const Outcome outcome = work();
        box->setText(outcome.text);
        box->setIconPixmap(outcome.icon);
    }
    if (whileShown)
        whileShown(box);
    box->exec();
    delete box;
}
