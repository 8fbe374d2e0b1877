/*
 * Edits a line or block of text from keyboard input and shows it through a label, a caret and a
 * selection box. The text is stored as UTF-8 but edited as UTF-32, and the caret is an index in
 * code points, from 0 to the text's length. The selection is all or nothing, held in one flag.
 * Edits store the text, then call Refresh to update the label, then invoke onValueChanged, so
 * listeners find both up to date. Update runs apart from this and only places and blinks the caret
 * or the selection.
 */
#include "engine/ui/InputField.h"

#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLabel.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Counts code points, not bytes; a limit of 0 or less means no limit.
std::u32string Capped(std::u32string s, int limit) {
    if (limit > 0 && s.size() > static_cast<size_t>(limit)) s.resize(static_cast<size_t>(limit));
    return s;
}
}  // namespace

void InputField::Awake() {
    Refresh();
}

// Called from both Refresh and Update, so a label assigned after Awake still gets its selection
// and caret nodes. The null checks keep each from being made twice.
void InputField::EnsureSetUp() {
    if (textComponent) textComponent->richText = false;
    if (textComponent && !selectionNode) {
        selectionNode = textComponent->GetNode()->AddChild("Selection");
        RectTransform& r = selectionNode->Rect();
        // Anchor and pivot sit at the label's top-left corner, which is why the placing code
        // negates y to move down.
        r.anchorMin = r.anchorMax = {0, 1};
        r.pivot = {0, 1};
        auto* image = selectionNode->AddComponent<Image>();
        image->color = Color{caretColor.r, caretColor.g, caretColor.b, 0.3f};
        image->raycastTarget = false;
        selectionNode->SetActive(false);
    }
    if (textComponent && !caretNode) {
        caretNode = textComponent->GetNode()->AddChild("Caret");
        RectTransform& r = caretNode->Rect();
        r.anchorMin = r.anchorMax = {0, 1};
        r.pivot = {0, 1};
        auto* image = caretNode->AddComponent<Image>();
        image->color = caretColor;
        image->raycastTarget = false;
        caretNode->SetActive(false);
    }
}

void InputField::SetText(const std::string& value) {
    const std::string capped = EncodeUtf8(Capped(DecodeUtf8(value), characterLimit));
    // Done before the early return, so setting an equal text leaves a valid caret where it was.
    caret = std::min(caret, DecodeUtf8(capped).size());
    if (capped == text) return;
    text = capped;
    allSelected = false;
    caret = DecodeUtf8(text).size();  // a new text puts the caret after it
    Refresh();
    onValueChanged.Invoke(text);
}

void InputField::SetInteractable(bool on) {
    interactableFlag = on;
    if (!on) DeactivateInputField();
}

void InputField::ActivateInputField() {
    if (UiSystem* ui = UiSystem::Current())
        ui->SetFocus(this);
    else
        OnFocus();
}

void InputField::DeactivateInputField() {
    if (!focused) return;
    if (UiSystem* ui = UiSystem::Current(); ui && ui->Focused() == this)
        ui->SetFocus(nullptr);
    else
        OnBlur();
}

void InputField::OnFocus() {
    if (!interactableFlag) {
        // Hands back a focus the field cannot use. As focused is still false, OnBlur would return
        // at once and onEndEdit would not fire.
        if (UiSystem* ui = UiSystem::Current(); ui && ui->Focused() == this) ui->SetFocus(nullptr);
        return;
    }
    focused = true;
    allSelected = false;
    caret = DecodeUtf8(text).size();
    caretClock = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
    Refresh();
}

void InputField::OnBlur() {
    if (!focused) return;
    // Cleared before onEndEdit runs, so a listener that calls DeactivateInputField returns early
    // instead of ending the edit twice.
    focused = false;
    allSelected = false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
    Refresh();
    onEndEdit.Invoke(text);
}

void InputField::OnDisable() {
    DeactivateInputField();
}

void InputField::SelectAll() {
    allSelected = !text.empty();
    caret = DecodeUtf8(text).size();
    Refresh();
}

void InputField::Insert(const std::u32string& typed) {
    std::u32string current = DecodeUtf8(text);
    std::u32string clean;
    for (char32_t c : typed)
        if (c >= 0x20 || (multiLine && c == '\n')) clean.push_back(c);
    if (clean.empty()) return;
    // Must come before the limit is applied, so that the replaced text frees its room. It also
    // comes after the empty check, so input with nothing printable leaves the selection alone.
    if (allSelected) {  // typing over the selection replaces it
        current.clear();
        caret = 0;
        allSelected = false;
    }
    if (characterLimit > 0) {
        // With a limit of 5 and "abc" present, room is 2: typing "xyz" at the end inserts "xy" and
        // moves the caret from 3 to 5.
        const size_t room = current.size() < static_cast<size_t>(characterLimit)
                                ? static_cast<size_t>(characterLimit) - current.size()
                                : 0;
        if (clean.size() > room) clean.resize(room);
    }
    if (clean.empty()) return;
    current.insert(std::min(caret, current.size()), clean);
    caret = std::min(caret, current.size()) + clean.size();
    text = EncodeUtf8(current);
    Refresh();
    onValueChanged.Invoke(text);
}

void InputField::OnKeyboard(const Input& input) {
    if (!focused || !interactableFlag) return;
    auto pressed = [&](Key k) { return input.KeyPressed(k); };
    if (pressed(Key::SelectAll)) SelectAll();  // first: Ctrl+A then a letter in one frame types over it
    if (!input.TypedText().empty()) Insert(DecodeUtf8(input.TypedText()));
    // Decoded only now because Insert may just have changed the text and the caret.
    std::u32string current = DecodeUtf8(text);
    bool changed = false, moved = false;
    // Setting changed here keeps the two branches below from deleting again for the same key
    // press.
    if (allSelected && (pressed(Key::Backspace) || pressed(Key::Delete))) {
        current.clear();
        caret = 0;
        allSelected = false;
        changed = true;
    }
    if (pressed(Key::Backspace) && !changed && caret > 0 && caret <= current.size()) {
        current.erase(caret - 1, 1);
        --caret;
        changed = true;
    }
    if (pressed(Key::Delete) && !changed && caret < current.size()) {
        current.erase(caret, 1);
        changed = true;
    }
    // Leaving a selection uses up the key: Left or Home goes to the start, Right or End stays at
    // the end where SelectAll put the caret. The moved flag then prevents a further step.
    if (allSelected && (pressed(Key::Left) || pressed(Key::Home))) caret = 0, allSelected = false, moved = true;
    if (allSelected && (pressed(Key::Right) || pressed(Key::End))) allSelected = false, moved = true;
    if (!moved) {
        if (pressed(Key::Left) && caret > 0) --caret, moved = true;
        if (pressed(Key::Right) && caret < current.size()) ++caret, moved = true;
        if (pressed(Key::Home)) caret = 0, moved = true;
        if (pressed(Key::End)) caret = current.size(), moved = true;
    }
    if (changed) {
        text = EncodeUtf8(current);
        Refresh();
        onValueChanged.Invoke(text);
    } else if (moved) {
        caretClock = 0;
        Refresh();
    }
    // Handled last, so onSubmit receives the edits of this frame. It also fires before onEndEdit,
    // which follows from the deactivation.
    if (pressed(Key::Return)) {
        if (multiLine) {
            Insert(U"\n");
        } else {
            onSubmit.Invoke(text);
            DeactivateInputField();
        }
    }
}

void InputField::Refresh() {
    EnsureSetUp();
    if (textComponent && maskCharacter.empty()) textComponent->SetText(text);
    if (textComponent && !maskCharacter.empty()) {
        std::string shown;
        // One mask per code point, not per byte: a three-letter text with mask "*" shows "***",
        // accented letters included.
        for (size_t n = DecodeUtf8(text).size(); n > 0; --n) shown += maskCharacter;
        textComponent->SetText(shown);
    }
    if (placeholder) placeholder->SetActive(text.empty());
}

void InputField::Update() {
    EnsureSetUp();
    if (!caretNode) return;
    caretClock += Time::UnscaledDeltaTime();
    const bool selecting = focused && allSelected && !text.empty() && textComponent;
    if (selectionNode && selectionNode->ActiveSelf() != selecting) selectionNode->SetActive(selecting);
    if (selecting) PlaceSelection();
    // Each second the caret shows for 0.55 s and hides for 0.45 s: a clock of 1.3 shows it, 1.7
    // hides it. Setting the clock to 0 therefore makes it visible at once.
    const bool visible = focused && !selecting && std::fmod(caretClock, 1.0) < 0.55;
    if (caretNode->ActiveSelf() != visible) caretNode->SetActive(visible);
    if (!visible || !textComponent) return;
    // Place the caret after the character before it, on that character's line.
    const TextLabel& label = *textComponent;
    // An empty text has no character to measure, so the height comes from the font size: 30 gives
    // 35.1.
    RectF r = text.empty() ? RectF{0, 0, 0, label.style.fontSize * 1.17f} : label.CaretRect(caret);
    float x = r.x;
    const Vec2 size = SizeOf(textComponent->GetNode());
    if (label.style.alignment == TextAlignment::Center) {
        const float width = textComponent->PreferredSize(0);
        // The caret's x is relative to the text, so centring adds half the free space: a 100-wide
        // text in a 300-wide label shifts by 100, and a text wider than the label by 0.
        x += (size.x - std::min(size.x, width)) / 2;
    }
    caretNode->Rect().anchoredPosition = {x, -r.y};
    // The width grows with the font but stays at least 2: size 42 gives 3, size 14 gives 2.
    caretNode->Rect().sizeDelta = {std::max(2.0f, label.style.fontSize / 14), r.height};
}

void InputField::PlaceSelection() {
    if (!selectionNode || !textComponent) return;
    RectTransform& r = selectionNode->Rect();
    const Vec2 size = SizeOf(textComponent->GetNode());
    if (multiLine) {  // the whole box
        r.anchoredPosition = {0, 0};
        r.sizeDelta = size;
        return;
    }
    const TextLabel& label = *textComponent;
    const RectF end = label.CaretRect(DecodeUtf8(text).size());
    float x = 0;
    // The caret position after the last character serves as the text's width, capped so the
    // highlight does not run past the label: an end at 260 in a 200-wide label gives 200.
    const float width = std::min(size.x, end.x);
    if (label.style.alignment == TextAlignment::Center) x += (size.x - std::min(size.x, textComponent->PreferredSize(0))) / 2;
    r.anchoredPosition = {x, -end.y};
    r.sizeDelta = {width, end.height};
}

}  // namespace engine
