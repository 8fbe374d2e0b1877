// GestureText; see GestureText.h.
#include "game/ui/GestureText.h"

#include "game/ui/HoldingButton.h"
#include "game/ui/LocalizedText.h"

namespace game {

void GestureText::Use(LocalizedText* target, const UiTextKey& holdText, const UiTextKey& tapText) {
    label = target;
    hold = holdText;
    tap = tapText;
    shown = nullptr;
    Apply();
    listener.Listen([this] { Apply(); });
}

// Built before the reading settings were there, it catches up when first shown.
void GestureText::OnEnable() {
    Apply();
    listener.Listen([this] { Apply(); });
}

void GestureText::Apply() {
    if (!label || !hold.key) return;
    const UiTextKey& text = HoldingButton::SendWithTap() ? tap : hold;
    if (shown == text.key) return;  // a bound key refreshes itself on a language change
    shown = text.key;
    UseUiText(label, text);
}

}  // namespace game
