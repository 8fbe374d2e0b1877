// The timing and text rules (see Utilities.h). Sections: helpers, story clock, timing, texts.
#include "game/story/Utilities.h"
#include "engine/ui/RichText.h"

#include "engine/Compat.h"
#include "engine/Log.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>

namespace game {

// Turns the story's written values into what the game uses: a time string moves the story clock,
// message text becomes reading and typing times, and tags become the player's name and prices.
// Lengths are measured after ReplaceTags, so CalculateTimeWritingReading times the text with its
// tags filled in, not the raw one. Where player data or chance is needed, a short overload fetches
// it from HubSources or Random01 and passes it to a full one that takes it as arguments.
// Unreadable numbers are skipped or count as 0 instead of stopping the caller.
const engine::DateTime Utilities::NoNetworkDateTime(1911, 1, 1, 0, 0, 0, engine::DateTimeKind::Utc);

namespace {

// ---- helpers ----

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// A whole number with white space around it and an optional leading sign; nothing on overflow.
std::optional<int32_t> ParseInt32(std::string_view s) {
    s = Trim(s);
    // from_chars accepts a minus but no plus, so one leading plus is removed by hand.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The number must use up the whole text: "5x" gives nothing rather than 5.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// An invariant-culture float: white space around it, a sign, a decimal point and an exponent.
std::optional<float> ParseFloat(std::string_view s) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    // from_chars also reads "inf" and "nan", which are no durations.
    if (!(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '.' || s.front() == '-'))
        return std::nullopt;
    float value = 0;
    auto [end, ec] = engine::FromChars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

constexpr std::string_view kSpriteOpen = "<sprite name=";

struct Span {
    // Byte offsets into the searched text; `end` is one past the last byte.
    size_t begin, end;
};

// Matches of "<sprite name=.+?>": at least one character after "name=", up to the first ">" after it.
std::vector<Span> FindSpriteTags(std::string_view text, bool withSpaces) {
    std::vector<Span> out;
    size_t from = 0;
    while (from < text.size()) {
        size_t tag = text.find(kSpriteOpen, from);
        if (tag == std::string_view::npos) break;
        // The search starts one character past "name=", so a ">" standing directly there counts as
        // the name's first character and cannot close the tag.
        size_t close = text.find('>', tag + kSpriteOpen.size() + 1);
        if (close == std::string_view::npos || tag + kSpriteOpen.size() >= text.size()) break;
        size_t begin = tag, end = close + 1;
        // Spaces between two tags go to the first match only, because `begin` never moves back
        // past `from`. Spans therefore do not overlap and their lengths can be added up.
        if (withSpaces) {
            while (begin > from && text[begin - 1] == ' ') --begin;
            while (end < text.size() && text[end] == ' ') ++end;
        }
        out.push_back({begin, end});
        from = end;
    }
    return out;
}

std::function<float()>& RandomSource() {
    // Created on first use, so setting or reading it does not depend on the order in which static
    // objects are initialised.
    static std::function<float()> source;
    return source;
}

}  // namespace

int32_t Utilities::Utf16Length(std::string_view text) {
    int32_t units = 0;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the sequence length. A stray or invalid byte, or a
        // sequence that is cut off or broken, is taken as one byte and one unit, so the loop moves
        // on for malformed text too. A two-byte "é" counts 1, a four-byte emoji 2.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        if (i + len > text.size()) len = 1;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) len = 1;
        units += len == 4 ? 2 : 1;  // code points above the basic plane take a surrogate pair
        i += len;
    }
    return units;
}

// ---- story clock ----

engine::DateTime Utilities::NewTimeForStory(const engine::DateTime& oldTime, std::string_view stringTime) {
    std::string_view value = Trim(stringTime);
    if (value.empty()) return oldTime;

    constexpr std::array<char, 4> letters = {'s', 'm', 'h', 'd'};
    std::array<long, 4> positions{};
    for (size_t i = 0; i < letters.size(); ++i) {
        size_t lower = value.find(letters[i]);
        size_t upper = value.find(static_cast<char>(letters[i] - 'a' + 'A'));
        long l = lower == std::string_view::npos ? -1 : static_cast<long>(lower);
        long u = upper == std::string_view::npos ? -1 : static_cast<long>(upper);
        // The first lower-case and first upper-case occurrence are compared and the later one
        // wins; -1 means the unit is absent.
        positions[i] = std::max(l, u);
    }

    engine::DateTime date = oldTime;
    // Each number follows its letter and runs to the next unit letter found, in whatever order
    // they are written. "d1h8m30" on the 3rd at 22:15:40 gives the 4th at 08:30:40: minute and
    // hour are set, the day is added, and the seconds stay because no "s" is given.
    for (size_t i = 0; i < letters.size(); ++i) {
        if (positions[i] < 0) continue;
        size_t start = static_cast<size_t>(positions[i]) + 1;
        size_t end = value.size();
        for (size_t j = 0; j < letters.size(); ++j)
            if (j != i && positions[j] > positions[i]) end = std::min(end, static_cast<size_t>(positions[j]));
        // A letter without a readable number counts as 0, so "h" alone sets the hour to 0.
        int32_t number = ParseInt32(value.substr(start, end - start)).value_or(0);
        int limit = letters[i] == 'h' ? 23 : 59;
        // Days are added, not set, so they have no range here. For the others only the unit out of
        // range is skipped; the rest of the string still applies.
        if (letters[i] != 'd' && (number < 0 || number > limit)) {
            engine::Log::Warning("Date value \"{0}\" sets '{1}' to {2}, out of range: ignored.", value, letters[i],
                                 number);
            continue;
        }
        switch (letters[i]) {
            case 's':
                date = date.WithTime(date.Hour(), date.Minute(), number, 0);
                break;
            case 'm':
                date = date.WithTime(date.Hour(), number, date.Second(), 0);
                break;
            case 'h':
                date = date.WithTime(number, date.Minute(), date.Second(), 0);
                break;
            default:
                date = date.AddDays(number);
                break;
        }
    }
    return date;
}

// ---- timing ----

std::vector<float> Utilities::GetWaitingAndWritingTimes(std::string_view text) {
    std::vector<float> times;
    std::string_view value = Trim(text);
    if (value.empty()) return times;
    size_t from = 0;
    while (true) {
        // Every dash separates, so no part carries a minus sign. "1.5-3" gives 1.5 and 3. An empty
        // or unreadable part adds no entry, and the ones after it move up: "-2" gives just 2.
        size_t dash = value.find('-', from);
        std::string_view part = value.substr(from, dash == std::string_view::npos ? value.size() - from : dash - from);
        if (auto f = ParseFloat(part)) times.push_back(*f);
        if (dash == std::string_view::npos) break;
        from = dash + 1;
    }
    return times;
}

int32_t Utilities::GetLengthCleanedMessage(std::string_view text) {
    return GetLengthCleanedMessage(text, HubSources());
}

int32_t Utilities::GetLengthCleanedMessage(std::string_view text, const TagSources& sources) {
    std::string t = ReplaceTags(Trim(text), sources);
    int32_t length = Utf16Length(t);
    // Each sprite tag counts as 4 units whatever its name's length. "Hi <sprite name=wave>" has 21
    // units, 18 of them the tag, so 14 are taken off and 7 remain.
    for (const Span& m : FindSpriteTags(t, false))
        length -= Utf16Length(std::string_view(t).substr(m.begin, m.end - m.begin)) - 4;
    return length;
}

float Utilities::CalculateTimeWritingReading(std::string_view text, float minTime, float addTime) {
    return CalculateTimeWritingReading(text, minTime, addTime, Random01(), HubSources());
}

float Utilities::CalculateTimeWritingReading(std::string_view text, float minTime, float addTime, float random,
                                             const TagSources& sources) {
    // One random value applies to the whole message, as a time per unit of length: minTime 0.05,
    // addTime 0.02, random 0.5 and length 100 give 0.06 * 100 = 6.
    return (minTime + random * addTime) * static_cast<float>(GetLengthCleanedMessage(text, sources));
}

float Utilities::Random01() {
    if (auto& source = RandomSource()) return source();
    // The fixed seed makes each run of the program draw the same sequence; being static, the
    // generator carries on from call to call.
    static std::mt19937 generator(20161117u);
    // The distribution leaves out its upper bound, so the bound is the next float above 1, which
    // lets 1 itself be drawn.
    return std::uniform_real_distribution<float>(0.0f, std::nextafter(1.0f, 2.0f))(generator);
}

void Utilities::SetRandomSource(std::function<float()> source) {
    // An empty function brings the built-in generator back.
    RandomSource() = std::move(source);
}

// ---- texts ----

std::string Utilities::ReplaceTags(std::string_view text) {
    return ReplaceTags(text, HubSources());
}

std::string Utilities::ReplaceTagsInPlainText(std::string_view text) {
    TagSources sources = HubSources();
    // Plain text is not parsed for markup, so an escaped name would show its escapes.
    sources.richText = false;
    return ReplaceTags(text, sources);
}

std::string Utilities::ReplaceTags(std::string_view text, const TagSources& sources) {
    std::string out;
    // Escaped so that markup characters in a name are shown as typed instead of styling the
    // message.
    const std::string name = sources.richText ? engine::EscapeRichText(sources.playerName) : std::string(sources.playerName);
    // An empty tag would match at every position without moving `from` on, and the loop below
    // would never end.
    if (sources.playerTag.empty()) {
        out.assign(text);
    } else {
        size_t from = 0;
        while (true) {
            size_t at = text.find(sources.playerTag, from);
            if (at == std::string_view::npos) break;
            out.append(text.substr(from, at - from));
            out.append(name);
            // The search goes on in the source text, not in `out`, so a name that contains the tag
            // is not replaced again.
            from = at + sources.playerTag.size();
        }
        out.append(text.substr(from));
    }
    return ReplacePriceTags(out, sources.priceForKey);
}

std::string Utilities::ReplacePriceTags(std::string_view text) {
    return ReplacePriceTags(text, HubSources().priceForKey);
}

std::string Utilities::ReplacePriceTags(std::string_view text, const std::function<int32_t(std::string_view)>& price) {
    std::string out(text);
    size_t from = 0;
    while (true) {
        size_t open = out.find(priceTagStart, from);
        if (open == std::string::npos) break;
        size_t keyStart = open + priceTagStart.size();
        size_t close = out.find(priceTagEnd, keyStart);
        // A start marker without an end marker stays in the text as written.
        if (close == std::string::npos) break;
        std::string key = out.substr(keyStart, close - keyStart);
        std::string amount = std::to_string(price ? price(key) : 0);
        out.replace(open, close + priceTagEnd.size() - open, amount);
        // Continues behind the inserted amount, whose length can differ from the tag's.
        from = open + amount.size();
    }
    return out;
}

std::string Utilities::UpdateEmojisSizeIfAlone(std::string_view text) {
    std::vector<Span> matches = FindSpriteTags(text, true);
    size_t covered = 0;
    for (const Span& m : matches) covered += m.end - m.begin;
    // Full coverage means the text holds nothing but sprite tags and spaces. In "<sprite name=a>
    // <sprite name=b>" the spans are 16 and 15 bytes, together all 31, so two emojis get 180%.
    // This check also keeps the index into `sizes` between 0 and 2.
    if (matches.empty() || matches.size() > 3 || covered != text.size()) return std::string(text);
    static constexpr std::array<std::string_view, 3> sizes = {"<size=220%>", "<size=180%>", "<size=140%>"};
    std::string out(sizes[matches.size() - 1]);
    out.append(text);
    out.append("</size>");
    return out;
}

}  // namespace game
