// LeftMenu; see LeftMenu.h.
#include "game/ui/LeftMenu.h"

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/TextLabel.h"
#include "game/services/AnalyticsManager.h"
#include "game/shell/GameManager.h"
#include "game/ui/MenuTexts.h"
#include "game/ui/PanelTweener.h"

namespace game {

// These names go to analytics and the log, so they stay the same in every language, unlike
// EntryTitle.
const char* LeftMenu::EntryName(Entry entry) {
    switch (entry) {
        case Entry::Journal: return "journal";
        case Entry::Gallery: return "gallery";
        case Entry::Settings: return "settings";
        case Entry::CloudSave: return "cloudSave";
        case Entry::Shop: return "shop";
    }
    return "";
}

std::string LeftMenu::EntryTitle(Entry entry) {
    const int i = static_cast<int>(entry);
    // An entry's number is the index into `kEntryTitles`, so that table must keep the order of
    // Entry. A value out of range gives an empty title.
    return i >= 0 && i < kEntryCount ? UiText(ui::kEntryTitles[i]) : std::string();
}

PanelTweener* LeftMenu::HubScreenFor(Entry entry) {
    // Looked up at each call, so a panel set on the hub later is found without binding anything;
    // the dimming follows at the next RefreshEntries.
    GameManager* hub = GameManager::instance;
    if (!hub) return nullptr;
    switch (entry) {
        case Entry::Journal: return hub->journalScreen;
        case Entry::Gallery: return hub->galleryScreen;
        case Entry::Settings: return hub->settingsScreen;
        case Entry::CloudSave: return hub->cloudSaveScreen;
        case Entry::Shop: return hub->shopScreen;
    }
    return nullptr;
}

void LeftMenu::BindEntry(Entry entry, std::function<void()> open) {
    bound[static_cast<size_t>(entry)] = std::move(open);
    RefreshEntries();
}

bool LeftMenu::IsEntryAvailable(Entry entry) const {
    return bound[static_cast<size_t>(entry)] || HubScreenFor(entry);
}

void LeftMenu::OpenEntry(Entry entry) {
    const size_t i = static_cast<size_t>(entry);
    // Logged before the entry is resolved, so clicks on entries that open nothing are counted too.
    if (GameManager* hub = GameManager::instance; hub && hub->analyticsManager)
        hub->analyticsManager->LogEventMenuActionFromInspector(EntryName(entry));
    if (bound[i]) {
        bound[i]();
        return;
    }
    if (PanelTweener* screen = HubScreenFor(entry)) {
        screen->SetActive();
        return;
    }
    engine::Log::Info("[Menu] {0} is not in this build yet", EntryName(entry));
    if (comingNoteText) comingNoteText->SetText(UiText(ui::kComingSoon, {EntryTitle(entry)}));
    if (comingNote) {
        comingNote->SetActive(true);
        // Restarts the 2 s. With a second click 1.5 s after the first, the old timer would hide
        // the note only 0.5 s later.
        noteTimer.Kill();
        // The call runs later, when the note's node may be gone, so it holds a handle and checks
        // it.
        engine::Handle<engine::Node> note(comingNote);
        noteTimer = engine::Tween::DelayedCall(kComingNoteSeconds, [note] {
            if (engine::Node* n = note.Get()) n->SetActive(false);
        });
    }
}

void LeftMenu::RefreshEntries() {
    for (int i = 0; i < kEntryCount; ++i) {
        const bool available = IsEntryAvailable(static_cast<Entry>(i));
        EntryView& view = entries[static_cast<size_t>(i)];
        if (view.group) view.group->alpha = available ? 1.0f : 0.55f;
        if (view.comingTag) view.comingTag->SetActive(!available);
        // The row's words keep clear of the tag while it shows, and use the whole width otherwise.
        if (auto* texts = view.row ? view.row->GetComponent<engine::VerticalLayoutGroup>() : nullptr)
            texts->padding.right = available ? kTextsRightRoom : kTextsRightRoomWithTag;
    }
}

void LeftMenu::OnEnable() {
    // The hub's panels may have changed while the menu was hidden, and a note left showing when it
    // closed must not come back with it.
    RefreshEntries();
    if (comingNote) comingNote->SetActive(false);
}

void LeftMenu::OnDestroy() {
    noteTimer.Kill();
}

}  // namespace game
