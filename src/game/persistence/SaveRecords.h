// The save records: the player's whole progress as plain data, serialised whole into the save file.
//
// Sections: shared pieces (nullable text, ordered maps, snapshot values); the sign-in state record;
// ChapterSavedInfo; ConversationStructure; CurrentConversationsInfo; EntireSaveStructureNSS.
//
// Field names are the keys of the save file (PascalCase, declaration order = key order): do not rename
// or reorder them. Defaults are the values a file without that key loads with.
//
// Shared lists: FlowsAlreadySeen, ImagesUnlockedNames, PaidChoicesTechNames and every ChatLog are
// shared_ptr lists. Save makes the record hold the managers' own list objects and a load hands the
// record's lists to the managers, so whatever serialises the record later sees their current content.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/DateTime.h"
#include "game/story/DialogueEntryLogged.h"

namespace game {

// ---- shared pieces -------------------------------------------------------------------------------------

// Text that may be null (written as BSON null). Null and empty are different values.
using NullableText = std::optional<std::string>;

inline bool IsNullOrEmpty(const NullableText& text) {
    return !text || text->empty();
}

using TextList = std::vector<std::string>;
using SharedTextList = std::shared_ptr<TextList>;
inline SharedTextList NewTextList() {
    return std::make_shared<TextList>();
}

// A map from text keys that keeps insertion order (the order the file holds and writes them in).
// Setting an existing key replaces its value in place.
template <class V>
class OrderedMap {
public:
    using Entry = std::pair<std::string, V>;

    V& operator[](std::string_view key) {
        if (V* found = Find(key)) return *found;
        return Append(std::string(key), V{});
    }
    void Set(std::string key, V value) {
        // One lookup: the index entry is made, or found, in the same step.
        const auto [it, added] = index.try_emplace(key, entries.size());
        if (added)
            entries.emplace_back(std::move(key), std::move(value));
        else
            entries[it->second].second = std::move(value);
    }
    const V* Find(std::string_view key) const {
        const auto it = index.find(key);
        return it == index.end() ? nullptr : &entries[it->second].second;
    }
    V* Find(std::string_view key) {
        const auto it = index.find(key);
        return it == index.end() ? nullptr : &entries[it->second].second;
    }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }

    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    void clear() {
        entries.clear();
        index.clear();
    }
    void reserve(size_t n) {
        entries.reserve(n);
        index.reserve(n);
    }
    auto begin() const { return entries.cbegin(); }
    auto end() const { return entries.cend(); }
    auto begin() { return entries.begin(); }
    auto end() { return entries.end(); }

    friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.entries == b.entries; }

private:
    V& Append(std::string key, V value) {
        index.emplace(key, entries.size());
        entries.emplace_back(std::move(key), std::move(value));
        return entries.back().second;
    }

    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>> index;
};

// One story variable's value in a snapshot, by its run-time kind. A fresh snapshot holds bool, int32 and
// text; one read back from a file holds its integers as int64 (and keeps them so when written again).
// Null and double only come from files written elsewhere; restoring converts what it can.
using SnapshotValue = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string>;

// Full variable name ("player.rating") -> value, in the variable set's order.
using VariableSnapshot = OrderedMap<SnapshotValue>;

// ---- sign-in state -------------------------------------------------------------------------------------

// WebDav: the player's own WebDAV server (after the kinds saves already hold).
enum class AuthCredentialType : int32_t { None = 0, GooglePlayGames = 1, Facebook = 2, Apple = 3, WebDav = 4 };
enum class LoginStatus : int32_t { LoggedOut = 0, Pending = 1, LoggedIn = 2 };

// The sign-in manager's persisted state (saved as CloudAuthState).
struct AuthState {
    // Not part of the saved data.
    static constexpr const char* LABEL = "auth";

    AuthCredentialType AccessTypeRecorded = AuthCredentialType::None;
    NullableText Username;

    friend bool operator==(const AuthState&, const AuthState&) = default;
};

// ---- saved chapters ------------------------------------------------------------------------------------

// One reached chapter, kept on the chapters manager's stack so the journal can replay it.
struct ChapterSavedInfo {
    NullableText ChapterTechName;
    // In-story date when the chapter was reached.
    engine::DateTime ChapterStoryDate;
    VariableSnapshot ChapterArticyGlobalVariables;
    // Conversant object name -> button position / button visibility / profile picture index.
    OrderedMap<int32_t> ConversantButtonPositions;
    OrderedMap<bool> ConversantButtonVisibilities;
    OrderedMap<int32_t> ConversantProfilePictureIndex;

    friend bool operator==(const ChapterSavedInfo&, const ChapterSavedInfo&) = default;
};

// ---- conversations -------------------------------------------------------------------------------------

// One conversant's thread.
struct ConversationStructure {
    SharedChatLog ChatLog = NewChatLog();
    bool MustBeSeen = false;
    int32_t NotificationNewMessagesNotSeen = 0;
    // Sibling position of the conversant's button in the conversation list.
    int32_t ConversantButtonPosition = 0;
    bool ConversantButtonVisibility = true;
    int32_t CurrentProfilePictureIndex = 0;
};

struct CurrentConversationsInfo {
    VariableSnapshot CurrentArticyGlobalVariables;
    // The story clock.
    engine::DateTime CurrentStoryDate;
    // Object names of the conversant receiving messages and of the one shown on screen.
    NullableText LastConversant;
    NullableText LastConversationDisplayed;
    // Conversant object name -> thread, in the conversant array's order.
    OrderedMap<ConversationStructure> Conversations;
};

// ---- chapter history -----------------------------------------------------------------------------------

// One chapter's threads as they stood when the next chapter emptied them: shown read-only above
// the threads of the chapters after it.
struct ChapterHistoryEntry {
    NullableText ChapterTechName;
    // The story clock when the chapter ended (the day its last messages were written on).
    engine::DateTime EndStoryDate;
    // Conversant object name -> the thread's entries (threads without any are left out).
    OrderedMap<ChatLogList> Conversations;

    friend bool operator==(const ChapterHistoryEntry&, const ChapterHistoryEntry&) = default;
};
// Oldest chapter first. Never changed in place: a new chapter makes a new list, so saves share it.
using ChapterHistoryList = std::vector<ChapterHistoryEntry>;
using SharedChapterHistory = std::shared_ptr<const ChapterHistoryList>;

// ---- the whole save ------------------------------------------------------------------------------------

struct EntireSaveStructureNSS {
    // Tech name of the last chat-log entry: where a loaded game starts the flow again.
    NullableText LastPositionInFlow;
    NullableText CurrentChapter;
    // Story packages loaded at save time, in the database's order.
    TextList LoadedChapters;
    NullableText LocLanguage;
    bool HasAlreadyRated = false;
    bool IsCurrentChapterFree = false;
    bool HasTimesTwoBonusReward = false;
    NullableText AuthFirebaseId;
    engine::DateTime DateLastSaveUploadUTC;
    bool MuteSound = false;
    // Seconds.
    double TotalGameTime = 0;
    int32_t TotalAdsComplete = 0;
    int32_t CurrentChapterNumber = 0;
    int32_t HighestChapterReachedNumber = 0;
    int32_t TimesJournalUsed = 0;
    NullableText PlayerName;
    int32_t HardCurrency = 0;
    // When the current chapter began (base of the chapter wait).
    engine::DateTime DateChapterReachedForTimer;
    // When the current chapter's wait ends, fixed at its start; optional (absent: computed from the start).
    engine::DateTime DateChapterUnlockUTC = engine::DateTime::MinValue();
    SharedTextList FlowsAlreadySeen = NewTextList();
    SharedTextList ImagesUnlockedNames = NewTextList();
    SharedTextList PaidChoicesTechNames = NewTextList();
    // The saved-chapter stack, most recent chapter first; null until the first save.
    std::optional<std::vector<ChapterSavedInfo>> ChaptersArray;
    game::CurrentConversationsInfo CurrentConversationsInfo;
    // Reserved: written, always empty, never read.
    OrderedMap<std::string> MiscValues;
    // Null until the sign-in manager's state is saved.
    std::optional<AuthState> CloudAuthState;
    // The instructions the flow ran after LastPositionInFlow before this save was made (ids of the
    // instruction nodes and pins, in order, as decimal text): their effects are in the saved
    // variables, so resuming there does not run them again. Empty for a save made on a pause.
    TextList InstructionsDoneAfterPosition;
    // The flow had gone on from LastPositionInFlow to the next pause when this save was made: every
    // instruction between the two is in the saved variables, so resuming there runs none of them again.
    // Saves without it (older ones) resume with those instructions run.
    bool FlowWentOnFromPosition = false;
    // Written only when not empty (older readers ignore both): the keys of the story's endings
    // found, in the order found; and the threads of the chapters before the current one.
    SharedTextList EndingsFound = NewTextList();
    // Written only when set: an ending reached whose screen has not shown yet (it shows after a relaunch).
    NullableText EndingPending;
    SharedChapterHistory ChapterHistory;
    // Written only when not empty: the story gifts already paid (their names), never paid again.
    SharedTextList StoryGiftsGiven = NewTextList();
};

}  // namespace game
