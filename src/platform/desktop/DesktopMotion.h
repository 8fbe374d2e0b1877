// DesktopMotion: whether the desktop asks applications for less motion.
//
//   1. The environment variable ZODIRID_REDUCED_MOTION ("1"/"on"/"true" or "0"/"off"/"false")
//      wins when set to one of those; any other value is ignored with a warning.
//   2. Else the desktop's interface setting "enable-animations" of the schema
//      "org.gnome.desktop.interface" (GNOME, and the GTK desktops that share its settings), read
//      through GSettings in the process: animations off means reduced motion. A desktop without that
//      schema or key gives no answer.
//
// ReadDesktopReducedMotion may touch the settings backend, so callers run it off the frame (see
// ReadingComfort::FollowDesktop). Nothing here starts a program or a shell.
#pragma once

#include <optional>
#include <string_view>

namespace platform {

// "1", "on", "true" -> true; "0", "off", "false" -> false; anything else nothing.
std::optional<bool> ParseReducedMotionSwitch(std::string_view text);

// The environment's answer (ZODIRID_REDUCED_MOTION), nothing when unset or not understood (with a
// warning in the log). Main thread.
std::optional<bool> ReducedMotionFromEnvironment();

// A boolean key of a desktop settings schema (GSettings), nothing when the schema or the key is not
// installed or the key is not a boolean. Any thread; logs nothing.
std::optional<bool> ReadDesktopBoolean(const char* schema, const char* key);

// The desktop's interface setting: true, it asks for reduced motion; false, it does not; nothing,
// it cannot say. Any thread; logs nothing.
std::optional<bool> ReadDesktopReducedMotion();

}  // namespace platform
