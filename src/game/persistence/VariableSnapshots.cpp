// Story-variable snapshots: taking one from the store and putting one back with kind conversion.
#include "game/persistence/VariableSnapshots.h"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "dialogue/Variables.h"
#include "engine/Log.h"

namespace game {

namespace {

// Copies story variables out of a store into a snapshot and later writes them back, fitting each
// value to the type the store now declares. Taking a snapshot only reads the store. Restoring
// resets it first, then walks the entries and picks one of three converters by the declared type.
// The integer and boolean converters return an empty optional when a value has no fitting form,
// while the text converter yields a string in every case, so only the first two can leave a known
// variable at its reset value.
std::optional<int32_t> ToInt32(const SnapshotValue& value) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    if (const auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
    if (const auto* i = std::get_if<int32_t>(&value)) return *i;
    if (const auto* l = std::get_if<int64_t>(&value)) {
        if (*l < lo || *l > hi) return std::nullopt;
        return static_cast<int32_t>(*l);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        // Infinities, NaN and fractions are refused, so 3.0 gives 3 but 3.5 gives nothing. The
        // range test must precede the cast, because converting an out-of-range double to int32_t
        // is undefined.
        if (!std::isfinite(*d) || std::trunc(*d) != *d || *d < lo || *d > hi) return std::nullopt;
        return static_cast<int32_t>(*d);
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        int32_t parsed = 0;
        const auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), parsed);
        // The whole text has to be the number: "42" gives 42, "42x" leaves end short of the last
        // character, and an empty or too large text sets ec.
        if (ec != std::errc() || end != s->data() + s->size()) return std::nullopt;
        return parsed;
    }
    return std::nullopt;
}

// Numbers count as true when non-zero, but texts count only as the words true and false in any
// letter case, so the text "1" gives nothing.
std::optional<bool> ToBool(const SnapshotValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) return *b;
    if (const auto* i = std::get_if<int32_t>(&value)) return *i != 0;
    if (const auto* l = std::get_if<int64_t>(&value)) return *l != 0;
    if (const auto* d = std::get_if<double>(&value)) return *d != 0.0;
    if (const auto* s = std::get_if<std::string>(&value)) {
        std::string lower;
        // std::tolower is undefined for negative values, so a char above 127 must pass through
        // unsigned char first.
        for (char c : *s) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "true") return true;
        if (lower == "false") return false;
    }
    return std::nullopt;
}

// Booleans become "True" or "False", which ToBool reads back because it lowers the case first.
std::string ToText(const SnapshotValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
    if (const auto* i = std::get_if<int32_t>(&value)) return std::to_string(*i);
    if (const auto* l = std::get_if<int64_t>(&value)) return std::to_string(*l);
    if (const auto* d = std::get_if<double>(&value)) return fmt::format("{}", *d);
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    return "";
}

}  // namespace

VariableSnapshot TakeVariableSnapshot(const dialogue::VariableStore& store) {
    VariableSnapshot snapshot;
    const auto variables = store.Variables();
    snapshot.reserve(variables.size());
    for (const auto& [name, value] : variables) {
        if (value.IsBool())
            snapshot.Set(name, value.AsBool());
        else if (value.IsInt())
            snapshot.Set(name, value.AsInt());
        else
            snapshot.Set(name, value.AsString());
    }
    return snapshot;
}

void RestoreVariableSnapshot(dialogue::VariableStore& store, const VariableSnapshot& snapshot,
                             const ErrorReporter& report) {
    // The reset comes first so that variables absent from the snapshot end at their initial values
    // rather than keeping those from before the restore.
    store.ResetToDefaults();
    for (const auto& [name, value] : snapshot) {
        const dialogue::VariableInfo* info = store.Find(name);
        // The null test guards the use of info below; a name must also be in VariableNames to be
        // set.
        if (!info || !store.VariableNames().count(name)) {
            if (report) report("articy variable name not found to set 01", name);
            continue;
        }
        std::optional<dialogue::Value> converted;
        switch (info->type) {
            case dialogue::VariableType::Int:
                if (auto i = ToInt32(value)) converted = dialogue::Value(*i);
                break;
            case dialogue::VariableType::Bool:
                if (auto b = ToBool(value)) converted = dialogue::Value(*b);
                break;
            case dialogue::VariableType::String:
                converted = dialogue::Value(ToText(value));
                break;
        }
        if (!converted) {
            engine::Log::Warning("Saved value of story variable {0} does not fit its kind ({1}); initial value kept",
                                 name, dialogue::VariableTypeName(info->type));
            continue;
        }
        store.SetByFullName(name, *converted);
    }
}

}  // namespace game
