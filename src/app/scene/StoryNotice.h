// The one-line notice over every screen that tells the writer the story was reloaded in place
// (--watch-story), or the player that an outside page cannot open: it shows for a few seconds, then
// fades; it never takes a press.
#pragma once

#include <functional>
#include <string>

namespace app {

struct GameScene;

// Builds the notice (hidden) in its own canvas above the others; the function shows `text` in it.
std::function<void(const std::string& text)> BuildStoryNotice(GameScene& scene);

}  // namespace app
