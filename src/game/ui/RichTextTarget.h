// RichTextTarget: what a localised label's `userData` points at, the text component that shows the
// rich text the localisation hook delivers (GameManager::AssignDialogueText). Whoever sets a
// label's userData sets it to a RichTextTarget*, converted from its own type, never to anything else.
#pragma once

#include <string>

namespace game {

class RichTextTarget {
public:
    virtual ~RichTextTarget() = default;
    // The label's text after tag replacement.
    virtual void SetRichText(const std::string& text) = 0;
};

}  // namespace game
