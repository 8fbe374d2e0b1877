// The engine's calls to the page around the web build (web/page.js); browser builds only.
#pragma once

#include <functional>

namespace engine::browser {

// As each frame starts: the page hands over what its text input took since the last frame (one piece
// of text or one key a frame, in order), as SDL events.
void TakeTypedInput();
// Each frame: when a text field has started or stopped text input, the page focuses or blurs its real
// input (placed at the given CSS pixels), so the phone's keyboard comes up or goes.
void FollowTextInput(int x, int y, int w, int h);
// What runs when the page is hidden or left (called by the page at once, between frames).
void OnPageHidden(std::function<void()> handler);
// A file of the data directory was written: the page writes the data directory to its storage soon.
void FilesWritten();

}  // namespace engine::browser
