// InputField: a one-line (or multi-line) text field. A press focuses it (the app runner then
// opens the keyboard); typed text goes in at the caret; Backspace/Delete, Left/Right, Home/End
// move and erase by code point; Return submits (a multi-line field takes it as a new line).
// Ctrl+A selects the whole text: typing replaces it, Backspace/Delete erase it, a caret move ends it.
// `characterLimit` (code points, 0 = none) caps the text, typed or set. The text is shown
// literally (tags are not interpreted) in `textComponent`; `placeholder` shows while it is empty.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/ui/UiSystem.h"

#include <string>

namespace engine {

class TextLabel;

class InputField : public Behaviour, public PointerHandler {
public:
    TextLabel* textComponent = nullptr;
    Node* placeholder = nullptr;
    int characterLimit = 0;
    bool multiLine = false;
    Color caretColor{0.2f, 0.45f, 1.0f, 1};
    // Shown in place of each character typed (a password's "•"); empty: the text as typed. The text
    // itself stays in Text() only.
    std::string maskCharacter;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onSubmit;
    Event<const std::string&> onEndEdit;

    const std::string& Text() const { return text; }
    // Sets the text (capped by the limit) with the caret after it; fires onValueChanged when it changed.
    void SetText(const std::string& value);
    bool interactable() const { return interactableFlag; }
    void SetInteractable(bool on);
    bool IsFocused() const { return focused; }
    void ActivateInputField();
    void DeactivateInputField();
    size_t CaretPosition() const { return caret; }
    // Selects the whole text (nothing when it is empty) until it is typed over, erased or the caret moves.
    void SelectAll();
    bool AllSelected() const { return allSelected; }

    unsigned Handled() const override { return Down | Focus; }
    void OnFocus() override;
    void OnBlur() override;
    void OnKeyboard(const Input& input) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    void Refresh();
    void EnsureSetUp();
    void Insert(const std::u32string& typed);
    void PlaceSelection();

    std::string text;
    size_t caret = 0;  // code points
    bool interactableFlag = true;
    bool focused = false;
    bool allSelected = false;
    double caretClock = 0;
    Node* caretNode = nullptr;
    Node* selectionNode = nullptr;  // the highlight over a selected text
};

}  // namespace engine
