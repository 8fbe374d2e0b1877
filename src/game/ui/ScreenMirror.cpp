// ScreenMirror; see ScreenMirror.h.
#include "game/ui/ScreenMirror.h"

#include "engine/Node.h"
#include "engine/ui/KeyboardNavigation.h"
#include "game/ui/KeyboardControls.h"
#include "game/ui/SelfVoicing.h"

namespace game {

namespace {
// The buttons follow the screen a few times a second, not on every frame.
constexpr int framesBetweenRefreshes = 10;
}  // namespace

void ScreenMirror::Attach(std::unique_ptr<platform::IPageMirror> mirrorPage, SelfVoicing& voice) {
    page = std::move(mirrorPage);
    // Takes the pointer from the member, since the parameter is empty after the move.
    voice.mirror = [mirror = page.get()](const std::string& utterance) { mirror->Announce(utterance); };
}

void ScreenMirror::Update() {
    if (!page) return;
    engine::KeyboardNavigation* keys = engine::KeyboardNavigation::Current();
    if (!keys) return;
    // The number is a position in the list last given to SetControls, which `controls` matches
    // entry for entry; a negative one means no press.
    const int pressed = page->TakePressed();
    if (pressed >= 0 && pressed < static_cast<int>(controls.size())) {
        // A control destroyed since then gives null: the press is dropped, but the refresh still
        // follows.
        if (engine::Node* node = controls[static_cast<size_t>(pressed)].Get()) {
            keys->Focus(node);
            keys->Activate();
        }
        // The increment below makes this 11, which passes the test for 10 in this same Update.
        frames = framesBetweenRefreshes;  // the screen changes: follow it at once
    }
    if (++frames < framesBetweenRefreshes) return;
    frames = 0;
    Refresh();
}

void ScreenMirror::Refresh() {
    engine::KeyboardNavigation* keys = engine::KeyboardNavigation::Current();
    std::vector<engine::Handle<engine::Node>> now;
    std::vector<std::string> words;
    std::string scratch;
    for (engine::Node* node : keys->Reachable()) {
        const std::string_view said = ControlWords(node, scratch);
        now.emplace_back(node);
        // Copied at once, as the words may lie in `scratch`, which the next node reuses.
        words.emplace_back(said.empty() ? std::string_view(node->Name()) : said);
    }
    // Nodes are compared as well as words: a rebuilt button with the same label must still replace
    // its old handle.
    bool same = words == names && now.size() == controls.size();
    for (size_t i = 0; same && i < now.size(); i++) same = now[i].Get() == controls[i].Get();
    if (same) return;
    controls = std::move(now);
    names = std::move(words);
    page->SetControls(names);
}

}  // namespace game
