// SPDX-License-Identifier: MIT
// A group of the desktop's settings (GSettings), read through GIO, which is
// opened at run time (symbols.h) when a setting is first wanted: GIO is part
// of GLib, which Qt loads already, so no package is added, and a program
// that never needs a setting never loads it.
//
// GSettings is the one way to the settings that every program of the
// session shares: each machine keeps them in the store that it chose (dconf
// on a phone or a desktop, a key file, memory), and GIO reads whichever it
// is. dconf's own service only writes: it has no way to read over D-Bus.
//
// A value is read afresh at each call; dconf's store is mapped into the
// process and always up to date, the key file is watched through GLib's main
// loop (where Qt's event loop is GLib's, as Debian's is).
#ifndef MORVANE_SOUND_DESKTOPSETTINGS_H
#define MORVANE_SOUND_DESKTOPSETTINGS_H

#include <QByteArray>
#include <QString>

struct _GSettings;
struct _GSettingsSchema;

class DesktopSettings
{
public:
    // The settings of the schema at path (empty: the schema's own path, for a
    // schema that has one); none when GIO or the schema is missing here.
    explicit DesktopSettings(const char* schema, const QByteArray& path = QByteArray());
    ~DesktopSettings();
    DesktopSettings(const DesktopSettings&) = delete;
    DesktopSettings& operator=(const DesktopSettings&) = delete;

    bool exist() const { return settings != nullptr; }
    // The string at key now; fallback when there are no settings or the
    // schema has no such string.
    QString string(const char* key, const QString& fallback = QString()) const;

private:
    _GSettingsSchema* schema;
    _GSettings* settings;
};

#endif
