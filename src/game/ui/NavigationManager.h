// NavigationManager: the stack of opened menus that the back key (Escape, Android back) unwinds.
// Menus push themselves when they show (scene binding to RegisterNewMenu); each back press hides
// the most recent menu that is still shown, skipping entries hidden meanwhile by other controls;
// with nothing left open it shows the exit popup. Other back-key users (the thread-to-list switch)
// ask HandledBackThisFrame / HasOpenMenu first, so one press closes one thing.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Object.h"

#include <cstdint>
#include <vector>

namespace game {

class PanelTweener;

class NavigationManager : public engine::Behaviour {
public:
    PanelTweener* exitPopup = nullptr;
    std::vector<engine::Handle<PanelTweener>> openedMenus;  // most recent last

    void RegisterNewMenu(PanelTweener* menu);
    void CloseOpenedMenu();
    void CleanStack();
    bool IsOpenedAndAtTop(PanelTweener* menu);
    // Some registered menu is still shown.
    bool HasOpenMenu();
    // The back key of this frame closed a menu (or showed the exit popup).
    bool HandledBackThisFrame() const;

protected:
    void Update() override;

private:
    uint64_t backHandledFrame = UINT64_MAX;
};

}  // namespace game
