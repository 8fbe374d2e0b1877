// ImageElement: one picture of the chapters' picture catalogue (the story's opening and each
// chapter list theirs): the picture name the story uses, whether the gallery shows it, and an
// optional tag grouping alternative pictures of one story moment.
#pragma once

#include <string>

namespace game {

struct ImageElement {
    // The picture name ("lake_photo"); its sprite is "photos/" + name.
    std::string sprite;
    bool isInGallery = true;
    std::string tag;
};

}  // namespace game
