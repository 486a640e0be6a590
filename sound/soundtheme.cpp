// SPDX-License-Identifier: MIT
// A sound theme's sound for an event (see soundtheme.h).
#include "soundtheme.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace {

// Adds the directories that theme's sounds are looked for in, in order, and
// then those of the themes that it inherits.
void addTheme(const QString& theme, QStringList* directories, QStringList* seen)
{
    // Themes that inherit each other in a circle end here, and a theme reached twice keeps only
    // its first, higher place in the order.
    if (theme.isEmpty() || seen->contains(theme))
        return;
    seen->append(theme);
    QStringList inherited;
    const QStringList data = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& root : data) {
        const QString base = root + QStringLiteral("/sounds/") + theme;
        const QString index = base + QStringLiteral("/index.theme");
        if (!QFileInfo::exists(index))
            continue;
        const QSettings file(index, QSettings::IniFormat);
        const QStringList listed
            = file.value(QStringLiteral("Sound Theme/Directories")).toStringList();
        // Those for stereo output first, then those for any.
        for (const QString& profile : { QStringLiteral("stereo"), QString() }) {
            for (const QString& directory : listed) {
                // A directory with no OutputProfile gives a null string, which equals the empty
                // profile of the second pass; one with any other profile, such as "mono", is left
                // out.
                if (file.value(directory + QStringLiteral("/OutputProfile")).toString() == profile)
                    directories->append(base + QLatin1Char('/') + directory);
            }
        }
        inherited += file.value(QStringLiteral("Sound Theme/Inherits")).toStringList();
    }
    // Parents wait until every root has been read, so all of the theme's own directories come
    // before any inherited one.
    for (const QString& parent : inherited)
        addTheme(parent.trimmed(), directories, seen);
}

} // namespace

bool soundThemeHasSound(const QString& theme, const QString& event)
{
    QStringList directories;
    QStringList seen;
    addTheme(theme, &directories, &seen);
    // Adds nothing when the theme's chain of parents has already led there.
    addTheme(QStringLiteral("freedesktop"), &directories, &seen);
    // ".disabled" must stay first: the return below compares with suffixes[0], and within a
    // directory it has to win over a sound file.
    static const char* const suffixes[] = { ".disabled", ".oga", ".ogg", ".wav" };
    // "message-new-email" is tried in every directory, then "message-new", then "message": a
    // parent theme's exact sound wins over the theme's own general one.
    for (QString name = event;;) {
        for (const QString& directory : directories) {
            for (const char* suffix : suffixes) {
                if (QFileInfo::exists(directory + QLatin1Char('/') + name + QLatin1String(suffix)))
                    return suffix != suffixes[0];
            }
        }
        const int dash = name.lastIndexOf(QLatin1Char('-'));
        if (dash < 0)
            return false;
        name.truncate(dash);
    }
}
