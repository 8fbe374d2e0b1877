// The services' screens, built in code as a scene editor would:
//  - the consent sheet (first launch, and again from the settings): what is collected, accept,
//    refuse, and the details; above every other screen;
//  - the settings screen (`settingsScreen`): a scrolling list of rows (sound, language, privacy,
//    share, achievements, outside pages), each row one call of SettingsList::AddRow and friends, so
//    more rows join easily.
//
//     app::BuildServicesScreens(scene, options);   // after the other screens, before activation
//
// The settings open from the left menu (hub.settingsScreen); the back key (through the navigation
// manager) or the back arrow closes them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Node;
class TextLabel;
}  // namespace engine

namespace app {

struct GameScene;
struct SceneOptions;

// The settings list: rows stacked in a scroll view.
class SettingsList {
public:
    explicit SettingsList(engine::Node* content) : content(content) {}
    // A section title (a localisation key).
    engine::Node* AddSection(const std::string& titleKey);
    // A row: a title (localisation key) on the left, a value label on the right (null when not wanted);
    // a tap anywhere on the row calls `onTap` (empty: not a button).
    engine::Node* AddRow(const std::string& titleKey, engine::TextLabel** value, std::function<void()> onTap);
    // A row of choice buttons (one per entry, title keys), `onChoose(i)` on a tap; the returned
    // function marks the chosen one.
    std::function<void(size_t)> AddChoices(const std::string& titleKey, const std::vector<std::string>& choiceKeys,
                                           std::function<void(size_t)> onChoose);
    // A line of small text (a note under a row).
    engine::TextLabel* AddNote();
    engine::Node* Content() const { return content; }

private:
    engine::Node* content;
};

void BuildServicesScreens(GameScene& scene, const SceneOptions& options);

}  // namespace app
