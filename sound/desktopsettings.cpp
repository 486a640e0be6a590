// SPDX-License-Identifier: MIT
// The desktop's settings through GIO, opened at run time (see
// desktopsettings.h).
// GIO's headers come first: they name a member "signals", which Qt's
// headers make a keyword.
#include <gio/gio.h>

#include "desktopsettings.h"
#include "symbols.h"

namespace {

// The few calls made, looked up once in the library.
struct GioLibrary
{
    decltype(&g_settings_schema_source_get_default) sourceDefault;
    decltype(&g_settings_schema_source_lookup) sourceLookup;
    decltype(&g_settings_schema_has_key) schemaHasKey;
    decltype(&g_settings_schema_unref) schemaUnref;
    decltype(&g_settings_new_full) settingsNew;
    decltype(&g_settings_get_value) getValue;
    decltype(&g_variant_is_of_type) variantIsOfType;
    decltype(&g_variant_get_string) variantString;
    decltype(&g_variant_unref) variantUnref;
    decltype(&g_object_unref) objectUnref;
};

const GioLibrary* gioLibrary()
{
    static const GioLibrary* const table = []() -> const GioLibrary* {
        void* gio = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!gio)
            return nullptr;
        static GioLibrary g;
        // GLib's and GObject's own calls come with it, as it links them.
        const bool all = findSymbol(gio, "g_settings_schema_source_get_default", &g.sourceDefault)
            && findSymbol(gio, "g_settings_schema_source_lookup", &g.sourceLookup)
            && findSymbol(gio, "g_settings_schema_has_key", &g.schemaHasKey)
            && findSymbol(gio, "g_settings_schema_unref", &g.schemaUnref)
            && findSymbol(gio, "g_settings_new_full", &g.settingsNew)
            && findSymbol(gio, "g_settings_get_value", &g.getValue)
            && findSymbol(gio, "g_variant_is_of_type", &g.variantIsOfType)
            && findSymbol(gio, "g_variant_get_string", &g.variantString)
            && findSymbol(gio, "g_variant_unref", &g.variantUnref)
            && findSymbol(gio, "g_object_unref", &g.objectUnref);
        return all ? &g : nullptr;
    }();
    return table;
}

} // namespace

DesktopSettings::DesktopSettings(const char* id, const QByteArray& path)
    : schema(nullptr)
    , settings(nullptr)
{
    const GioLibrary* gio = gioLibrary();
    // With no such schema installed GIO would end the program, as it would
    // for a schema without a path of its own that is given none.
    GSettingsSchemaSource* source = gio ? gio->sourceDefault() : nullptr;
    schema = source ? gio->sourceLookup(source, id, TRUE) : nullptr;
    if (schema)
        settings = gio->settingsNew(schema, nullptr, path.isEmpty() ? nullptr : path.constData());
}

DesktopSettings::~DesktopSettings()
{
    if (settings)
        gioLibrary()->objectUnref(settings);
    if (schema)
        gioLibrary()->schemaUnref(schema);
}

QString DesktopSettings::string(const char* key, const QString& fallback) const
{
    if (!settings)
        return fallback;
    const GioLibrary* gio = gioLibrary();
    // Asking for a key that the schema lacks ends the program too.
    if (!gio->schemaHasKey(schema, key))
        return fallback;
    GVariant* value = gio->getValue(settings, key);
    const QString text = gio->variantIsOfType(value, G_VARIANT_TYPE_STRING)
        ? QString::fromUtf8(gio->variantString(value, nullptr))
        : fallback;
    gio->variantUnref(value);
    return text;
}
