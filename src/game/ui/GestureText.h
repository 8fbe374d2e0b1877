// GestureText: a hint or a control's label that names the gesture the control takes: "Hold to
// continue" while holds confirm, "Tap twice to continue" with "send with a tap" on (ReadingComfort,
// HoldingButton). It binds its LocalizedText to the matching key from Use on, and again whenever the
// setting changes, shown or hidden.
//
//     node->AddComponent<GestureText>()->Use(localized, ui::kHoldToContinue, ui::kTapToContinue);
#pragma once

#include "engine/Behaviour.h"
#include "game/ui/ComfortListener.h"
#include "game/ui/UiTexts.h"

namespace game {

class LocalizedText;

class GestureText : public engine::Behaviour {
public:
    void Use(LocalizedText* label, const UiTextKey& hold, const UiTextKey& tap);
    // The key shown now (nullptr before Use).
    const char* ShownKey() const { return shown; }

protected:
    void OnEnable() override;

private:
    void Apply();

    LocalizedText* label = nullptr;
    UiTextKey hold{nullptr, nullptr};
    UiTextKey tap{nullptr, nullptr};
    const char* shown = nullptr;
    ComfortListener listener;
};

}  // namespace game
