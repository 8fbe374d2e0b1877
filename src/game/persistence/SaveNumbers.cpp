// SaveNumbers; see SaveNumbers.h.
#include "game/persistence/SaveNumbers.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace game {

namespace {

template <class T>
void Clamp(std::vector<std::string>& fixes, const std::string& name, T& value, T low, T high) {
    // std::clamp needs low <= high, so callers must pass an ordered range.
    const T fixed = std::clamp(value, low, high);
    if (fixed == value) return;
    // The message is built before the assignment below, while value still holds the number from
    // the save.
    fixes.push_back(fmt::format("{0} {1} is out of range ({2} to {3}): {4}", name, value, low, high, fixed));
    value = fixed;
}

}  // namespace

std::vector<std::string> ClampSaveNumbers(EntireSaveStructureNSS& save, const SaveNumberRanges& ranges) {
    std::vector<std::string> fixes;
    // Zero is a real last chapter; only a negative count falls back to kMaxChapters.
    const int32_t lastChapter = ranges.chapters >= 0 ? ranges.chapters : SaveNumberRanges::kMaxChapters;
    constexpr int32_t kMaxCount = std::numeric_limits<int32_t>::max();
    Clamp(fixes, "CurrentChapterNumber", save.CurrentChapterNumber, 0, lastChapter);
    // The lower bound is the current chapter just clamped above, so it can't exceed lastChapter.
    // With a last chapter of 5, a current one of 9 becomes 5, and a highest of 3 is then raised to
    // 5.
    Clamp(fixes, "HighestChapterReachedNumber", save.HighestChapterReachedNumber, save.CurrentChapterNumber, lastChapter);
    Clamp(fixes, "TimesJournalUsed", save.TimesJournalUsed, 0, kMaxCount);
    Clamp(fixes, "TotalAdsComplete", save.TotalAdsComplete, 0, kMaxCount);
    // NaN compares false with everything, so the test for < 0 alone would let it through.
    if (!std::isfinite(save.TotalGameTime) || save.TotalGameTime < 0) {
        fixes.push_back(fmt::format("TotalGameTime {0} is no play time: 0", save.TotalGameTime));
        save.TotalGameTime = 0;
    }
    std::vector<std::string> threads;
    for (const auto& [name, thread] : save.CurrentConversationsInfo.Conversations) threads.push_back(name);
    for (const std::string& name : threads) {
        // Never null here: the names were copied from this same map, and nothing is removed in
        // between.
        ConversationStructure* thread = save.CurrentConversationsInfo.Conversations.Find(name);
        Clamp(fixes, name + ".NotificationNewMessagesNotSeen", thread->NotificationNewMessagesNotSeen, 0, kMaxCount);
    }
    return fixes;
}

}  // namespace game
