// The engine's side of the page (web/page.js): what the page hands the program (text the phone's
// keyboard typed into the page's real input, Return, Backspace, the browser's back) arrives as the
// SDL events a desktop keyboard makes, and the page hears when a text field wants the keyboard and
// when files were written (so it writes the saves to the browser's storage), and the page says when
// it is hidden or left.
#include "engine/browser/BrowserPage.h"

#include <SDL2/SDL.h>
#include <emscripten.h>

#include <cstring>
#include <string_view>

namespace {

void PushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

std::function<void()>& PageHidden() {
    static std::function<void()> handler;
    return handler;
}

}  // namespace

extern "C" {

// The page is hidden or left (web/page.js, on visibilitychange and pagehide).
EMSCRIPTEN_KEEPALIVE void zodirid_page_hidden() {
    if (PageHidden()) PageHidden()();
}

// UTF-8 text typed in the page's input, in pieces that fit an SDL text event (never inside a letter).
EMSCRIPTEN_KEEPALIVE void zodirid_text(const char* utf8) {
    std::string_view rest(utf8 ? utf8 : "");
    while (!rest.empty()) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        size_t n = std::min(rest.size(), sizeof(e.text.text) - 1);
        while (n < rest.size() && n > 0 && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) --n;
        std::memcpy(e.text.text, rest.data(), n);
        SDL_PushEvent(&e);
        rest.remove_prefix(n);
    }
}

// 1 Return, 2 Backspace, 3 back (the browser's back button or gesture).
EMSCRIPTEN_KEEPALIVE void zodirid_key(int key) {
    if (key == 1) PushKey(SDLK_RETURN);
    if (key == 2) PushKey(SDLK_BACKSPACE);
    if (key == 3) PushKey(SDLK_AC_BACK);
}

}  // extern "C"

namespace engine::browser {

void OnPageHidden(std::function<void()> handler) {
    PageHidden() = std::move(handler);
}

void TakeTypedInput() {
    EM_ASM({ if (Module.zodiridTakeInput) Module.zodiridTakeInput(); });
}

void FollowTextInput(int x, int y, int w, int h) {
    static bool shown = false;
    const bool active = SDL_IsTextInputActive();
    if (active == shown) return;
    shown = active;
    EM_ASM({ if (Module.zodiridTextInput) Module.zodiridTextInput($0, $1, $2, $3, $4); }, active ? 1 : 0, x, y, w, h);
}

void FilesWritten() {
    EM_ASM({ if (Module.zodiridFilesWritten) Module.zodiridFilesWritten(); });
}

}  // namespace engine::browser
