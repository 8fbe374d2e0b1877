/*
 * Maps progress from 0 to 1 onto eased progress in two ways. The free Evaluate picks a fixed
 * formula by enum value, building the power and bounce families on small helpers that expect t
 * already limited to 0..1. EaseCurve instead sorts its keys and fills in missing tangents once, in
 * the constructor, so that its own Evaluate only has to find a segment and blend it. Names and
 * enum values are tied together purely by position.
 */
#include "engine/Ease.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

// Indexed by the numeric value of Ease, so the order must match the enum in Ease.h exactly. A new
// ease needs its name at the same position and the array size raised.
constexpr std::array<std::string_view, 31> kNames = {
    "Linear",       "InSine",     "OutSine",   "InOutSine", "InQuad",     "OutQuad",   "InOutQuad",  "InCubic",
    "OutCubic",     "InOutCubic", "InQuart",   "OutQuart",  "InOutQuart", "InQuint",   "OutQuint",   "InOutQuint",
    "InExpo",       "OutExpo",    "InOutExpo", "InCirc",    "OutCirc",    "InOutCirc", "InElastic",  "OutElastic",
    "InOutElastic", "InBack",     "OutBack",   "InOutBack", "InBounce",   "OutBounce", "InOutBounce"};

constexpr float kPi = std::numbers::pi_v<float>;

float OutBounce(float t) {
    const float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// In, Out and InOut forms of a power curve.
float InPow(float t, int p) {
    return std::pow(t, static_cast<float>(p));
}
float OutPow(float t, int p) {
    return 1 - std::pow(1 - t, static_cast<float>(p));
}
// Both halves meet at 0.5. With p = 2, t = 0.25 gives 2 * 0.0625 = 0.125 and t = 0.75 gives 1 -
// 0.25 / 2 = 0.875.
float InOutPow(float t, int p) {
    return t < 0.5f ? std::pow(2.0f, static_cast<float>(p - 1)) * std::pow(t, static_cast<float>(p))
                    : 1 - std::pow(-2 * t + 2, static_cast<float>(p)) / 2;
}

}  // namespace

std::optional<Ease> EaseFromName(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<Ease>(i);
    return std::nullopt;
}

std::string_view EaseName(Ease ease) {
    size_t i = static_cast<size_t>(ease);
    // A value outside the enum reads as "Linear", matching the fallback at the end of Evaluate.
    return i < kNames.size() ? kNames[i] : "Linear";
}

float Evaluate(Ease ease, float t, float s) {
    // These exits make the ends exact: InExpo would otherwise start at 2^-10, about 0.001. They
    // also keep the square roots of the Circ curves from going negative.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad:
            return InPow(t, 2);
        case Ease::OutQuad:
            return OutPow(t, 2);
        case Ease::InOutQuad:
            return InOutPow(t, 2);
        case Ease::InCubic:
            return InPow(t, 3);
        case Ease::OutCubic:
            return OutPow(t, 3);
        case Ease::InOutCubic:
            return InOutPow(t, 3);
        case Ease::InQuart:
            return InPow(t, 4);
        case Ease::OutQuart:
            return OutPow(t, 4);
        case Ease::InOutQuart:
            return InOutPow(t, 4);
        case Ease::InQuint:
            return InPow(t, 5);
        case Ease::OutQuint:
            return OutPow(t, 5);
        case Ease::InOutQuint:
            return InOutPow(t, 5);
        case Ease::InExpo:
            return std::pow(2.0f, 10 * t - 10);
        case Ease::OutExpo:
            return 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
        case Ease::InElastic: {
            const float c = 2 * kPi / 3;
            return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c);
        }
        case Ease::OutElastic: {
            const float c = 2 * kPi / 3;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c) + 1;
        }
        // At t = 0.5 the sine argument is -1.125 * c, a quarter turn back, so both branches give
        // 0.5.
        case Ease::InOutElastic: {
            const float c = 2 * kPi / 4.5f;
            return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c)) / 2
                            : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c)) / 2 + 1;
        }
        case Ease::InBack:
            return (s + 1) * t * t * t - s * t * t;
        // With s = 1.70158 and t = 0.5, u is -0.5 and the result is 1 - 0.338 + 0.425 = 1.088,
        // past the end value before settling.
        case Ease::OutBack: {
            float u = t - 1;
            return 1 + (s + 1) * u * u * u + s * u * u;
        }
        case Ease::InOutBack: {
            float s2 = s * 1.525f;
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((s2 + 1) * 2 * t - s2)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((s2 + 1) * (t * 2 - 2) + s2) + 2) / 2;
        }
        case Ease::InBounce:
            // In is Out mirrored in both time and value; InOutBounce joins a half-size copy of
            // each at 0.5.
            return 1 - OutBounce(1 - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    return t;
}

EaseCurve::EaseCurve(std::vector<Key> k) : keys(std::move(k)) {
    // Stable, so keys sharing a time keep the caller's order. Between other keys such a pair makes
    // a jump from the first value to the last.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    // Automatic tangents: the slope between the neighbours (Catmull-Rom like), flat at the ends.
    for (size_t i = 0; i < keys.size(); ++i) {
        float slope = 0;
        if (keys.size() > 1) {
            // At an end key the missing neighbour is the key itself, which gives the slope towards
            // its only neighbour. Keys (0, 0), (0.7, 1.1), (1, 1) get slopes 1.571, 1 and -0.333.
            const Key& a = keys[i == 0 ? 0 : i - 1];
            const Key& b = keys[i + 1 < keys.size() ? i + 1 : i];
            float dt = b.time - a.time;
            slope = dt > 0 ? (b.value - a.value) / dt : 0;
            if (i == 0 || i + 1 == keys.size()) slope = dt > 0 ? (b.value - a.value) / dt : 0;
        }
        // Each side is tested separately, so a key may fix one tangent and leave the other
        // automatic.
        if (keys[i].inTangent == kAuto) keys[i].inTangent = slope;
        if (keys[i].outTangent == kAuto) keys[i].outTangent = slope;
    }
}

float EaseCurve::Evaluate(float t) const {
    // An empty curve acts as a linear ease.
    if (keys.empty()) return t;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The two returns above leave a numeric t strictly between the first and last key times, so
    // the search finds a key that has one before it.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    const Key& b = *it;
    const Key& a = *(it - 1);
    float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    float u = (t - a.time) / dt;
    float u2 = u * u, u3 = u2 * u;
    float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
    // Tangents are slopes per unit of time, while u runs from 0 to 1, hence the factor dt. With
    // the three keys above, t = 0.35 gives u = 0.5 and 0.1375 + 0.55 - 0.0875 = 0.6.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace engine
