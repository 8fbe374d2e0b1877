// LeftMenu: the side menu. It shows the gold-kiss balance and one entry per screen of the game:
// journal, gallery, settings, cloud save and shop.
//
// An entry opens, in this order of preference: the operation bound to it, else the hub's panel for
// it (journalScreen, galleryScreen, settingsScreen, cloudSaveScreen, shopScreen) when the scene has
// one, else nothing but a short "coming soon" note; an entry with nothing to open is drawn dimmed
// with a "Soon" tag. So a screen's builder only has to set its hub panel (and register the panel
// with the navigation manager when it shows, as every menu does) for the entry to work:
//
//     hub.journalScreen = journalPanel;                                   // the entry opens it
//     leftMenu->BindEntry(game::LeftMenu::Entry::Journal, [] { ... });    // or any operation
//
// The menu stays open under the screen it opened, so the back key closes the screen first and the
// menu next. Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Tween.h"

#include <array>
#include <functional>
#include <string>

namespace engine {
class Node;
class TextLabel;
class OpacityGroup;
}  // namespace engine

namespace game {

class PanelTweener;

class LeftMenu : public engine::Behaviour {
public:
    enum class Entry { Journal = 0, Gallery, Settings, CloudSave, Shop };
    static constexpr int kEntryCount = 5;
    // "journal", "gallery", "settings", "cloudSave", "shop".
    static const char* EntryName(Entry entry);
    // The entry's title as the menu shows it ("Journal", "Cloud save", ...), in the current language.
    static std::string EntryTitle(Entry entry);

    // The views of one entry (scene data).
    struct EntryView {
        engine::Node* row = nullptr;
        engine::OpacityGroup* group = nullptr;  // dimmed while the entry has nothing to open
        engine::Node* comingTag = nullptr;      // the "Soon" tag
    };
    std::array<EntryView, kEntryCount> entries{};
    // The note shown for a moment when an entry without a screen is clicked.
    engine::Node* comingNote = nullptr;
    engine::TextLabel* comingNoteText = nullptr;
    static constexpr float kComingNoteSeconds = 2.0f;
    // The room an entry row's words leave at its right end, without and with the "Soon" tag.
    static constexpr float kTextsRightRoom = 44, kTextsRightRoomWithTag = 172;

    // Makes the entry call `open` (replacing the hub panel); an empty function unbinds it.
    void BindEntry(Entry entry, std::function<void()> open);
    // Whether clicking the entry opens something.
    bool IsEntryAvailable(Entry entry) const;
    // The entry's click: opens its screen or shows the coming note.
    void OpenEntry(Entry entry);
    // Draws each entry as available or coming (also done whenever the menu shows).
    void RefreshEntries();

    // The hub's panel for an entry (null when the scene has none).
    static PanelTweener* HubScreenFor(Entry entry);

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    std::array<std::function<void()>, kEntryCount> bound{};
    engine::Tween noteTimer;
};

}  // namespace game
