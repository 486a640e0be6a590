// SPDX-License-Identifier: MIT
// Where the program's files go (see appdirectory.h).
#include "appdirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

bool runsInstalled()
{
    // Both sides resolved, so that links on either path (a /bin that is
    // /usr/bin) do not matter.
    const QString bindir = QFileInfo(QStringLiteral(MORVANE_INSTALL_BINDIR)).canonicalFilePath();
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return !bindir.isEmpty() && !exe.isEmpty() && QFileInfo(exe).path() == bindir;
}

QString appDirectory()
{
    const QString dir = filesDirectory();
    if (runsInstalled())
        QDir().mkpath(dir);
    return dir;
}

QString filesDirectory()
{
    // The installed program cannot write beside itself, and a bare name
    // through PATH would scatter its files into whatever directory it was
    // started from.
    if (runsInstalled())
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // argv[0] as the program was started, not the resolved executable path:
    // a bare name that the shell found through PATH means the current
    // directory. A start with no argv[0] at all is taken the same way.
    const QStringList args = QCoreApplication::arguments();
    if (args.isEmpty() || args.first().isEmpty())
        return QDir::currentPath();
    return QFileInfo(args.first()).absolutePath();
}
