/*
 * Puts one question on screen and holds its two callbacks until a button is pressed. Ask fills the
 * labels, stores the callbacks and shows the panel. The first choice clears `asking`, so further
 * presses do nothing until the next Ask. Quitting does not hide the panel.
 */
#include "game/ui/SaveProblemPanel.h"

#include "engine/Log.h"
#include "engine/ui/TextLabel.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/ScreenTexts.h"

namespace game {

void SaveProblemPanel::Ask(const std::string& text, const std::string& goOn, std::function<void()> onGoOn,
                           std::function<void()> onQuit) {
    if (message) message->SetText(text);
    if (goOnLabel) goOnLabel->SetText("<b>" + goOn + "</b>");
    // in the story's language, known by now (the panel's nodes were made before it was)
    if (quitLabel) quitLabel->SetText("<b>" + UiText(ui::kSaveQuit) + "</b>");
    goOnAction = std::move(onGoOn);
    quitAction = std::move(onQuit);
    asking = true;
    engine::Log::Info("[Save] Asking the player: {0}", text);
    if (panel) panel->SetActive();
}

void SaveProblemPanel::ChooseGoOn() {
    if (!asking) return;
    asking = false;
    if (panel) panel->SetInactive();
    engine::Log::Info("[Save] The player goes on");
    // Taken out of the member before the call, so a callback that asks again keeps its new pair.
    auto action = std::move(goOnAction);
    quitAction = nullptr;
    if (action) action();
}

void SaveProblemPanel::ChooseQuit() {
    if (!asking) return;
    asking = false;
    engine::Log::Info("[Save] The player quits");
    auto action = std::move(quitAction);
    goOnAction = nullptr;
    if (action) action();
}

}  // namespace game
