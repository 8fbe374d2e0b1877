// The loader's look: a full-screen canvas with a fading group, the background, the title and the
// spinner the Launcher turns.
#pragma once

#include "engine/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace app {

struct LoaderVisuals {
    engine::Canvas* canvas = nullptr;
    engine::OpacityGroup* container = nullptr;
    engine::Node* spinner = nullptr;
};

LoaderVisuals BuildLoaderVisuals(engine::Node* parent);

// The full-screen cover shown until the game has started; returns its node, `opacity` its group.
engine::Node* BuildStartCover(engine::Node* parent, engine::OpacityGroup** opacity);

}  // namespace app
