// InputValidation: the submit control of the player-name entry. It shows itself (with a little
// pop) once a name it takes is typed into `input` (IsAcceptableName), hides again when the field is
// emptied or holds a tag character, and on a completed hold stores the trimmed name with its first letter in upper case.
//
// Storing goes through `story`, which the scene binds to the story's variables ("player.name",
// "player.old_name"), the player handler's `playerName` and the Zodirid page holding the control.
#pragma once

#include "engine/Behaviour.h"

#include <functional>
#include <string>
#include <string_view>

namespace engine {
class InputField;
class Selectable;
}  // namespace engine

namespace game {

class HoldingButton;

// The first code point in upper case (simple Unicode case mapping for Latin, Greek and Cyrillic
// letters, whatever the device's locale), the rest unchanged.
std::string UpperFirstLetter(std::string_view utf8);
// Without white space at either end (spaces, tabs, line breaks, no-break and ideographic spaces).
std::string TrimWhiteSpace(std::string_view utf8);
// A name the page takes: something other than white space, and no tag characters ('<', '>') or
// control characters (a name is shown in bubbles, notifications and logs).
bool IsAcceptableName(std::string_view utf8);

class InputValidation : public engine::Behaviour {
public:
    struct StoryHooks {
        std::function<std::string(const std::string& variable)> getText;
        std::function<void(const std::string& variable, const std::string& value)> setText;
        std::function<void(const std::string& name)> setPlayerName;
        std::function<void()> closePage;  // the containing Zodirid page's PlayOutro
    };

    engine::InputField* input = nullptr;
    StoryHooks story;

    void SubmitText();
    // Handles a change of the field's text (bound to the field when created).
    void OnInputChanged(const std::string& text);

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::Selectable* Control() const;
    HoldingButton* Hold() const;
    void Listen();

    engine::InputField* listened = nullptr;
    int listener = 0;
    bool hiding = false;
};

}  // namespace game
