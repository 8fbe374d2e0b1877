// The browser's form of DesktopMotion.h: the page's "prefers-reduced-motion" media query is the
// setting; a page has no environment of its own to override it.
#include "platform/desktop/DesktopMotion.h"

#include <emscripten.h>

namespace platform {

std::optional<bool> ParseReducedMotionSwitch(std::string_view text) {
    if (text == "1" || text == "on" || text == "true") return true;
    if (text == "0" || text == "off" || text == "false") return false;
    return std::nullopt;
}

std::optional<bool> ReducedMotionFromEnvironment() {
    return std::nullopt;
}

std::optional<bool> ReadDesktopReducedMotion() {
    const int answer = EM_ASM_INT({
        if (typeof matchMedia !== 'function') return -1;
        return matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
    });
    if (answer < 0) return std::nullopt;
    return answer == 1;
}

}  // namespace platform
