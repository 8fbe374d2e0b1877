// Story objects: kind names and the text getters of fragments and entities.
#include "dialogue/Objects.h"

#include "dialogue/Database.h"

#include <array>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace dialogue {
namespace {
// Turns the texts of story objects into what is shown and keeps the data that few objects set. A
// text getter goes through LocalizedView (overwritten value, else localised text) and then the
// database's token resolution. Overwritten values sit in one table for the process; extras and
// stage directions sit with the database, or in maps keyed by address for objects outside one, so
// Attach has to move them. Feature records fill one block per object, and template defaults stand
// in for the rest. Name and template tables are indexed by enum value, so their order must follow
// the enums.
constexpr std::array<std::string_view, static_cast<std::size_t>(ObjectKind::Count)> kKindNames = {
    "FlowFragment", "Dialogue", "DialogueFragment", "Hub",          "Jump",  "Condition", "Instruction", "Entity",
    "Comment",      "Document", "TextObject",       "UserFolder",   "Asset", "Location",  "Spot",        "Zone",
    "Path",         "Link",     "LocationText",     "LocationImage"};

// An overwritten value wins even over an empty key. Without a database the key itself is the text.
// The view points into stored text, so overwriting this text again ends it.
std::string_view LocalizedView(const ArticyDatabase* db, const LocalizableText& t) {
    if (const std::string* o = t.Overwritten()) return *o;
    const std::string_view key = t.LocaKey();
    if (key.empty()) return {};
    return db ? t.Localized(db->GetLocalization()) : key;
}

// Overwritten texts (rare: the game sets a few at run time), by slot; freed slots are used again.
struct OverwrittenTexts {
    // Held by pointer so that a string stays where it is when the vector grows: views of one
    // overwritten text survive the overwriting of others.
    std::vector<std::unique_ptr<std::string>> slots;
    std::vector<std::uint32_t> free;
};
OverwrittenTexts& Overwrites() {
    static OverwrittenTexts& table = *new OverwrittenTexts;  // never destroyed: objects may outlive statics
    return table;
}

std::string Localized(const ArticyDatabase* db, const LocalizableText& t) {
    return std::string(LocalizedView(db, t));
}

std::string_view ResolvedView(const ArticyDatabase* db, const LocalizableText& t, std::string& scratch) {
    const std::string_view s = LocalizedView(db, t);
    return db ? db->ResolveTextView(s, scratch) : s;
}

std::string Resolved(const ArticyDatabase* db, const LocalizableText& t) {
    std::string scratch;
    const std::string_view s = ResolvedView(db, t, scratch);
    // Equal data pointers mean the tokens were resolved into scratch, which can then be moved out
    // instead of copied. The move returns all of scratch, so this counts on the view covering the
    // whole of it.
    return s.data() == scratch.data() ? std::move(scratch) : std::string(s);
}
}  // namespace

const std::string* LocalizableText::Overwritten() const {
    return (state & kOverwritten) ? Overwrites().slots[state & ~kOverwritten].get() : nullptr;
}

void LocalizableText::Overwrite(std::optional<std::string> v) {
    OverwrittenTexts& table = Overwrites();
    if (!v) {
        if (state & kOverwritten) {
            table.slots[state & ~kOverwritten].reset();
            table.free.push_back(state & ~kOverwritten);
            // Zero clears the flag and also reads as a memo of "never found", so the next lookup
            // starts from the key and does not take the old slot number for an entry index.
            state = 0;
        }
        return;
    }
    // A text that is already overwritten keeps its slot and only its string is replaced below.
    if (!(state & kOverwritten)) {
        std::uint32_t slot;
        if (table.free.empty()) {
            table.slots.emplace_back();
            slot = static_cast<std::uint32_t>(table.slots.size() - 1);
        } else {
            slot = table.free.back();
            table.free.pop_back();
        }
        // The slot takes the place of the lookup memo: slot 3 is stored as 0x80000003, and masking
        // off the high bit gives 3 back.
        state = slot | kOverwritten;
    }
    table.slots[state & ~kOverwritten] = std::make_unique<std::string>(std::move(*v));
}

KeptName& KeptName::operator=(std::string_view text) {
    // Empty text must be stored as null, because empty() tests only the pointer.
    chars = text.empty() ? nullptr : KeepLooseCountedString(text);
    return *this;
}

int Pin::Index() const {
    if (!Owner) return 0;
    // The distance from the start of the owner's array is the index: the third input pin lies at
    // data() + 2 and gives 2. Kind picks the array and the cast, so it must agree with the block
    // the pin lies in.
    return Kind == PinKind::Input ? static_cast<int>(static_cast<const InputPin*>(this) - Owner->InputPins().data())
                                  : static_cast<int>(static_cast<const OutputPin*>(this) - Owner->OutputPins().data());
}

ObjectId OutgoingConnection::TargetId() const {
    return Target ? Target->Id : 0;
}
// 0 also for a connection that leads to the object itself and not to one of its pins.
ObjectId OutgoingConnection::TargetPinId() const {
    return TargetPin ? TargetPin->Id : 0;
}

const char* ObjectKindName(ObjectKind kind) {
    const auto i = static_cast<std::size_t>(kind);
    // The names are string literals, so data() ends in a null character. Count and anything past
    // it give "?".
    return i < kKindNames.size() ? kKindNames[i].data() : "?";
}

// An exact, case-sensitive search whose position is the enum value: "Hub" is found at 3, which is
// ObjectKind::Hub.
std::optional<ObjectKind> ObjectKindFromName(std::string_view name) {
    for (std::size_t i = 0; i < kKindNames.size(); ++i) {
        if (name == kKindNames[i]) return static_cast<ObjectKind>(i);
    }
    return std::nullopt;
}

bool IsFlowKind(ObjectKind kind) {
    // Relies on the enum listing the flow kinds first, FlowFragment (0) to Instruction (6).
    // FlowObject's kind test uses this before a static_cast, so a kind that is no FlowObject must
    // not be placed among them.
    return kind <= ObjectKind::Instruction;
}

namespace {
using FK = FeatureKind;
// By TemplateKind; the first (None) has no template.
const TemplateInfo kTemplates[] = {
    {{}, {}, {}, 0},
    {"Template_NPC",
     "Template_NPCTemplate",
     {FK::Media_Content, FK::Skip, FK::Date, FK::Seen, FK::Sent, FK::AI},
     6},
    {"Template_PC",
     "Template_PCTemplate",
     {FK::Media_Content, FK::Skip, FK::Date, FK::Conversant, FK::Choices, FK::Sent},
     6},
    {"Template_Thought",
     "Template_ThoughtTemplate",
     {FK::No_Delay, FK::Media_Content, FK::Skip, FK::Seen, FK::Conversant},
     5},
    {"Template_Player_Action", "Template_Player_ActionTemplate", {FK::Skip}, 1},
    {"Template_Zodirid", "Template_ZodiridTemplate", {FK::Chapter_Reached, FK::Skip, FK::Tuto}, 3},
    {"Template_Interlude", "Template_InterludeTemplate", {FK::Chapter_Reached}, 1},
    {"DefaultMainCharacterTemplate", "DefaultMainCharacterTemplateTemplate", {}, 0},
    {"DefaultSupportingCharacterTemplate", "DefaultSupportingCharacterTemplateTemplate", {}, 0},
};
}  // namespace

namespace {
// The extras of objects outside any database (hand-made ones), by object.
std::unordered_map<const ArticyObject*, ObjectExtras>& LooseExtras() {
    static auto& extras = *new std::unordered_map<const ArticyObject*, ObjectExtras>;  // never destroyed
    return extras;
}
}  // namespace

namespace {
// The stage directions of fragments outside any database, by fragment.
std::unordered_map<const DialogueFragment*, LocalizableText>& LooseStageDirections() {
    static auto& texts = *new std::unordered_map<const DialogueFragment*, LocalizableText>;  // never destroyed
    return texts;
}
}  // namespace

ArticyObject::~ArticyObject() {
    // The flag decides, not the database pointer: records made before Attach stay on the heap
    // afterwards. The alignment must match the one given to operator new in EditFeature.
    if (ownsFeatures) ::operator delete(features, std::align_val_t(alignof(Feature)));
    // The map is keyed by address, so a record left behind would be picked up by a later object
    // made at the same place.
    if (hasExtras && !database) LooseExtras().erase(this);
}

void ArticyObject::Attach(ArticyDatabase* db, int package) {
    if (hasStageDirections && db != database) {  // the fragment's stage directions move with it
        auto& fragment = static_cast<DialogueFragment&>(*this);
        const LocalizableText* old = fragment.StageDirectionsText();
        const std::string_view key = old->LocaKey();
        std::optional<std::string> overwritten;
        // Copied before the old entry is erased, since destroying that entry releases its
        // overwrite slot. The key needs no copy: it views counted text outside the entry.
        if (const std::string* o = old->Overwritten()) overwritten = *o;
        if (database) database->ForgetStageDirections(fragment);
        else LooseStageDirections().erase(&fragment);
        ArticyDatabase* const from = database;
        // EditStageDirections picks the keeper from the database pointer, so it is switched for
        // the time of the write.
        database = db;
        LocalizableText& moved = fragment.EditStageDirections();
        moved.SetCountedLocaKey(key);
        moved.Overwrite(std::move(overwritten));
        // Put back so that the extras below are still read from, and removed from, their old
        // keeper.
        database = from;
    }
    if (hasExtras && db != database) {  // the record moves to its new keeper
        // A copy, because the next step removes the original. ExternalId moves as a view only, so
        // its text has to outlive the move.
        ObjectExtras moved = Extras();
        if (database) database->ForgetExtras(*this);
        else LooseExtras().erase(this);
        database = db;
        EditExtras() = moved;
    }
    database = db;
    packageIndex = static_cast<std::int16_t>(package);
}

const ObjectExtras& ArticyObject::Extras() const {
    // For a loose object the map lookup would insert a missing record, so the getters test
    // hasExtras first.
    return database ? database->ExtrasOf(*this) : LooseExtras()[this];
}

ObjectExtras& ArticyObject::EditExtras() {
    hasExtras = true;
    return database ? database->ExtrasOf(*this) : LooseExtras()[this];
}

const TemplateInfo* ArticyObject::GetTemplateInfo() const {
    // None has a row in the table too, but callers get null for it and can test for "no template".
    return templateKind == TemplateKind::None ? nullptr : &kTemplates[static_cast<std::size_t>(templateKind)];
}

std::string_view TemplateKindName(TemplateKind kind) {
    const auto i = static_cast<std::size_t>(kind);
    return i < std::size(kTemplates) ? kTemplates[i].templateName : std::string_view();
}

std::string_view ArticyObject::TemplateName() const {
    const TemplateInfo* t = GetTemplateInfo();
    return t ? t->templateName : std::string_view();
}

std::span<const Feature> ArticyObject::KeptFeatures() const {
    return {std::launder(reinterpret_cast<const Feature*>(features)), featureCount};
}

// A kept record comes first, then the defaults if the template lists the feature, else null.
// Defaults are chosen by kind alone and belong to no object; writing goes through EditFeature.
const Feature* ArticyObject::FindFeature(FeatureKind kind) const {
    for (const Feature& f : KeptFeatures()) {
        if (f.Kind() == kind) return &f;
    }
    const TemplateInfo* t = GetTemplateInfo();
    return t && t->Has(kind) ? &Feature::Defaults(kind) : nullptr;
}

// Adding a feature moves all kept records to a new block, so Feature pointers fetched earlier from
// this object must be fetched again.
Feature* ArticyObject::EditFeature(FeatureKind kind) {
    for (const Feature& f : KeptFeatures()) {
        if (f.Kind() == kind) return const_cast<Feature*>(&f);
    }
    const TemplateInfo* t = GetTemplateInfo();
    if (!t || !t->Has(kind)) return nullptr;
    // A new record: the kept ones move to a block one larger (feature records are plain data).
    const std::size_t n = featureCount + 1u;
    unsigned char* block = database ? database->AllocateFeatures(n)
                                    : static_cast<unsigned char*>(
                                          ::operator new(n * sizeof(Feature), std::align_val_t(alignof(Feature))));
    for (std::size_t i = 0; i < featureCount; ++i) {
        const Feature& old = KeptFeatures()[i];
        Feature::ConstructAt(block + i * sizeof(Feature), old.Kind())->CopyFrom(old);
    }
    Feature* added = Feature::ConstructAt(block + featureCount * sizeof(Feature), kind);
    added->Bind(this);
    // Only after the copy, which still reads the old block through KeptFeatures(). With two
    // records kept, n is 3 and the new one stands at index 2.
    if (ownsFeatures) ::operator delete(features, std::align_val_t(alignof(Feature)));
    features = block;
    // A loose object that was attached later changes here from a heap block to database storage,
    // and its destructor then frees nothing.
    ownsFeatures = database == nullptr;
    featureCount = static_cast<std::uint8_t>(n);
    return added;
}

ArticyObject* DialogueFragment::Speaker() const {
    return SpeakerRef.IsSet() && Database() ? Database()->FindObjectById(SpeakerRef.id) : nullptr;
}
Entity* DialogueFragment::SpeakerEntity() const {
    ArticyObject* s = Speaker();
    // A speaker of another kind, such as a Location, gives null here although Speaker() finds it.
    return s ? s->As<Entity>() : nullptr;
}
std::string DialogueFragment::Text() const {
    return Resolved(Database(), text);
}
std::string_view DialogueFragment::TextView(std::string& scratch) const {
    return ResolvedView(Database(), text, scratch);
}
std::string DialogueFragment::MenuText() const {
    return Resolved(Database(), menuText);
}
DialogueFragment::~DialogueFragment() {
    // Done here and not in the base destructor, as the map is keyed by fragment. Erasing the entry
    // also frees the slot of an overwritten value.
    if (hasStageDirections && !Database()) LooseStageDirections().erase(this);
}

const LocalizableText* DialogueFragment::StageDirectionsText() const {
    if (!hasStageDirections) return nullptr;
    return Database() ? &Database()->StageDirectionsOf(*this) : &LooseStageDirections()[this];
}

LocalizableText& DialogueFragment::EditStageDirections() {
    hasStageDirections = true;
    return Database() ? Database()->StageDirectionsOf(*this) : LooseStageDirections()[this];
}

std::string_view DialogueFragment::LocaKey_StageDirections() const {
    const LocalizableText* t = StageDirectionsText();
    return t ? t->LocaKey() : std::string_view();
}

void DialogueFragment::SetStageDirections(std::optional<std::string> v) {
    // Removing an overwrite from a fragment without stage directions must not create an empty
    // entry for it.
    if (v || hasStageDirections) EditStageDirections().Overwrite(std::move(v));
}

std::string DialogueFragment::StageDirections() const {
    const LocalizableText* t = StageDirectionsText();
    return t ? Resolved(Database(), *t) : std::string();
}
std::string DialogueFragment::Unresolved_Text() const {
    // An overwritten value still wins here; only the token pass is left out.
    return Localized(Database(), text);
}
std::string DialogueFragment::Unresolved_MenuText() const {
    return Localized(Database(), menuText);
}
std::string DialogueFragment::Unresolved_StageDirections() const {
    const LocalizableText* t = StageDirectionsText();
    return t ? Localized(Database(), *t) : std::string();
}

std::string Entity::DisplayName() const {
    // Outside a database this is the overwritten value or the bare key, with tokens left as
    // written.
    return Resolved(Database(), displayName);
}
std::string Entity::Text() const {
    return Resolved(Database(), text);
}

}  // namespace dialogue
