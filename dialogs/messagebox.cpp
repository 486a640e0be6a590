// The reporting helpers: message boxes, system icons, the application directory.
#include "messagebox.h"

#include "resiconreader.h"
#include "zmessagebox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

ZMessageBox* createMessageBox(QWidget* parent, const QString& buttonText)
{
    return new ZMessageBox(parent, QPixmap(), QString(), buttonText, QString(), QString(), 1);
}

QPixmap resourceIcon(const char* name)
{
    RES_ICON_Reader reader;
    return reader.getIcon(name, true);
}

QString appDirectory()
{
    // argv[0] as the program was started, not the resolved executable path:
    // a bare name that the shell found through PATH means the current
    // directory. A start with no argv[0] at all is taken the same way.
    const QStringList args = QCoreApplication::arguments();
    if (args.isEmpty() || args.first().isEmpty())
        return QDir::currentPath();
    return QFileInfo(args.first()).absolutePath();
}
