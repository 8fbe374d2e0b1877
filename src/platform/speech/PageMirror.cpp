// The desktop has no page around the game: its screen reader hears the game's own voice instead.
#include "platform/speech/PageMirror.h"

namespace platform {

std::unique_ptr<IPageMirror> OpenPageMirror() {
    return nullptr;
}

}  // namespace platform
