// DesktopMotion; see DesktopMotion.h.
#include "platform/desktop/DesktopMotion.h"

#include "engine/Log.h"

#include <gio/gio.h>

#include <cstdlib>
#include <string>

namespace platform {

namespace {
// Reads the wish for less motion from two independent sources, an environment variable and the
// desktop's GSettings. Each reader returns nothing when its source cannot say, so a caller can
// tell "no" from "no answer" and go on to the next source.
constexpr const char* kEnvironmentVariable = "ZODIRID_REDUCED_MOTION";
constexpr const char* kInterfaceSchema = "org.gnome.desktop.interface";
constexpr const char* kAnimationsKey = "enable-animations";
}  // namespace

// The match is exact: "TRUE" or "1 " gives nothing.
std::optional<bool> ParseReducedMotionSwitch(std::string_view text) {
    if (text == "1" || text == "on" || text == "true") return true;
    if (text == "0" || text == "off" || text == "false") return false;
    return std::nullopt;
}

std::optional<bool> ReducedMotionFromEnvironment() {
    const char* value = std::getenv(kEnvironmentVariable);
    // A variable set to an empty text counts as unset and causes no warning.
    if (!value || !*value) return std::nullopt;
    std::optional<bool> on = ParseReducedMotionSwitch(value);
    if (!on)
        engine::Log::Warning("[Comfort] {0}=\"{1}\" is neither on nor off: ignored.", kEnvironmentVariable,
                             std::string(value).substr(0, 40));
    return on;
}

std::optional<bool> ReadDesktopBoolean(const char* schemaId, const char* keyName) {
    // Look the schema up first: creating settings for a schema that is not installed aborts.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return std::nullopt;
    // TRUE also searches the parent sources. The result is a reference that has to be released on
    // each path below.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema) return std::nullopt;
    std::optional<bool> answer;
    if (g_settings_schema_has_key(schema, keyName)) {
        GSettingsSchemaKey* key = g_settings_schema_get_key(schema, keyName);
        // Reading a key of another type as a boolean is a programming error to GSettings, so the
        // type is checked first.
        const bool boolean = g_variant_type_equal(g_settings_schema_key_get_value_type(key), G_VARIANT_TYPE_BOOLEAN);
        g_settings_schema_key_unref(key);
        if (boolean) {
            GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
            answer = g_settings_get_boolean(settings, keyName);
            g_object_unref(settings);
        }
    }
    g_settings_schema_unref(schema);
    return answer;
}

std::optional<bool> ReadDesktopReducedMotion() {
    const std::optional<bool> animations = ReadDesktopBoolean(kInterfaceSchema, kAnimationsKey);
    if (!animations) return std::nullopt;
    // The setting says whether animations are on, so the answer is its opposite.
    return !*animations;
}

}  // namespace platform
