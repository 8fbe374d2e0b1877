// Easing for tweens: the usual named curves ("Linear", "OutQuad", "OutBack", ...) and custom
// curves made of keyframes.
//
//     engine::Ease e = engine::EaseFromName("OutBack").value_or(engine::Ease::OutQuad);
//     float y = engine::Evaluate(engine::Ease::OutBack, 0.5f);   // 0..1 in, ~0..1 out (may overshoot)
//     engine::EaseCurve bubble({{0, 0}, {0.7f, 1.1f}, {1, 1}});  // keyframes (time, value)
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace engine {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The ease with that exact name ("Linear", "OutQuad", ...), or nothing.
std::optional<Ease> EaseFromName(std::string_view name);
// The name of an ease ("OutBack").
std::string_view EaseName(Ease ease);
// Eased value of `t` (0..1; 0 maps to 0 and 1 to 1). `overshoot` is the Back curves' overshoot.
float Evaluate(Ease ease, float t, float overshoot = 1.70158f);

// A curve through keyframes, cubic Hermite between them (as an animation editor draws it).
// Tangents left unset are computed so the curve passes smoothly through the keys.
// Times outside the first/last key hold that key's value.
class EaseCurve {
public:
    struct Key {
        float time = 0.0f;
        float value = 0.0f;
        float inTangent = kAuto;
        float outTangent = kAuto;
    };
    static constexpr float kAuto = 1e30f;

    EaseCurve() = default;
    // Keys are sorted by time.
    EaseCurve(std::vector<Key> keys);
    float Evaluate(float t) const;
    float operator()(float t) const { return Evaluate(t); }
    bool Empty() const { return keys.empty(); }

private:
    std::vector<Key> keys;
};

}  // namespace engine
