// PageMirror: the page around the game in the browser build, for the phone's own screen reader. The
// game draws everything on a canvas the screen reader cannot read, so the page holds a mirror of it:
//
//   Announce     a line of the thread (what the game's voice says) appended to a polite live region,
//                which the screen reader reads out as it arrives (the last lines are kept)
//   SetControls  the controls the player can act on now, as real buttons named by their words
//   TakePressed  the index (into the last SetControls) of a button the screen reader pressed, or -1
//
// OpenPageMirror gives null where there is no page (the desktop). Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class IPageMirror {
public:
    virtual ~IPageMirror() = default;
    virtual void Announce(const std::string& text) = 0;
    virtual void SetControls(const std::vector<std::string>& names) = 0;
    virtual int TakePressed() = 0;
};

std::unique_ptr<IPageMirror> OpenPageMirror();

}  // namespace platform
