// The desktop clipboard (see Clipboard.h).
#include "engine/Clipboard.h"

#include "engine/Log.h"

#include <SDL2/SDL.h>

namespace engine {

bool SetClipboardText(const std::string& text) {
    // SDL's clipboard belongs to its video subsystem, so without that running this returns false
    // quietly, with no warning in the log.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        Log::Warning("[UI] The clipboard did not take the text: {0}", SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace engine
