// TextSizeFollower: makes a text label follow the player's text size (ReadingComfort). It keeps
// the label's designed font size and sets the label's size to that times the current scale, when
// it is told to follow, each time it is shown (pooled bubbles come back at the current size) and
// whenever the setting changes (ApplyAll: every follower, shown or not). Labels without one keep
// their designed size. Main thread only.
#pragma once

#include "engine/Behaviour.h"

namespace engine {
class TextLabel;
class LayoutElement;
}

namespace game {

class TextSizeFollower : public engine::Behaviour {
public:
    TextSizeFollower();
    ~TextSizeFollower() override;

    // Follows `label` from now on; its current font size is the designed one.
    void Follow(engine::TextLabel* label);
    // Also grows `element`'s preferred height with larger text (its current one is the designed
    // one; smaller text keeps it): a row of a menu or the settings that must hold its words.
    void Grow(engine::LayoutElement* element);
    // Sets the label's size for `scale` (1 = the designed size).
    void Apply(float scale);
    float DesignedSize() const { return designedSize; }

    // Every follower alive, shown or hidden.
    static void ApplyAll(float scale);

protected:
    void OnEnable() override;

private:
    engine::TextLabel* label = nullptr;
    float designedSize = 0;
    engine::LayoutElement* grown = nullptr;
    float designedHeight = 0;
};

}  // namespace game
