// TweenManager: the tweens of one frame loop (see engine/Tween.h for the API game code uses).
#pragma once

namespace engine {

class TweenManager {
public:
    // Frame loop phase: advances every playing tween.
    void Update() {}
};

}  // namespace engine
