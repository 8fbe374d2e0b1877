// Utilities: the timing and text rules every message, bubble, notification and Zodirid page shares.
//
// Sections: the story clock's date rule, writing-time lists, counted length and typing/reading time,
// tag replacement (player name, prices), emoji-only enlargement, response order.
//
// All functions are pure unless stated; the forms without explicit sources read the hub
// (`GameManager::instance`: its `playerTag`, the player handler's name, the currency price table) and
// work without one (default tag "<Player>", empty name, every price 0).
#pragma once

#include "engine/DateTime.h"
#include "game/persistence/SaveRecords.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dialogue {
struct Branch;
}

namespace game {

// What the tag replacement puts into texts.
struct TagSources {
    std::string_view playerTag = "<Player>";
    std::string_view playerName;
    // The name is put in as markup that shows it as it stands (a label's rich text); false for a
    // plain-text sink (a notification, a log), which escapes for itself.
    bool richText = true;
    // Amount for a hard-currency key; null means every key is 0.
    std::function<int32_t(std::string_view)> priceForKey;
};

class Utilities {
public:
    // 1911-01-01 00:00:00 UTC: a date not later than this counts as not set.
    static const engine::DateTime NoNetworkDateTime;
    static constexpr std::string_view priceTagStart = "<price-tag>";
    static constexpr std::string_view priceTagEnd = "</price-tag>";

    // ---- story clock ----
    // The clock after a date feature such as "d1h8m30" (next day, 08:30). Letters s, m, h, d (either
    // case) each followed by a whole number set the second, minute, hour (dropping the fraction of a
    // second) or add days, applied in that order. Empty: `oldTime` unchanged. A number that does not
    // parse counts 0; a value out of range for its field is ignored with a warning.
    static engine::DateTime NewTimeForStory(const engine::DateTime& oldTime, std::string_view stringTime);

    // ---- timing ----
    // "2-3.5" -> {2, 3.5} seconds. Parts that are not invariant-culture floats (or not finite) are left out.
    static std::vector<float> GetWaitingAndWritingTimes(std::string_view text);
    // The length a message counts for typing and reading: in UTF-16 units, after tag replacement,
    // every inline emoji tag counting 4.
    static int32_t GetLengthCleanedMessage(std::string_view text);
    static int32_t GetLengthCleanedMessage(std::string_view text, const TagSources& sources);
    // (minTime + random × addTime) × counted length, random uniform in [0, 1] drawn from `Random01`.
    static float CalculateTimeWritingReading(std::string_view text, float minTime, float addTime);
    // The same with the random value given (tests, and callers that drew it themselves).
    static float CalculateTimeWritingReading(std::string_view text, float minTime, float addTime, float random,
                                             const TagSources& sources);

    // The game's uniform [0, 1] source for timing (engine random when set up; replaceable by tests).
    static float Random01();
    static void SetRandomSource(std::function<float()> source);

    // ---- texts ----
    // Player tag -> player name, then price tags.
    static std::string ReplaceTags(std::string_view text);
    static std::string ReplaceTags(std::string_view text, const TagSources& sources);
    // The same for a plain-text sink: the name goes in as it stands.
    static std::string ReplaceTagsInPlainText(std::string_view text);
    // "<price-tag>KEY</price-tag>" -> the key's amount as a plain decimal integer. An opening tag
    // without a closing one stays, with everything after it.
    static std::string ReplacePriceTags(std::string_view text);
    static std::string ReplacePriceTags(std::string_view text, const std::function<int32_t(std::string_view)>& price);
    // A text of nothing but one to three emoji tags (and spaces) wrapped in a size tag: 220 %, 180 %, 140 %.
    static std::string UpdateEmojisSizeIfAlone(std::string_view text);

    // ---- story-variable snapshots (game/persistence/VariableSnapshots.h, on the hub's story) ----
    // Every variable of the story's variable set (booleans, then integers, then texts); empty without a story.
    static VariableSnapshot SaveChangedArticyDefaultGlobalVariables();
    // Resets every variable, then sets the snapshot's; undeclared names are reported and skipped.
    static void SetArticyGlobalVariablesFromChangedSet(const VariableSnapshot& changedSet);

    // ---- responses ----
    // A new list sorted by the target fragments' vertical position (ascending), equal positions
    // keeping their input order.
    static std::vector<dialogue::Branch> OrderResponses(const std::vector<dialogue::Branch>& branches);

    // Length of a UTF-8 text in UTF-16 units (invalid bytes count one each).
    static int32_t Utf16Length(std::string_view text);

    // The hub's tag sources (defaults when there is no hub).
    static TagSources HubSources();
};

}  // namespace game
