// The decisions of the conversation screen that do not need a scene: grouping of consecutive
// messages, when the end of a thread counts as seen, when the go-to-bottom button shows, which
// part of a badge shows, the off-screen culling pass and the day each message was written on. The
// screen's behaviours apply them.
#pragma once

#include "engine/DateTime.h"
#include "game/story/DialogueEntryLogged.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game {

// Normalised vertical position at or below which the thread counts as scrolled to the bottom.
inline constexpr float kThreadBottomThreshold = 0.02f;

// Types of chat-log entries as the screen sees them (the values of the game's message types).
enum class ThreadEntryType : int32_t { Conversant = 0, Player = 1, Thought = 2, Zodirid = 3 };

// The previous element of the thread, as far as grouping needs it.
struct PreviousThreadElement {
    bool hasEntry = false;       // a chat-log entry was shown before
    bool hasBubbleView = false;  // and its element has a message bubble (with a portrait)
    ThreadEntryType type = ThreadEntryType::Conversant;
    const void* speaker = nullptr;  // conversant of a Conversant entry; null when unknown
};

struct GroupingDecision {
    bool sameSpeaker = false;
    bool hidePreviousPortrait = false;  // the previous bubble loses its portrait
};

// Consecutive messages group when the previous element exists with a bubble and has the same
// type; Conversant entries also need the same, known speaker. Grouped Conversant and Player
// bubbles keep one portrait, on the last bubble of the run.
GroupingDecision DecideGrouping(const PreviousThreadElement& previous, ThreadEntryType type, const void* speaker);

// The end of the thread is seen when the thread is not covered and either it is scrolled to the
// bottom or everything fits in the view.
bool IsThreadEndSeen(bool threadHidden, bool hasScrollView, float normalizedPosition, float contentHeight,
                     float viewHeight);

// The go-to-bottom button shows while the content overflows the view and the reader is above the
// bottom threshold.
bool ShouldShowGoToBottom(float normalizedPosition, float contentHeight, float viewHeight);

enum class BadgeMode { Hidden, Messages, Responses };
// Unseen messages take precedence over waiting responses; nothing of either hides the badge.
BadgeMode DecideBadge(int32_t messages, int32_t responses);

// One element of the thread for the culling pass: its world top and bottom (screen pixels, y up
// from the bottom edge) and its layout height.
struct CullingElement {
    bool participates = false;  // carries an off-screen flag that is set
    float topY = 0.0f;
    float bottomY = 0.0f;
    float height = 0.0f;
};

enum class CullingAction { Skip, Activate, DeactivateBelow, DeactivateAbove };

struct CullingResult {
    std::vector<CullingAction> actions;  // one per element, in order
    float aboveHeight = 0.0f;            // minimum height of the spacer above the messages
    float belowHeight = 0.0f;            // minimum height of the spacer below the messages
};

// Elements wholly more than `margin` under the bottom edge or above the top edge are culled and
// their heights summed into the spacers, so the content keeps its height.
CullingResult PlanCulling(const std::vector<CullingElement>& elements, float screenHeight, float margin);

// The day an entry was seen being logged (by the screen, on the story clock), kept by its index.
struct LoggedDay {
    std::string techName;  // the entry it belongs to: a log changed since does not match
    engine::DateTime day;
};

// The calendar day (midnight) of each entry of a thread; none for entries without a time (thoughts,
// narration). An entry whose day was seen when it was logged (`known`, by index, may be shorter
// than the log) keeps that day; the others are worked out backwards from the next dated entry, or
// from the story clock `now` for the last ones: an entry whose time "HH:mm" is later than the next
// one's was written the day before. (A save keeps only the times, so after a reload a gap of more
// than a day between two messages of one thread counts as one day.)
std::vector<std::optional<engine::DateTime>> EntryDays(const ChatLogList& log, const std::vector<LoggedDay>& known,
                                                       const engine::DateTime& now);

}  // namespace game
