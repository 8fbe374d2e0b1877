// Image: a sprite (or, without one, a flat colour) filling the node's rectangle, tinted by its
// colour. Sliced images keep the sprite's 9-slice borders at their size (times the canvas scale,
// divided by `pixelsPerUnitMultiplier`) and stretch the rest, for bubbles, buttons and panels.
#pragma once

#include "engine/render/SurfaceOps.h"
#include "engine/ui/Graphic.h"

#include <string>

namespace engine {

struct Sprite;

class Image : public Graphic {
public:
    Image();
    ~Image() override;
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

protected:
    void OnDisable() override;

private:
    // The sprite drawn once at the size it is shown (sliced or resampled), so each frame is one
    // unscaled copy; made again when the size, sprite or border scale changes.
    SDL_Surface* Prepared(const Sprite& s, int width, int height, float borderScale);
    void ReleasePrepared();
    SurfacePtr prepared;
    const Sprite* preparedSprite = nullptr;
    int preparedW = 0, preparedH = 0;
    float preparedBorderScale = 0;
    bool preparedSliced = false;
    uint64_t preparedKey;
    uint64_t preparedVersion = 0;

    std::string spriteName;
    mutable const Sprite* sprite = nullptr;
    mutable bool resolved = false;
};

}  // namespace engine
