// Template and feature records of the game's story templates.
//
// A template is a subclass of DialogueFragment (or Entity) that carries a template record
// (`Template_NPCTemplate` ...) with one feature record per feature, in declaration order:
//
//     Template_NPC        Media_Content, Skip, Date, Seen, Sent, AI
//     Template_PC         Media_Content, Skip, Date, Conversant, Choices, Sent
//     Template_Thought    No_Delay, Media_Content, Skip, Seen, Conversant
//     Template_Player_Action  Skip
//     Template_Zodirid    Chapter_Reached, Skip, Tuto
//     Template_Interlude  Chapter_Reached
//     DefaultMainCharacterTemplate, DefaultSupportingCharacterTemplate (entities): none
//
// Ask any object for a feature without knowing its template (null when its template has none):
//     if (auto* skip = fragment->GetFeature<Feature_SkipFeature>()) ... skip->Jump_To_If_Already_Seen()
// A template class also names each of its features: npc->GetFeatureFeature_Skip().
//
// Property getters are plain typed getters; a string property's plain getter returns the resolved
// form (text tokens replaced), `Unresolved_<Prop>()` the stored form. A reference property returns
// the object it names (null when not set or unknown); `<Prop>Ref()` the raw reference.
// getProp/setProp reach every property by name; a template routes "Feature_AI.Writing_AI".
#pragma once

#include "dialogue/Value.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace dialogue {

class ArticyDatabase;
class ArticyObject;

enum class FeatureKind : std::uint8_t {
    AI,
    Chapter_Reached,
    Choices,
    Conversant,
    Date,
    Media_Content,
    No_Delay,
    Seen,
    Sent,
    Skip,
    Tuto,
    Count
};

enum class PropertyType : std::uint8_t { Bool, Float, String, Reference };

struct PropertyInfo {
    std::string_view name;
    PropertyType type;
};

struct FeatureSchema {
    FeatureKind kind;
    std::string_view name;       // "AI"
    std::string_view className;  // "Feature_AIFeature"
    std::array<PropertyInfo, 2> properties;
    int propertyCount;
    std::span<const PropertyInfo> Properties() const {
        return {properties.data(), static_cast<std::size_t>(propertyCount)};
    }
};

// The schema of a feature by kind, or by its name ("AI") or property-path name ("Feature_AI").
const FeatureSchema& SchemaOf(FeatureKind kind);
const FeatureSchema* FindFeatureSchema(std::string_view name);

// Keeps a copy of `text` for the life of the process (strings set on objects outside a database).
std::string_view KeepLooseString(std::string_view text);

// A feature's stored value. The schema gives each slot its type, so the slot needs no tag;
// a string is a pointer to its u32 byte count followed by its bytes (null for the empty string),
// kept by the database.
struct FeatureSlot {
    union {
        bool b;
        float f;
        ObjectId id;
        const char* str;
    };
    FeatureSlot() : id(0) {}
    std::string_view View() const {
        if (!str) return {};
        std::uint32_t n;
        std::memcpy(&n, str, sizeof n);
        return {str + sizeof n, n};
    }
};
static_assert(sizeof(FeatureSlot) == 8);

// Keeps a counted copy of `text` (a FeatureSlot string) for the life of the process.
const char* KeepLooseCountedString(std::string_view text);

// A feature record. An object keeps only the features its story sets; reading one it does not
// keep gives the feature's shared record of defaults.
class Feature {
public:
    Feature(const Feature&) = delete;
    Feature& operator=(const Feature&) = delete;

    FeatureKind Kind() const { return kind; }
    const FeatureSchema& Schema() const { return SchemaOf(kind); }
    // The object that keeps the feature (null for the shared defaults) and its id.
    const ArticyObject* Owner() const { return owner; }
    ObjectId OwnerId() const;

    // The stored value of a property (strings unresolved); an empty Value for an unknown name.
    Value getProp(std::string_view property) const;
    // Sets a property; false (nothing changed) for an unknown name or a value of another type.
    bool setProp(std::string_view property, const Value& value);

    // Set when the record is made: its object, whose database resolves text tokens and references
    // and keeps strings set later.
    void Bind(const ArticyObject* object) { owner = object; }
    const ArticyDatabase* Database() const;

    // Places a feature of `kind` (its own class) at `where` (sizeof(Feature) bytes, aligned).
    static Feature* ConstructAt(void* where, FeatureKind kind);
    // Copies the owner and the values of `other` (a feature of the same kind).
    void CopyFrom(const Feature& other) {
        owner = other.owner;
        slots = other.slots;
    }
    // The shared record of defaults of a kind (never written).
    static const Feature& Defaults(FeatureKind kind);

protected:
    friend class DatabaseLoader;
    explicit Feature(FeatureKind k) : kind(k) {}
    ~Feature() = default;
    std::string ResolvedString(int slot) const;
    std::string_view StoredString(int slot) const { return slots[slot].View(); }
    void StoreString(int slot, std::string_view text);
    ArticyObject* ResolveRef(int slot) const;

    const ArticyObject* owner = nullptr;
    std::array<FeatureSlot, 2> slots{};
    FeatureKind kind;
};

#define DIALOGUE_STRING_PROP(i, Name)            \
    std::string Name() const {                   \
        return ResolvedString(i);                \
    }                                            \
    std::string_view Unresolved_##Name() const { \
        return StoredString(i);                  \
    }                                            \
    void Set##Name(std::string_view v) {         \
        StoreString(i, v);                       \
    }
#define DIALOGUE_BOOL_PROP(i, Name) \
    bool Name() const {             \
        return slots[i].b;          \
    }                               \
    void Set##Name(bool v) {        \
        slots[i].b = v;             \
    }
#define DIALOGUE_FLOAT_PROP(i, Name) \
    float Name() const {             \
        return slots[i].f;           \
    }                                \
    void Set##Name(float v) {        \
        slots[i].f = v;              \
    }
#define DIALOGUE_REF_PROP(i, Name) \
    ArticyObject* Name() const {   \
        return ResolveRef(i);      \
    }                              \
    ObjectRef Name##Ref() const {  \
        return {slots[i].id};      \
    }                              \
    void Set##Name(ObjectRef v) {  \
        slots[i].id = v.id;        \
    }
#define DIALOGUE_FEATURE_CLASS(Feat)                        \
public:                                                     \
    static constexpr FeatureKind kKind = FeatureKind::Feat; \
    Feature_##Feat##Feature() : Feature(kKind) {}           \
                                                            \
public:

class Feature_AIFeature final : public Feature {
    DIALOGUE_FEATURE_CLASS(AI)
    DIALOGUE_STRING_PROP(0, Writing_AI)
};
class Feature_Chapter_ReachedFeature final : public Feature {
    DIALOGUE_FEATURE_CLASS(Chapter_Reached)
    DIALOGUE_FLOAT_PROP(0, Number_Chapter_Reached)
};
class Feature_ChoicesFeature final : public Feature {
    DIALOGUE_FEATURE_CLASS(Choices)
    DIALOGUE_BOOL_PROP(0, Choice_Locked)
    DIALOGUE_STRING_PROP(1, Choice_Price)
};
class Feature_ConversantFeature final : public Feature {
    DIALOGUE_FEATURE_CLASS(Conversant)
    DIALOGUE_REF_PROP(0, Different_Conversant)
};
class Feature_DateFeature final : public Feature {
    DIALOGUE_FEATURE_CLASS(Date)
    DIALOGUE_STRING_PROP(0, Date_From_Last_Message)
};
class Feature_Media_ContentFeature final : public Feature {
    DIALOGUE_FEATURE_CLASS(Media_Content)
    DIALOGUE_STRING_PROP(0, Picture_Name)
};
class Feature_No_DelayFeature final : public Feature {
    DIALOGUE_FEATURE_CLASS(No_Delay)
    DIALOGUE_BOOL_PROP(0, No_Delay)
};
class Feature_SeenFeature final : public Feature {
    DIALOGUE_FEATURE_CLASS(Seen)
    DIALOGUE_BOOL_PROP(0, Must_Be_Seen)
};
class Feature_SentFeature final : public Feature {
    DIALOGUE_FEATURE_CLASS(Sent)
    DIALOGUE_BOOL_PROP(0, Never_Sent)
};
class Feature_SkipFeature final : public Feature {
    DIALOGUE_FEATURE_CLASS(Skip)
    DIALOGUE_REF_PROP(0, Jump_To_If_Already_Seen)
};
class Feature_TutoFeature final : public Feature {
    DIALOGUE_FEATURE_CLASS(Tuto)
    DIALOGUE_STRING_PROP(0, Tuto_Step)
};

// What a template is: its class names and its features in declaration order.
struct TemplateInfo {
    std::string_view templateName;  // "Template_NPC"
    std::string_view className;     // "Template_NPCTemplate"
    std::array<FeatureKind, 6> features;
    int count;
    std::span<const FeatureKind> Features() const { return {features.data(), static_cast<std::size_t>(count)}; }
    bool Has(FeatureKind kind) const;
};

// A template record: a view of an object's features through its template. Reading a feature the
// object does not keep gives its defaults; setProp stores the feature on the object first.
class TemplateRecord {
public:
    TemplateRecord(ArticyObject* owner, const TemplateInfo* info) : owner(owner), info(info) {}

    explicit operator bool() const { return info != nullptr; }
    ObjectId OwnerId() const;
    std::string_view ClassName() const { return info ? info->className : std::string_view(); }
    std::span<const FeatureKind> Features() const { return info ? info->Features() : std::span<const FeatureKind>(); }
    // The feature (kept or defaults), or null when the template has no such feature.
    const Feature* FindFeature(FeatureKind kind) const;

    // "Feature_AI.Writing_AI" reaches a feature's property (the "Feature_" prefix may be left out).
    Value getProp(std::string_view path) const;
    bool setProp(std::string_view path, const Value& value);

protected:
    ArticyObject* owner;
    const TemplateInfo* info;
};

}  // namespace dialogue
