// ActiveConversantTemplate: the header of the open conversation (portrait, name, subtitle) and the
// image behind the thread.
#pragma once

#include "engine/Behaviour.h"

#include <string>

namespace engine {
class Image;
}

namespace game {

class LocalizedText;
class NpcInfo;

class ActiveConversantTemplate : public engine::Behaviour {
public:
    engine::Image* conversantPicture = nullptr;  // small portrait
    std::string conversantPictureFullSize;       // the sprite the full-screen viewer would show
    LocalizedText* conversantName = nullptr;
    LocalizedText* conversantUserName = nullptr;
    engine::Image* threadBg = nullptr;

    // Picture, name key, subtitle key (the conversant button's) and thread background (kept when
    // the conversant has none) of the displayed conversant.
    void UpdateConversant(NpcInfo* displayed);
    void UpdateConvPicture(NpcInfo* displayed);
    // While the displayed conversant types, the subtitle says so; afterwards it comes back.
    void ShowTyping(NpcInfo* displayed, bool typing);
};

}  // namespace game
