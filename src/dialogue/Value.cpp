// Boxed values: typed reads and the readable form.
#include "dialogue/Value.h"

#include <fmt/format.h>

namespace dialogue {

// A string value returns a reference into itself, so it lives only as long as this value; other
// types share one static empty string.
const std::string& Value::AsString() const {
    static const std::string empty;
    return IsString() ? std::get<std::string>(*this) : empty;
}

std::string Value::ToString() const {
    switch (index()) {
        // Case numbers follow the order of the variant's alternatives.
        case 1:
            return AsBool() ? "true" : "false";
        case 2:
            return std::to_string(AsInt());
        case 3:
            return fmt::format("{}", AsFloat());
        case 4:
            return AsString();
        case 5:
            return fmt::format("#{}", AsRef().id);
        default:
            return "<empty>";
    }
}

}  // namespace dialogue
