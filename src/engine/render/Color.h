// Helpers on engine::Color (engine/Math.h) for the UI and the renderer: parsing "#rrggbb",
// hex constants, bytes, tints.
#pragma once

#include "engine/Math.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// 0xRRGGBB (opaque) or, with `withAlpha`, 0xRRGGBBAA.
constexpr Color ColorFromHex(uint32_t rgb, bool withAlpha = false) {
    if (withAlpha)
        return {((rgb >> 24) & 255) / 255.0f, ((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f,
                (rgb & 255) / 255.0f};
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, 1.0f};
}
// "#rrggbb" or "#rrggbbaa" (the '#' is optional); nothing for any other text.
std::optional<Color> ParseColor(std::string_view text);

constexpr Color WithAlpha(const Color& c, float alpha) {
    return {c.r, c.g, c.b, alpha};
}
// Component-wise product (a tint).
constexpr Color Tint(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
// A component as a byte, clamped and rounded.
inline uint8_t ToByte(float v) {
    return static_cast<uint8_t>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0f + 0.5f);
}

}  // namespace engine
