// Runs a game callback so that an exception escaping it is logged instead of unwinding the frame.
#pragma once

#include "engine/Log.h"

#include <exception>
#include <string_view>

namespace engine::internal {

template <class F>
bool Guarded(std::string_view what, std::string_view owner, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        Log::Error("[Engine] {0} of '{1}' failed: {2}", what, owner, e.what());
    } catch (...) {
        Log::Error("[Engine] {0} of '{1}' failed", what, owner);
    }
    return false;
}

}  // namespace engine::internal
