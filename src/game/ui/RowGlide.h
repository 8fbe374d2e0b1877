// RowGlide: a row of a laid-out list glides from where it was shown to the place the layout gives
// it (a conversation that moves to the top of the list), instead of jumping there. What the pointer
// hits is where the row is drawn, so a tap lands on the row the player sees. Reduced motion: it
// jumps. Runs after each frame's layout; main thread only.
#pragma once

#include "engine/Behaviour.h"

namespace engine {
class FrameLoop;
}

namespace game {

class RowGlide : public engine::Behaviour {
public:
    // Seconds (unscaled) of a glide.
    float glideTime = 0.25f;

    // The row's offset from its laid-out place now (0 when it stands there).
    float Offset() const { return offset; }
    // One step after the layout (the frame loop calls it; tests may too).
    void AfterLayout(float deltaTime);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    engine::FrameLoop* loop = nullptr;
    int handler = 0;
    bool placed = false;
    float target = 0, shown = 0, offset = 0, from = 0, elapsed = 0;
};

}  // namespace game
