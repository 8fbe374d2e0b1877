// Image: a sprite (or, without one, a flat colour) filling the node's rectangle, tinted by its
// colour. Sliced images keep the sprite's 9-slice borders at their size (times the canvas scale,
// divided by `pixelsPerUnitMultiplier`) and stretch the rest, for bubbles, buttons and panels.
#pragma once

#include "engine/ui/Graphic.h"

#include <string>

namespace engine {

struct Sprite;

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced };
    Type type = Type::Simple;
    float pixelsPerUnitMultiplier = 1;
    bool preserveAspect = false;

    // By name from the sprite library (empty: a flat colour). A missing sprite draws nothing.
    void SetSprite(std::string name);
    const std::string& SpriteName() const { return spriteName; }
    // The sprite, or nullptr (none set, or missing).
    const Sprite* GetSprite() const;

    void Draw(UiDrawContext& context, const NodeGeometry& geometry, float alpha) override;

private:
    std::string spriteName;
    mutable const Sprite* sprite = nullptr;
    mutable bool resolved = false;
};

}  // namespace engine
