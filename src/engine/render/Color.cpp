/*
 * Parses six or eight hex digits into one number, which ColorFromHex then splits into colour
 * components.
 */
#include "engine/render/Color.h"

namespace engine {

std::optional<Color> ParseColor(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // Each digit shifts the earlier ones up by four bits: "ff" gives 15, then 255. Eight
        // digits exactly fill 32 bits.
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return ColorFromHex(value, text.size() == 8);
}

}  // namespace engine
