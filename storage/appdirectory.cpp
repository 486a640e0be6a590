// SPDX-License-Identifier: MIT
// Where the program's files go (see appdirectory.h).
#include "appdirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// A directory that the environment names: the value as it stands when it is
// an absolute path. A relative one would be taken from whatever directory
// the program happens to be started in, so that each start could keep its
// files somewhere else (the XDG Base Directory rules set such values aside);
// an empty one names nothing.
QString directoryFromEnvironment(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    return value.startsWith(QLatin1Char('/')) ? value : QString();
}

} // namespace

// Worked out here, not by QStandardPaths, which takes either variable as it
// stands, a relative one too, and without HOME puts the directory under the
// root directory, where a user cannot write: the account's own home stands
// in, and without one there is none.
QString userDataDirectory()
{
    QString dataHome = directoryFromEnvironment("XDG_DATA_HOME");
    if (dataHome.isEmpty()) {
        QString home = directoryFromEnvironment("HOME");
        if (home.isEmpty()) {
            const passwd* account = getpwuid(getuid());
            if (!account || !account->pw_dir || account->pw_dir[0] != '/')
                return QString();
            home = QFile::decodeName(account->pw_dir);
        }
        dataHome = home + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(dataHome + QLatin1Char('/') + QCoreApplication::applicationName());
}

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
