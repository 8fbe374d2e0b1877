// ProfilePictures: a character's (or the player's) portraits and which one is current. The story
// switches portraits by name (SetCurrentIndex); a change reaches every portrait on screen at once
// (thread bubbles, the header and the conversation buttons) and is saved with the conversant.
//
// `pictures[i]` is the small portrait of element i (buttons, header, bubbles); `names[i]` and
// `fullSizePictures[i]` belong to the same element (a missing name is the small sprite's last path
// part, a missing full-size picture is the small one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace game {

struct ProfilePictures {
    std::vector<std::string> pictures;
    std::vector<std::string> names;
    std::vector<std::string> fullSizePictures;
    int32_t beginningIndex = 0;
    int32_t currentIndex = 0;
    // The character's object name, for the log.
    std::string owner;

    std::string Current() const {
        return currentIndex >= 0 && currentIndex < static_cast<int32_t>(pictures.size()) ? pictures[currentIndex] : "";
    }
    // The full-size picture of the current portrait ("" when there is none).
    std::string CurrentFullSize() const;
    // The element's name (see above).
    std::string NameAt(size_t index) const;

    // Makes the first element named `picName` (its name, or its small sprite) current and refreshes
    // the portraits on screen; when
    // nothing changes (no such name, or already current) logs
    // "Profile picture tried to change but didn't for character: {0}". True when it changed.
    bool SetCurrentIndex(const std::string& picName);
};

}  // namespace game
