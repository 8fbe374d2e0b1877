/*
 * Shows, hides and submits the control that confirms a typed name, together with the small UTF-8
 * helpers it needs for trimming, capitalising and checking. Each text change reaches
 * OnInputChanged through the listener that Listen keeps on the current field, and IsAcceptableName
 * decides there whether the control pops in or shrinks away. SubmitText checks the text again,
 * locks the field and the control, then hands the name to the story hooks. The `hiding` flag tells
 * a control that is shrinking from one that is fully shown.
 */
#include "game/ui/InputValidation.h"

#include "engine/Tween.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Selectable.h"
#include "game/story/ReadingComfort.h"
#include "game/ui/HoldingButton.h"

namespace game {

namespace {

// Works one code point at a time, so a letter without a single capital in these ranges, such as
// 0xDF, comes back unchanged. In the paired ranges the parity of the capitals flips: 0x101 is odd
// and gives 0x100, while 0x17E is even and gives 0x17D.
char32_t ToUpper(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    if (c == 0xB5) return 0x39C;                               // micro sign -> capital mu
    // 0xF7 is the division sign; subtracting 32 would turn it into the multiplication sign.
    if ((c >= 0xE0 && c <= 0xFE) && c != 0xF7) return c - 32;  // Latin-1 letters
    if (c == 0xFF) return 0x178;                               // ÿ
    if (c >= 0x100 && c <= 0x137) return (c & 1) ? c - 1 : c;  // Latin Extended-A pairs
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c : c - 1;
    if (c >= 0x14A && c <= 0x177) return (c & 1) ? c - 1 : c;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c : c - 1;
    if (c == 0x17F) return U'S';                                       // long s
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;         // Greek
    if (c == 0x3C2) return 0x3A3;                                      // final sigma
    if (c >= 0x3AC && c <= 0x3AF) return c == 0x3AC ? 0x386 : c - 37;  // accented Greek vowels
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 63;
    if (c >= 0x430 && c <= 0x44F) return c - 32;  // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

bool IsWhite(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
           c == 0x85;
}

}  // namespace

std::string UpperFirstLetter(std::string_view utf8) {
    std::u32string s = engine::DecodeUtf8(utf8);
    if (!s.empty()) s[0] = ToUpper(s[0]);
    return engine::EncodeUtf8(s);
}

std::string TrimWhiteSpace(std::string_view utf8) {
    std::u32string s = engine::DecodeUtf8(utf8);
    size_t b = 0, e = s.size();
    while (b < e && IsWhite(s[b])) ++b;
    while (e > b && IsWhite(s[e - 1])) --e;
    return engine::EncodeUtf8(std::u32string_view(s).substr(b, e - b));
}

engine::Selectable* InputValidation::Control() const {
    return GetComponent<engine::Selectable>();
}
HoldingButton* InputValidation::Hold() const {
    return GetComponent<HoldingButton>();
}

void InputValidation::Listen() {
    // Awake and Start both come here, so an unchanged field must not get a second listener. A
    // field assigned between the two replaces the first one.
    if (input == listened) return;
    if (listened) listened->onValueChanged.RemoveListener(listener);
    listened = input;
    if (input) {
        engine::Handle<InputValidation> self = this;
        listener = input->onValueChanged.AddListener([self](const std::string& text) {
            if (self) self->OnInputChanged(text);
        });
    }
}

void InputValidation::Awake() {
    Listen();
}

void InputValidation::Start() {
    Listen();
    // Nothing typed yet: the control waits hidden.
    GetNode()->SetActive(false);
}

void InputValidation::OnEnable() {
    if (auto* control = Control()) control->SetInteractable(true);
}

void InputValidation::OnDestroy() {
    if (listened) listened->onValueChanged.RemoveListener(listener);
    listened = nullptr;
}

bool IsAcceptableName(std::string_view utf8) {
    const std::string name = TrimWhiteSpace(utf8);
    // Bytes of multi-byte UTF-8 characters are 0x80 or above, and the cast keeps them from
    // counting as negative where char is signed. A tab at either end is already trimmed, but one
    // inside the name refuses it.
    for (char c : name)
        if (c == '<' || c == '>' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return !name.empty();
}

void InputValidation::OnInputChanged(const std::string& text) {
    engine::Node* node = GetNode();
    const bool empty = !IsAcceptableName(text);
    // A control still shrinking away counts as hidden, so typing again brings it back.
    const bool shown = node->ActiveSelf() && !hiding;
    if (!empty && !shown) {
        // Ends the shrink first, or it would go on pulling the scale to 0 against the pop.
        engine::Tween::KillTarget(node);
        hiding = false;
        node->SetActive(true);
        if (ReducedMotion()) {
            node->Rect().scale = {1.0f, 1.0f};
        } else {
            node->Rect().scale = {0.8f, 0.8f};
            engine::Tween::Scale(node, 1.0f, 0.5f).SetEase("OutBack");
        }
        if (auto* control = Control()) control->SetInteractable(true);
    } else if (empty && shown) {
        // Blocked at once, so the control can't be used during the 0.3 s shrink.
        if (auto* control = Control()) control->SetInteractable(false);
        hiding = true;
        engine::Handle<InputValidation> self = this;
        engine::Tween::Scale(node, 0.0f, ReducedMotion() ? 0.0f : 0.3f).SetEase("Linear").OnComplete([self] {
            if (!self) return;
            self->hiding = false;
            self->GetNode()->SetActive(false);
        });
    }
}

void InputValidation::SubmitText() {
    // A null `input` gives an empty name, which is refused below, so the later use of `input`
    // needs no check of its own.
    const std::string trimmed = input ? TrimWhiteSpace(input->Text()) : std::string();
    if (!IsAcceptableName(trimmed)) {
        if (HoldingButton* hold = Hold()) hold->Reinit();
        return;
    }
    input->SetInteractable(false);
    if (auto* control = Control()) control->SetInteractable(false);
    const std::string name = UpperFirstLetter(trimmed);
    // Read before "player.name" is overwritten, or the old name would equal the new one.
    const std::string oldName = story.getText ? story.getText("player.name") : std::string();
    if (story.setText) {
        story.setText("player.old_name", oldName);
        story.setText("player.name", name);
    }
    if (story.setPlayerName) story.setPlayerName(name);
    if (story.closePage) story.closePage();
}

}  // namespace game
