/*
 * Scales numbers in [0, 1], drawn from a scripted source if one is set and otherwise from one
 * shared generator, into floats and integers.
 */
#include "engine/Random.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace engine {

namespace {
struct State {
    std::mt19937_64 engine{std::random_device{}()};
    std::function<double()> source;
};
State& S() {
    static State s;
    return s;
}
double Next() {
    State& s = S();
    if (s.source) {
        double v = s.source();
        return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
    }
    // 2^24 + 1 equally likely steps so that 1 itself can come out.
    constexpr uint64_t kSteps = 1u << 24;
    return static_cast<double>(s.engine() % (kSteps + 1)) / static_cast<double>(kSteps);
}
}  // namespace

float Random::Value() {
    return static_cast<float>(Next());
}

float Random::Range(float min, float max) {
    if (min > max) std::swap(min, max);
    return static_cast<float>(min + (static_cast<double>(max) - min) * Next());
}

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    const int64_t span = static_cast<int64_t>(maxExclusive) - min;
    int64_t k = static_cast<int64_t>(std::floor(Next() * static_cast<double>(span)));
    // A draw of exactly 1 would give the excluded end: for Range(0, 3), k is 3 and is cut to 2.
    return static_cast<int>(min + std::min(k, span - 1));
}

void Random::Seed(uint64_t seed) {
    S().engine.seed(seed);
    S().source = nullptr;
}

void Random::SetSource(std::function<double()> source) {
    // The built-in generator keeps its state meanwhile, so passing null resumes its sequence where
    // it stopped.
    S().source = std::move(source);
}

}  // namespace engine
