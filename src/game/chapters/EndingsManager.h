// EndingsManager: the story's endings. The story calls `ReachEnding(key)` in the instruction at the
// end of each ending; the ending is then found for good (kept in the save under "EndingsFound",
// through journal replays), and once the ending's thread has shown its last message the ending
// screen opens: the ending's title and picture, how many endings are found out of all, the way back
// to the journal's chapter that decides them, and the credits. The journal lists the endings found.
//
//     endings->endings = {{"lights", "EndingLightsTitle", "lake_lights", 5}, ...};   // scene data
//
// Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "game/persistence/SaveRecords.h"

#include <functional>
#include <string>
#include <vector>

namespace game {

class NpcInfo;
class PanelTweener;

// One ending of the story (scene configuration "Endings").
struct EndingInfo {
    std::string key;
    // Localisation key of its title.
    std::string titleKey;
    // A photo or sprite name (photos/<name> when a photo of that name exists).
    std::string picture;
    // The chapter number the journal replays to try another ending (0: the beginning).
    int chapter = 0;
};

// An ending screen shown (QA transcript, tests).
struct EndingEvent {
    std::string key;
    std::string title;
    int found = 0;
    int total = 0;
};

class EndingsManager : public engine::Behaviour {
public:
    // ---- scene data ----
    std::vector<EndingInfo> endings;
    PanelTweener* endingScreen = nullptr;
    // Fills the ending screen's labels and picture before it shows (scene binding).
    std::function<void(const EndingInfo& ending, int found, int total)> fillEndingScreen;
    // Seconds of real time the last message stays on screen alone before the ending screen opens.
    float delayAfterLastMessage = 2.5f;

    // ---- state ----
    // Keys of the endings found, in the order found; shared with the save record.
    SharedTextList endingsFound = NewTextList();
    // Every ending screen shown.
    std::vector<std::function<void(const EndingEvent&)>> endingListeners;

    // The script method: `key` is found (a key the configuration lacks warns and is ignored), the
    // game saves, and the ending screen waits for the thread that is at its end.
    void ReachEnding(const std::string& key);
    // The ending of that key, or null.
    const EndingInfo* Find(const std::string& key) const;
    bool IsFound(const std::string& key) const;
    // Endings of the configuration found so far.
    int FoundCount() const;
    int Total() const { return static_cast<int>(endings.size()); }
    // The title in the current language.
    static std::string TitleOf(const EndingInfo& ending);
    // The journal's line: "Endings found: 1 of 2" and the titles of those found.
    std::string JournalText() const;

    // Opens the ending screen now (also from the journal's list).
    void ShowEnding(const EndingInfo& ending);
    // The screen's button: the screen closes and the journal opens on the ending's chapter, asking
    // whether to replay it.
    void BackToChapter();
    // The screen's close button.
    void CloseEndingScreen();
    // Drops an ending screen still waiting (replays, loads, new games).
    void CancelPendingEnding();
    bool IsEndingPending() const { return !pendingKey.empty(); }
    const std::string& PendingKey() const { return pendingKey; }
    // After a load whose threads are in place: an ending reached before the relaunch waits again for
    // the thread it ended in.
    void RestorePendingEnding(const std::string& key);
    // The thread whose last message the waiting ending screen waits to be seen (null: none).
    NpcInfo* PendingThread() const { return pendingThread; }

protected:
    void Update() override;

private:
    std::string pendingKey;
    NpcInfo* pendingThread = nullptr;
    float shownFor = 0.0f;
    // The ending the screen shows.
    std::string shownKey;
};

}  // namespace game
