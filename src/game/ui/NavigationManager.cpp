/*
 * Gives each back key press at most one effect: with no menu shown, the conversation screen's
 * responses may take it; otherwise it hides the topmost shown menu or, failing that, shows the
 * exit popup. The stack holds weak handles and is trimmed lazily, so an entry whose panel was
 * hidden or destroyed stays until it reaches the top.
 */
#include "game/ui/NavigationManager.h"

#include "engine/Time.h"
#include "engine/input/Input.h"
#include "game/shell/GameManager.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/PanelTweener.h"

namespace game {

void NavigationManager::Update() {
    if (!engine::Input::Instance().BackKeyPressed()) return;
    // With no menu open, a hold or the open responses take the press before the exit popup.
    if (!HasOpenMenu()) {
        GameManager* hub = GameManager::instance;
        if (hub && hub->conversationDisplayManager && hub->conversationDisplayManager->ResponsesTakeBackKey(true)) {
            backHandledFrame = engine::Time::FrameCount();
            return;
        }
    }
    // Nothing open and no exit popup: the press is left to the screen below.
    if (!HasOpenMenu() && !exitPopup) return;
    backHandledFrame = engine::Time::FrameCount();
    CloseOpenedMenu();
}

bool NavigationManager::HasOpenMenu() {
    CleanStack();
    return !openedMenus.empty();
}

bool NavigationManager::HandledBackThisFrame() const {
    return backHandledFrame == engine::Time::FrameCount();
}

// There is no duplicate check: for a menu registered twice, hiding it makes the leftover entry
// inactive, and that entry is dropped later.
void NavigationManager::RegisterNewMenu(PanelTweener* menu) {
    if (menu) openedMenus.emplace_back(menu);
}

void NavigationManager::CloseOpenedMenu() {
    // With A shown, B hidden and C shown on top, one press hides C; the next drops B and hides A.
    while (!openedMenus.empty()) {
        PanelTweener* top = openedMenus.back().Get();
        openedMenus.pop_back();
        if (top && top->stateIsActive) {
            top->SetInactive();
            return;
        }
    }
    if (exitPopup) exitPopup->SetActive();
}

void NavigationManager::CleanStack() {
    while (!openedMenus.empty()) {
        PanelTweener* top = openedMenus.back().Get();
        if (top && top->stateIsActive) return;
        openedMenus.pop_back();
    }
}

bool NavigationManager::IsOpenedAndAtTop(PanelTweener* menu) {
    CleanStack();
    return !openedMenus.empty() && openedMenus.back().Get() == menu;
}

}  // namespace game
