// TextSizeFollower; see TextSizeFollower.h.
#include "game/ui/TextSizeFollower.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/TextLabel.h"
#include "game/story/ReadingComfort.h"

#include <algorithm>
#include <vector>

namespace game {

namespace {

// Holds plain pointers and owns nothing: constructor and destructor keep it equal to the set of
// living followers.
std::vector<TextSizeFollower*>& Followers() {
    static std::vector<TextSizeFollower*> all;
    return all;
}

}  // namespace

TextSizeFollower::TextSizeFollower() {
    Followers().push_back(this);
}

TextSizeFollower::~TextSizeFollower() {
    auto& all = Followers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void TextSizeFollower::Follow(engine::TextLabel* followed) {
    label = followed;
    designedSize = label ? label->style.fontSize : 0;
    Apply(TextScale());
}

void TextSizeFollower::Grow(engine::LayoutElement* element) {
    grown = element;
    designedHeight = element ? element->preferredHeight : 0;
    Apply(TextScale());
}

void TextSizeFollower::Apply(float scale) {
    if (grown && designedHeight > 0) {
        // A scale below 1 keeps the designed height: 40 stays 40 at 0.8 and becomes 60 at 1.5.
        const float height = designedHeight * std::max(1.0f, scale);
        if (grown->preferredHeight != height) grown->preferredHeight = height;
    }
    if (!label || designedSize <= 0) return;
    const float size = designedSize * scale;
    // Unchanged sizes leave the label's layout cache alone.
    if (label->style.fontSize != size) label->style.fontSize = size;
}

void TextSizeFollower::OnEnable() {
    Apply(TextScale());
}

void TextSizeFollower::ApplyAll(float scale) {
    // Apply must not create or destroy followers, as that would change the list during the loop.
    for (TextSizeFollower* f : Followers()) f->Apply(scale);
}

}  // namespace game
