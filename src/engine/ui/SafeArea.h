// SafeArea: keeps its node's anchors on the screen's safe area (so content avoids notches and
// rounded corners), following changes of the screen size or safe area.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/render/Geometry.h"

namespace engine {

// The anchors (min, max) that cover `safeArea` on a screen of that size.
std::pair<Vec2, Vec2> SafeAreaAnchors(const RectF& safeArea, int screenWidth, int screenHeight);

class SafeArea : public Behaviour {
public:
    void Apply();

protected:
    void Awake() override { Apply(); }
    void Update() override { Apply(); }

private:
    RectF applied{-1, -1, -1, -1};
};

}  // namespace engine
