// WritingNotification: the three-dot typing indicator. While active, its dots pop up one after
// the other (0, 0.2, 0.4 s; 0.25 s each, OutBack) in a 0.65 s cycle that repeats forever, each cycle
// starting from all dots at scale 0; when inactive the dots rest at scale 0.
//
// Scene: the dots are the second, third and fourth nodes of its hierarchy in depth-first order
// (the first is the indicator itself).
#pragma once

#include "engine/Behaviour.h"
#include "engine/Tween.h"
#include "game/ui/ComfortListener.h"

#include <vector>

namespace game {

class WritingNotification : public engine::Behaviour {
public:
    engine::Sequence writingSeq;  // built once, kept

    // The three dot nodes (empty until built).
    const std::vector<engine::Node*>& Dots() const { return dots; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void BuildSequence();
    // Bounces the dots, or holds them still with reduced motion.
    void Play();
    std::vector<engine::Node*> dots;
    ComfortListener comfortListener;
};

}  // namespace game
