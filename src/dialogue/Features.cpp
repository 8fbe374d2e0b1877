// Feature and template records: schemas, defaults, getProp/setProp.
#include "dialogue/Features.h"

#include "dialogue/Database.h"

#include <deque>
#include <mutex>
#include <new>

namespace dialogue {
namespace {

using PT = PropertyType;
// Entries stand in FeatureKind order, because SchemaOf indexes the table by kind. A property's
// place in its entry is also its slot number in the record and the index given to the property
// macros in Features.h, so reordering properties means changing both. An entry with one property
// leaves the second PropertyInfo unnamed.
const FeatureSchema kSchemas[] = {
    {FeatureKind::AI, "AI", "Feature_AIFeature", {{{"Writing_AI", PT::String}}}, 1},
    {FeatureKind::Chapter_Reached,
     "Chapter_Reached",
     "Feature_Chapter_ReachedFeature",
     {{{"Number_Chapter_Reached", PT::Float}}},
     1},
    {FeatureKind::Choices,
     "Choices",
     "Feature_ChoicesFeature",
     {{{"Choice_Locked", PT::Bool}, {"Choice_Price", PT::String}}},
     2},
    {FeatureKind::Conversant,
     "Conversant",
     "Feature_ConversantFeature",
     {{{"Different_Conversant", PT::Reference}}},
     1},
    {FeatureKind::Date, "Date", "Feature_DateFeature", {{{"Date_From_Last_Message", PT::String}}}, 1},
    {FeatureKind::Media_Content, "Media_Content", "Feature_Media_ContentFeature", {{{"Picture_Name", PT::String}}}, 1},
    {FeatureKind::No_Delay, "No_Delay", "Feature_No_DelayFeature", {{{"No_Delay", PT::Bool}}}, 1},
    {FeatureKind::Seen, "Seen", "Feature_SeenFeature", {{{"Must_Be_Seen", PT::Bool}}}, 1},
    {FeatureKind::Sent, "Sent", "Feature_SentFeature", {{{"Never_Sent", PT::Bool}}}, 1},
    {FeatureKind::Skip, "Skip", "Feature_SkipFeature", {{{"Jump_To_If_Already_Seen", PT::Reference}}}, 1},
    {FeatureKind::Tuto, "Tuto", "Feature_TutoFeature", {{{"Tuto_Step", PT::String}}}, 1},
};
// Checks the number of entries only; two entries in the wrong order would still compile and give
// each kind the other's schema.
static_assert(std::size(kSchemas) == static_cast<std::size_t>(FeatureKind::Count));

// Setters call this before any As... read, so a value is stored only in the union member that the
// slot's schema type reads back.
bool Matches(PropertyType t, const Value& v) {
    switch (t) {
        case PT::Bool:
            return v.IsBool();
        case PT::Float:
            return v.IsFloat();
        case PT::String:
            return v.IsString();
        case PT::Reference:
            return v.IsRef();
    }
    return false;
}

// The index found serves both the schema's properties and the record's slots: "Choice_Price" of
// Choices gives 1, and its string is in slots[1]. Stopping at propertyCount keeps an empty name
// from matching the unnamed spare entry.
int SlotOf(const FeatureSchema& s, std::string_view property) {
    for (int i = 0; i < s.propertyCount; ++i) {
        if (s.properties[i].name == property) return i;
    }
    return -1;
}

}  // namespace

const FeatureSchema& SchemaOf(FeatureKind kind) {
    return kSchemas[static_cast<std::size_t>(kind)];
}

const FeatureSchema* FindFeatureSchema(std::string_view name) {
    // "Feature_AI" becomes "AI". A class name such as "Feature_AIFeature" becomes "AIFeature" and
    // finds nothing.
    if (name.starts_with("Feature_")) name.remove_prefix(8);
    for (const FeatureSchema& s : kSchemas) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

Feature* Feature::ConstructAt(void* where, FeatureKind kind) {
    switch (kind) {
// One case for each feature class. The assertion holds subclasses to Feature's size, since callers
// set aside sizeof(Feature) bytes whatever the kind; a subclass with a data member of its own
// would not fit. A new kind needs a line here as well as a schema.
#define DIALOGUE_FEATURE_CASE(Feat)                                              \
    case FeatureKind::Feat:                                                      \
        static_assert(sizeof(Feature_##Feat##Feature) == sizeof(Feature), #Feat); \
        return new (where) Feature_##Feat##Feature;
        DIALOGUE_FEATURE_CASE(AI)
        DIALOGUE_FEATURE_CASE(Chapter_Reached)
        DIALOGUE_FEATURE_CASE(Choices)
        DIALOGUE_FEATURE_CASE(Conversant)
        DIALOGUE_FEATURE_CASE(Date)
        DIALOGUE_FEATURE_CASE(Media_Content)
        DIALOGUE_FEATURE_CASE(No_Delay)
        DIALOGUE_FEATURE_CASE(Seen)
        DIALOGUE_FEATURE_CASE(Sent)
        DIALOGUE_FEATURE_CASE(Skip)
        DIALOGUE_FEATURE_CASE(Tuto)
#undef DIALOGUE_FEATURE_CASE
        case FeatureKind::Count:
            break;
    }
    return nullptr;
}

const Feature& Feature::Defaults(FeatureKind kind) {
    // Every feature class has Feature's layout, so one array of records serves every kind.
    alignas(Feature) static unsigned char storage[static_cast<std::size_t>(FeatureKind::Count)][sizeof(Feature)];
    // The static's initialiser runs once, even when several threads ask first. The records are
    // never bound to an object, so their owner stays null and their references resolve to null.
    static const bool made = [] {
        for (std::size_t i = 0; i < static_cast<std::size_t>(FeatureKind::Count); ++i)
            ConstructAt(storage[i], static_cast<FeatureKind>(i));
        return true;
    }();
    (void)made;
    // The storage is declared as bytes; launder yields a pointer to the Feature built in them.
    return *std::launder(reinterpret_cast<const Feature*>(storage[static_cast<std::size_t>(kind)]));
}

// Reads the slot by its schema type. A string is copied out with its tokens unreplaced, and a
// reference comes back as its id, whether or not an object has that id.
Value Feature::getProp(std::string_view property) const {
    const int slot = SlotOf(Schema(), property);
    if (slot < 0) return Value();
    const FeatureSlot& v = slots[slot];
    switch (Schema().properties[slot].type) {
        case PT::Bool:
            return Value(v.b);
        case PT::Float:
            return Value(v.f);
        case PT::String:
            return Value(std::string(v.View()));
        case PT::Reference:
            return Value(ObjectRef{v.id});
    }
    return Value();
}

bool Feature::setProp(std::string_view property, const Value& value) {
    const int slot = SlotOf(Schema(), property);
    if (slot < 0 || !Matches(Schema().properties[slot].type, value)) return false;
    FeatureSlot& v = slots[slot];
    switch (Schema().properties[slot].type) {
        case PT::Bool:
            v.b = value.AsBool();
            break;
        case PT::Float:
            v.f = value.AsFloat();
            break;
        case PT::String:
            // The slot holds just a pointer, so the text must first be copied somewhere that
            // outlives the caller's value.
            StoreString(slot, value.AsString());
            break;
        case PT::Reference:
            v.id = value.AsRef().id;
            break;
    }
    return true;
}

ObjectId Feature::OwnerId() const {
    return owner ? owner->Id : 0;
}

const ArticyDatabase* Feature::Database() const {
    return owner ? owner->Database() : nullptr;
}

// An empty string is stored as null, which View() reads as empty. The owner decides where other
// text is kept, so a string set before Bind goes to the process-wide store instead of the
// database's.
void Feature::StoreString(int slot, std::string_view text) {
    const ArticyDatabase* database = Database();
    if (text.empty()) slots[slot].str = nullptr;
    else slots[slot].str = database ? database->KeepCountedString(text) : KeepLooseCountedString(text);
}

std::string Feature::ResolvedString(int slot) const {
    const std::string_view raw = slots[slot].View();
    const ArticyDatabase* database = Database();
    return database ? database->ResolveText(raw) : std::string(raw);
}

ArticyObject* Feature::ResolveRef(int slot) const {
    const ObjectId id = slots[slot].id;
    const ArticyDatabase* database = Database();
    // Id 0 means not set. The lookup covers objects of unloaded packages too, so a reference may
    // lead out of the loaded ones.
    return database && id ? database->FindObjectById(id) : nullptr;
}

const char* KeepLooseCountedString(std::string_view text) {
    // The layout FeatureSlot::View reads: "Hi" takes 6 bytes, a four-byte count of 2 and then the
    // two letters.
    std::string counted(sizeof(std::uint32_t) + text.size(), '\0');
    const auto n = static_cast<std::uint32_t>(text.size());
    std::memcpy(counted.data(), &n, sizeof n);
    std::memcpy(counted.data() + sizeof n, text.data(), text.size());
    // The count makes this text at least four bytes long, so KeepLooseString never takes its empty
    // path and the pointer is not null.
    return KeepLooseString(counted).data();
}

std::string_view KeepLooseString(std::string_view text) {
    // Strings set on features of objects outside any database (hand-made objects): kept for the
    // life of the process, which such objects do not outlive in practice.
    static std::mutex lock;
    // A deque leaves its elements in place when it grows at the end. Short strings may hold their
    // characters inside the object, so a container that moved them would break views already
    // handed out.
    static std::deque<std::string> kept;
    if (text.empty()) return {};
    std::lock_guard<std::mutex> hold(lock);
    return kept.emplace_back(text);
}

// Entries past count mean nothing; one left at zero would read as FeatureKind::AI.
bool TemplateInfo::Has(FeatureKind kind) const {
    for (int i = 0; i < count; ++i) {
        if (features[i] == kind) return true;
    }
    return false;
}

ObjectId TemplateRecord::OwnerId() const {
    return owner ? owner->Id : 0;
}

const Feature* TemplateRecord::FindFeature(FeatureKind kind) const {
    return owner && info ? owner->FindFeature(kind) : nullptr;
}

// Splits at the first dot: "Feature_AI.Writing_AI" finds the schema of AI, then asks that feature
// for "Writing_AI". A path without a dot, an unknown feature or one the template lacks gives an
// empty Value.
Value TemplateRecord::getProp(std::string_view path) const {
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos) return Value();
    const FeatureSchema* s = FindFeatureSchema(path.substr(0, dot));
    const Feature* f = s ? FindFeature(s->kind) : nullptr;
    return f ? f->getProp(path.substr(dot + 1)) : Value();
}

bool TemplateRecord::setProp(std::string_view path, const Value& value) {
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos || !owner || !info) return false;
    const FeatureSchema* s = FindFeatureSchema(path.substr(0, dot));
    // A feature can be known to the schemas and still not belong to this template; it is refused
    // here, so the object gains no record its template does not list.
    if (!s || !info->Has(s->kind)) return false;
    // Refuse before keeping a record: a failed set leaves the object as it was.
    const std::string_view prop = path.substr(dot + 1);
    const int slot = SlotOf(*s, prop);
    if (slot < 0 || !Matches(s->properties[slot].type, value)) return false;
    Feature* f = owner->EditFeature(s->kind);
    return f && f->setProp(prop, value);
}

}  // namespace dialogue
