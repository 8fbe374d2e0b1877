// ProfilePictures; see ProfilePictures.h.
#include "game/ui/ProfilePictures.h"

#include "engine/Log.h"
#include "game/shell/GameManager.h"
#include "game/ui/ConversationDisplayManager.h"

namespace game {

// Uses the given name if there is one, otherwise the sprite's last path part: "faces/anna_sad"
// gives "anna_sad", and a sprite without a slash is returned whole.
std::string ProfilePictures::NameAt(size_t index) const {
    if (index < names.size() && !names[index].empty()) return names[index];
    if (index >= pictures.size()) return {};
    const std::string& sprite = pictures[index];
    const size_t slash = sprite.rfind('/');
    return slash == std::string::npos ? sprite : sprite.substr(slash + 1);
}

std::string ProfilePictures::CurrentFullSize() const {
    // Checked before the cast, which would turn -1 into a huge index.
    if (currentIndex < 0) return {};
    const auto i = static_cast<size_t>(currentIndex);
    if (i < fullSizePictures.size() && !fullSizePictures[i].empty()) return fullSizePictures[i];
    return Current();
}

bool ProfilePictures::SetCurrentIndex(const std::string& picName) {
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (NameAt(i) != picName && pictures[i] != picName) continue;
        // Leaves the loop for the warning below: a later element with the same name is not tried.
        if (static_cast<int32_t>(i) == currentIndex) break;
        currentIndex = static_cast<int32_t>(i);
        // The new index is already stored, so the refresh sees it; without a hub the change still
        // counts.
        if (GameManager* hub = GameManager::instance; hub && hub->conversationDisplayManager)
            hub->conversationDisplayManager->UpdateDisplayedProfilePictures();
        return true;
    }
    engine::Log::Warning("Profile picture tried to change but didn't for character: {0}", owner);
    return false;
}

}  // namespace game
