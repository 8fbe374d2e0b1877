// TweenManager: the tweens of one frame loop, advanced in its tween phase. Game code uses the
// Tween / Sequence API (engine/Tween.h); this is reached through FrameLoop::Tweens() for counts and
// defaults. Main thread only.
#pragma once

#include "engine/Ease.h"

#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class Object;
namespace detail {
class TweenCore;
}

class TweenManager {
public:
    TweenManager() = default;
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The current loop's manager, or null.
    static TweenManager* Current();

    // Frame loop phase: advances every playing top-level tween by `scaledDt` or `unscaledDt`
    // (real-time tweens), then forgets killed ones.
    void Update(double scaledDt, double unscaledDt);

    void Add(std::shared_ptr<detail::TweenCore> tween);
    int KillTarget(const void* target, bool complete);
    int KillId(std::string_view id, bool complete);
    int KillAll(bool complete);
    int CompleteTarget(const void* target);
    int CompleteId(std::string_view id);
    bool IsTweening(const void* target) const;
    // Live top-level tweens (playing or not).
    size_t Count() const;

    Ease defaultEase = Ease::OutQuad;
    bool defaultAutoKill = true;

private:
    template <class Pred, class Op>
    int ForEach(Pred pred, Op op);

    std::vector<std::shared_ptr<detail::TweenCore>> tweens;
    bool updating = false;
};

}  // namespace engine
