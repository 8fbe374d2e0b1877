// UiTexts; see UiTexts.h.
#include "game/ui/UiTexts.h"

#include "dialogue/Localization.h"
#include "game/story/NpcInfo.h"
#include "game/ui/LocalizedText.h"

#include <cmath>

namespace game {

namespace {

// Replaces "{0}", "{1}" and so on with the parameter of the same index. A token with no matching
// parameter stays in the text as it is.
std::string Fill(std::string text, const std::vector<std::string>& parameters) {
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string token = "{" + std::to_string(i) + "}";
        // Stepping past the inserted text keeps a parameter that contains its own token from being
        // replaced again without end.
        for (size_t at = 0; (at = text.find(token, at)) != std::string::npos; at += parameters[i].size())
            text.replace(at, token.size(), parameters[i]);
    }
    return text;
}

// Whole days from `earlier` to `later` (both taken at midnight).
int DaysBetween(const engine::DateTime& earlier, const engine::DateTime& later) {
    // Comparing the midnights counts calendar days, not elapsed hours: 23:50 to 00:10 the next day
    // gives 1. The result is negative when `later` is the earlier day.
    return static_cast<int>(std::lround(later.Date().SecondsSince(earlier.Date()) / 86400.0));
}

}  // namespace

std::string UiText(const UiTextKey& text, const std::vector<std::string>& parameters) {
    const dialogue::Localization* loc = dialogue::Localization::Default();
    const std::string raw = loc && loc->HasKey(text.key) ? loc->Localize(text.key) : std::string(text.english);
    return Fill(raw, parameters);
}

void UseUiText(LocalizedText* label, const UiTextKey& text, std::vector<std::string> parameters) {
    if (!label) return;
    // The fallback is the English template with its placeholders still in it; the parameters
    // travel separately with the key.
    label->fallbackText = text.english;
    label->SetLocaKey(text.key, std::move(parameters));
}

std::string ConversantName(const NpcInfo& conversant) {
    const dialogue::Localization* loc = dialogue::Localization::Default();
    // With no name key the result is empty. With a key but no localisation loaded, the key itself
    // is shown, since names have no English text here to fall back on.
    if (conversant.firstNameLocaKey.empty()) return std::string();
    return loc ? loc->Localize(conversant.firstNameLocaKey) : conversant.firstNameLocaKey;
}

std::string DayName(const engine::DateTime& day, const engine::DateTime& today) {
    const int ago = DaysBetween(day, today);
    if (ago == 0) return UiText(ui::kToday);
    if (ago == 1) return UiText(ui::kYesterday);
    // Six days ago is the limit, because seven days ago would carry the same weekday name as
    // today. A negative count fails all three tests and ends up as a date.
    if (ago > 1 && ago < 7) return UiText(ui::kWeekdays[day.DayOfWeek()]);
    return UiText(ui::kDate, {std::to_string(day.Day()), UiText(ui::kMonths[day.Month() - 1]),
                              std::to_string(day.Year())});
}

std::string NumericDate(const engine::DateTime& date, bool withTime) {
    // The parameters are always day, month, year; the template decides their order, so 5 January
    // 2027 becomes "01/05/2027" in English.
    std::string text = UiText(ui::kDateShort, {date.Format("dd"), date.Format("MM"), date.Format("yyyy")});
    if (withTime) text += " " + date.Format("HH:mm");
    return text;
}

std::string RowTime(const engine::DateTime& day, const std::string& time, const engine::DateTime& today) {
    const int ago = DaysBetween(day, today);
    if (ago == 0) return time;
    if (ago == 1) return UiText(ui::kYesterday);
    if (ago > 1 && ago < 7) return UiText(ui::kWeekdays[day.DayOfWeek()]);
    auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    // The same template as NumericDate, but with a two-digit year: 2027 % 100 gives "27", and 2005
    // gives "05" thanks to the padding.
    return UiText(ui::kDateShort, {two(day.Day()), two(day.Month()), two(day.Year() % 100)});
}

}  // namespace game
