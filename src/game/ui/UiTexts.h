// UiTexts: the interface's own words (labels, the typing line, previews, day names), looked up as
// localisation keys of the story so that a translation file can change them. Every key has its
// English text here: a story without the key shows that text, never the key.
//
//     label->SetLocaKey(ui::kReply.key);  label->fallbackText = ui::kReply.english;   // or:
//     UseUiText(label, ui::kReply);
//     std::string line = UiText(ui::kIsTyping, {"Nora"});   // "Nora is typing…"
#pragma once

#include "engine/DateTime.h"

#include <string>
#include <vector>

namespace game {

class LocalizedText;
class NpcInfo;

struct UiTextKey {
    const char* key;
    const char* english;
};

namespace ui {
inline constexpr UiTextKey kMessagesTitle{"UiMessagesTitle", "<b>Messages</b>"};
inline constexpr UiTextKey kTyping{"UiTyping", "typing\u2026"};
inline constexpr UiTextKey kIsTyping{"UiIsTyping", "{0} is typing\u2026"};
inline constexpr UiTextKey kOnline{"UiOnline", "online"};
inline constexpr UiTextKey kGroupChat{"UiGroupChat", "Group chat"};
inline constexpr UiTextKey kPreviewYou{"UiPreviewYou", "You: {0}"};
inline constexpr UiTextKey kPreviewSender{"UiPreviewSender", "{0}: {1}"};
inline constexpr UiTextKey kReply{"UiReply", "<b>Reply</b>"};
inline constexpr UiTextKey kHoldToSend{"UiHoldToSend", "Hold a reply to send it"};
// The same with "send with a tap" on.
inline constexpr UiTextKey kTapToSend{"UiTapToSend", "Tap a reply twice to send it"};
inline constexpr UiTextKey kSkipWait{"UiSkipWait", "Skip wait"};
inline constexpr UiTextKey kMessagePlaceholder{"UiMessagePlaceholder", "Message\u2026"};
inline constexpr UiTextKey kToday{"UiToday", "Today"};
inline constexpr UiTextKey kYesterday{"UiYesterday", "Yesterday"};
// {0} day of the month, {1} the month's name, {2} the year.
inline constexpr UiTextKey kDate{"UiDate", "{1} {0}, {2}"};
// {0} day, {1} month, {2} year as two digits (list rows).
inline constexpr UiTextKey kDateShort{"UiDateShort", "{1}/{0}/{2}"};
// 0 = Sunday ... 6 = Saturday, as DateTime::DayOfWeek.
inline constexpr UiTextKey kWeekdays[7] = {
    {"UiSunday", "Sunday"},     {"UiMonday", "Monday"}, {"UiTuesday", "Tuesday"},  {"UiWednesday", "Wednesday"},
    {"UiThursday", "Thursday"}, {"UiFriday", "Friday"}, {"UiSaturday", "Saturday"}};
inline constexpr UiTextKey kMonths[12] = {
    {"UiJanuary", "January"}, {"UiFebruary", "February"}, {"UiMarch", "March"},         {"UiApril", "April"},
    {"UiMay", "May"},         {"UiJune", "June"},         {"UiJuly", "July"},           {"UiAugust", "August"},
    {"UiSeptember", "September"}, {"UiOctober", "October"}, {"UiNovember", "November"}, {"UiDecember", "December"}};
}  // namespace ui

// The key's text in the story's current language (its English text when the story lacks the key),
// with "{0}", "{1}", ... replaced by the parameters.
std::string UiText(const UiTextKey& text, const std::vector<std::string>& parameters = {});
// Binds a localised label to the key, with the English text as its fallback, and refreshes it.
void UseUiText(LocalizedText* label, const UiTextKey& text, std::vector<std::string> parameters = {});

// A conversant's display name in the current language (its name key's text).
std::string ConversantName(const NpcInfo& conversant);

// How a thread names a day, seen from the story's `today`: "Today", "Yesterday", the weekday within
// the last week, else the date. A day after `today` (a clock set back) is named by its date.
std::string DayName(const engine::DateTime& day, const engine::DateTime& today);
// What a conversation-list row shows for its last message: the time "HH:mm" today, else the day's
// name ("Yesterday", the weekday within the last week, else the short date).
std::string RowTime(const engine::DateTime& day, const std::string& time, const engine::DateTime& today);
// A calendar date in the player's language's order ("01/05/2027" in English, "05/01/2027" in
// French), with the time "HH:mm" after it when `withTime`.
std::string NumericDate(const engine::DateTime& date, bool withTime);

}  // namespace game
