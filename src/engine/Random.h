// Random: the one source of randomness for the game, so tests can fix it.
//
//     float r = engine::Random::Value();            // uniform, 0 and 1 both possible
//     float d = engine::Random::Range(1.0f, 2.0f);  // uniform in [1, 2]
//     engine::Random::Seed(42);                     // tests: a repeatable sequence
//     engine::Random::SetSource([] { return 0.5; }); // tests: a scripted source (values in [0, 1])
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

class Random {
public:
    // Uniform in [0, 1], both ends included.
    static float Value();
    // Uniform in [min, max], both ends included (min and max may be swapped).
    static float Range(float min, float max);
    // Uniform integer in [min, maxExclusive); min when the range is empty.
    static int Range(int min, int maxExclusive);
    // Restarts the built-in generator from `seed` (and drops any source set).
    static void Seed(uint64_t seed);
    // Replaces the generator: `source` returns values in [0, 1] (clamped). Null restores it.
    static void SetSource(std::function<double()> source);
};

}  // namespace engine
