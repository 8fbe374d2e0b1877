// Runs a game callback so that an exception escaping it is logged instead of unwinding the frame.
#pragma once

#include "engine/Log.h"

#include <exception>
#include <string_view>
#include <type_traits>

namespace engine::internal {

// `owner` names what ran `f` in the log line: a text, or a function giving it (asked only when
// `f` fails, so the frame's per-component calls pay nothing for the name).
template <class Owner, class F>
bool Guarded(std::string_view what, const Owner& owner, F&& f) {
    const auto name = [&]() -> std::string_view {
        if constexpr (std::is_invocable_v<const Owner&>)
            return owner();
        else
            return owner;
    };
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        Log::Error("[Engine] {0} of '{1}' failed: {2}", what, name(), e.what());
    } catch (...) {
        Log::Error("[Engine] {0} of '{1}' failed", what, name());
    }
    return false;
}

}  // namespace engine::internal
