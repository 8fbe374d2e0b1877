// SaveProblemPanel: tells the player that the saved game could not be read (or only in part) before
// the story starts, and lets them go on (a new game, or the part that was recovered) or quit. The
// files concerned are already kept aside when it shows, so neither choice loses anything.
//
// The hub asks it from its start (GameManager::StartLoadedGameOrNewGame); the main screen's builder
// makes its nodes. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/Behaviour.h"

namespace engine {
class TextLabel;
}

namespace game {

class PanelTweener;

class SaveProblemPanel : public engine::Behaviour {
public:
    // Scene: the panel that shows and hides, the message and the labels of the two buttons.
    PanelTweener* panel = nullptr;
    engine::TextLabel* message = nullptr;
    engine::TextLabel* goOnLabel = nullptr;
    engine::TextLabel* quitLabel = nullptr;

    // Shows `text` with a go-on button labelled `goOn` and a quit button; exactly one of the two
    // callbacks runs, once, when the player chooses.
    void Ask(const std::string& text, const std::string& goOn, std::function<void()> onGoOn,
             std::function<void()> onQuit);
    bool IsAsking() const { return asking; }
    // The buttons' actions (bound by the builder; the autoplay bot presses go-on).
    void ChooseGoOn();
    void ChooseQuit();

private:
    bool asking = false;
    std::function<void()> goOnAction, quitAction;
};

}  // namespace game
