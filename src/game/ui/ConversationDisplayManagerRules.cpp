// Conversation screen decisions; see ConversationDisplayManagerRules.h.
#include "game/ui/ConversationDisplayManagerRules.h"

namespace game {

// The speaker is compared by address alone, so two entries group only when they carry the same
// conversant object.
GroupingDecision DecideGrouping(const PreviousThreadElement& previous, ThreadEntryType type, const void* speaker) {
    GroupingDecision out;
    if (!previous.hasEntry || !previous.hasBubbleView || previous.type != type) return out;
    if (type == ThreadEntryType::Conversant)
        out.sameSpeaker = previous.speaker != nullptr && speaker != nullptr && previous.speaker == speaker;
    else
        out.sameSpeaker = true;
    out.hidePreviousPortrait =
        out.sameSpeaker && (type == ThreadEntryType::Conversant || type == ThreadEntryType::Player);
    return out;
}

// Position and size are tested apart because a short thread counts at whatever position it
// reports: 300 units of content in an 800-unit view is seen even at position 0.5.
bool IsThreadEndSeen(bool threadHidden, bool hasScrollView, float normalizedPosition, float contentHeight,
                     float viewHeight) {
    if (threadHidden || !hasScrollView) return false;
    if (normalizedPosition <= kThreadBottomThreshold) return true;
    return contentHeight <= viewHeight;
}

// For an uncovered thread with a scroll view this is the exact opposite of IsThreadEndSeen; keep
// both on the same threshold.
bool ShouldShowGoToBottom(float normalizedPosition, float contentHeight, float viewHeight) {
    return contentHeight > viewHeight && normalizedPosition > kThreadBottomThreshold;
}

BadgeMode DecideBadge(int32_t messages, int32_t responses) {
    if (messages > 0) return BadgeMode::Messages;
    if (responses > 0) return BadgeMode::Responses;
    return BadgeMode::Hidden;
}

// With a screen height of 1000 and a margin of 50, an element whose top is at -60 goes below, one
// whose bottom is at 1060 goes above, and one exactly on either limit stays active.
CullingResult PlanCulling(const std::vector<CullingElement>& elements, float screenHeight, float margin) {
    CullingResult out;
    out.actions.reserve(elements.size());
    for (const CullingElement& e : elements) {
        if (!e.participates) {
            // A skipped element still gets an action, so indexes match `elements`, but its height
            // goes into neither spacer.
            out.actions.push_back(CullingAction::Skip);
            continue;
        }
        if (e.topY < -margin) {
            out.belowHeight += e.height;
            out.actions.push_back(CullingAction::DeactivateBelow);
        } else if (e.bottomY > screenHeight + margin) {
            out.aboveHeight += e.height;
            out.actions.push_back(CullingAction::DeactivateAbove);
        } else {
            out.actions.push_back(CullingAction::Activate);
        }
    }
    return out;
}

// With nothing known and the clock at 09:00 on the 10th, entries 23:50 and 08:30 are walked from
// the end: 08:30 is not later than 09:00 and stays on the 10th, then 23:50 is later than 08:30 and
// falls on the 9th.
std::vector<std::optional<engine::DateTime>> EntryDays(const ChatLogList& log, const std::vector<LoggedDay>& known,
                                                       const engine::DateTime& now) {
    std::vector<std::optional<engine::DateTime>> days(log.size());
    engine::DateTime day = now.Date();
    std::string after = now.Format("HH:mm");  // the time of the next dated entry (or the clock's)
    for (size_t i = log.size(); i-- > 0;) {
        const DialogueEntryLogged& entry = log[i];
        if (entry.Time.empty()) continue;
        if (i < known.size() && known[i].techName == entry.EntryTechName) {
            day = known[i].day.Date();
        } else if (entry.Time > after) {
            day = day.AddDays(-1);  // "HH:mm" strings order as the times do
        }
        // Set for known days too, so older entries are dated back from that day.
        after = entry.Time;
        days[i] = day;
    }
    return days;
}

}  // namespace game
