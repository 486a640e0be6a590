// SPDX-License-Identifier: MIT
// Where the program's files go (see appdirectory.h).
#include "appdirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <pwd.h>
#include <unistd.h>

bool runsInstalled()
{
    // Both sides resolved, so that links on either path (a /bin that is
    // /usr/bin) do not matter.
    const QString bindir = QFileInfo(QStringLiteral(MORVANE_INSTALL_BINDIR)).canonicalFilePath();
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return !bindir.isEmpty() && !exe.isEmpty() && QFileInfo(exe).path() == bindir;
}

namespace {

// The per-user data directory. Without HOME, Qt would put it under the root
// directory, where a user cannot write: the account's own home stands in,
// and without one there is none.
QString userDataDirectory()
{
    if (!qEnvironmentVariableIsEmpty("HOME") || !qEnvironmentVariableIsEmpty("XDG_DATA_HOME"))
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const passwd* account = getpwuid(getuid());
    if (!account || !account->pw_dir || account->pw_dir[0] != '/')
        return QString();
    return QDir(QFile::decodeName(account->pw_dir))
        .filePath(QStringLiteral(".local/share/") + QCoreApplication::applicationName());
}

} // namespace

QString appDirectory()
{
    const QString dir = filesDirectory();
    if (runsInstalled() && !dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

QString filesDirectory()
{
    // The installed program cannot write beside itself, and a bare name
    // through PATH would scatter its files into whatever directory it was
    // started from.
    if (runsInstalled())
        return userDataDirectory();
    // argv[0] as the program was started, not the resolved executable path:
    // a bare name that the shell found through PATH means the current
    // directory. A start with no argv[0] at all is taken the same way.
    const QStringList args = QCoreApplication::arguments();
    if (args.isEmpty() || args.first().isEmpty())
        return QDir::currentPath();
    return QFileInfo(args.first()).absolutePath();
}
