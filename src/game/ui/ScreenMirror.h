// ScreenMirror: the screen kept in the page around the game (platform/speech/PageMirror.h), where
// there is one, so the phone's own screen reader reads and answers. Every line the game's voice says
// (SelfVoicing) goes into the page's thread mirror; the controls the keyboard could reach now
// (KeyboardControls: the Reply bar, the options offered, a popup's or a page's answers, the menus)
// are its buttons, named by their words, and pressing one acts on the game's own control as the
// keyboard's Enter does. Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "platform/speech/PageMirror.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace game {

class SelfVoicing;

class ScreenMirror : public engine::Behaviour {
public:
    // Mirrors into `page` from now on, every utterance of `voice` too.
    void Attach(std::unique_ptr<platform::IPageMirror> page, SelfVoicing& voice);

protected:
    void Update() override;

private:
    void Refresh();

    std::unique_ptr<platform::IPageMirror> page;
    std::vector<engine::Handle<engine::Node>> controls;
    std::vector<std::string> names;
    int frames = 0;
};

}  // namespace game
