// ShareManager: the screenshot-share entry point. At the end of the frame it saves the screen as a
// PNG in the user's pictures folder ("Zodirid-YYYYMMDD-HHMMSS.png"), puts the file's path on the
// clipboard (SDL's clipboard carries text only), and tells the player where it is.
//
// The scene gives it the means: `capture` writes the current frame to a path, `copyToClipboard`
// puts a text there; without `capture` (headless runs) nothing is saved and the player is told so.
// Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Routine.h"

#include <functional>
#include <string>

namespace game {

class ShareManager : public engine::Behaviour {
public:
    std::function<bool(const std::string& path)> capture;
    std::function<bool(const std::string& text)> copyToClipboard;
    // Where screenshots go (empty: the user's pictures folder).
    std::string folder;

    // Bound to the share button.
    void ShareScreenshot();

    // The result for the player: the saved file's path (empty when nothing was saved) and whether
    // the path is on the clipboard.
    engine::Event<const std::string&, bool> onShared;
    std::string lastSharedPath;

private:
    engine::Routine TakeScreenshot();
};

}  // namespace game
