// Boxed values of the dialogue runtime: story variables (bool, 32-bit int, string) and the
// properties of template and feature records (which add float and object references).
//
//     dialogue::Value v = true;            // a boxed bool
//     if (v.IsBool() && v.AsBool()) ...
//     store.SetByFullName("player.rating", dialogue::Value(true));
//
// Value is a std::variant, so std::visit and std::get work on it too.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace dialogue {

using ObjectId = std::uint64_t;

// A reference to a story object by its `Id`; 0 means "not set".
struct ObjectRef {
    ObjectId id = 0;
    bool IsSet() const { return id != 0; }
    bool operator==(const ObjectRef&) const = default;
};

struct Value : std::variant<std::monostate, bool, std::int32_t, float, std::string, ObjectRef> {
    using variant::variant;
    Value(const char* s) : variant(std::string(s)) {}

    bool IsEmpty() const { return index() == 0; }
    bool IsBool() const { return index() == 1; }
    bool IsInt() const { return index() == 2; }
    bool IsFloat() const { return index() == 3; }
    bool IsString() const { return index() == 4; }
    bool IsRef() const { return index() == 5; }

    // Typed reads; a value of another type reads as that type's zero value.
    bool AsBool() const { return IsBool() ? std::get<bool>(*this) : false; }
    std::int32_t AsInt() const { return IsInt() ? std::get<std::int32_t>(*this) : 0; }
    float AsFloat() const { return IsFloat() ? std::get<float>(*this) : 0.0f; }
    const std::string& AsString() const;
    ObjectRef AsRef() const { return IsRef() ? std::get<ObjectRef>(*this) : ObjectRef{}; }

    // Readable form for logs and tools: true/false, 12, 1.5, the text itself, #<id>, <empty>.
    std::string ToString() const;
};

}  // namespace dialogue
