// The desktop's reduced-motion preference: the environment switch wins when it is understood, and
// the desktop's own setting is read without failing on a desktop that lacks it.
#include "platform/desktop/DesktopMotion.h"

#include "engine/Log.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

// Two sources of the preference are checked, both answering with an optional bool in which nullopt
// means the source has no say. The first test walks the environment variable through its accepted
// words, an unknown word and an empty value. The second switches GSettings to its memory backend,
// then flips the desktop's animation setting and expects the opposite answer.
TEST(DesktopMotion, TheEnvironmentSwitchIsReadWhenUnderstood) {
    const struct {
        const char* value;
        std::optional<bool> expected;
        bool warns;
    } cases[] = {
        {"1", true, false},  {"on", true, false},  {"true", true, false},     {"0", false, false},
        {"off", false, false}, {"false", false, false}, {"maybe", std::nullopt, true}, {"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        setenv("ZODIRID_REDUCED_MOTION", c.value, 1);
        // A fresh capture for each case keeps the warning caused by "maybe" from being counted for
        // the empty value after it.
        engine::LogCapture log;
        EXPECT_EQ(ReducedMotionFromEnvironment(), c.expected) << '"' << c.value << '"';
        EXPECT_EQ(log.Contains(engine::LogLevel::Warning, "ZODIRID_REDUCED_MOTION"), c.warns) << c.value;
    }
    unsetenv("ZODIRID_REDUCED_MOTION");
    EXPECT_EQ(ReducedMotionFromEnvironment(), std::nullopt) << "unset";
}

TEST(DesktopMotion, TheDesktopsAnimationsSettingIsReadAsItsOpposite) {
    // Settings kept in memory only: the test never writes the user's desktop settings.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    // GSettings picks its default backend once per process, so the variable works only if nothing
    // used GSettings earlier. The type name shows which backend was really chosen.
    GSettingsBackend* backend = g_settings_backend_get_default();
    const bool inMemory = backend && std::string(G_OBJECT_TYPE_NAME(backend)) == "GMemorySettingsBackend";
    if (backend) g_object_unref(backend);
    if (!inMemory) GTEST_SKIP() << "the process already uses another settings backend";
    // The schema is looked up first because g_settings_new aborts the process when the schema is
    // not installed.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE)
                                     : nullptr;
    if (!schema) {
        EXPECT_EQ(ReadDesktopReducedMotion(), std::nullopt) << "a desktop without the schema cannot say";
        GTEST_SKIP() << "the desktop interface schema is not installed";
    }
    g_settings_schema_unref(schema);
    GSettings* settings = g_settings_new("org.gnome.desktop.interface");
    for (bool animations : {false, true}) {
        g_settings_set_boolean(settings, "enable-animations", animations);
        EXPECT_EQ(ReadDesktopReducedMotion(), !animations) << "enable-animations " << animations;
    }
    g_settings_reset(settings, "enable-animations");
    g_object_unref(settings);
}

}  // namespace
}  // namespace platform
