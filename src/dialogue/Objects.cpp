// Story objects: kind names and the text getters of fragments and entities.
#include "dialogue/Objects.h"

#include "dialogue/Database.h"

#include <array>
#include <new>

namespace dialogue {
namespace {
// Indexed by ObjectKind, so the order must match the enum: Entity is 7 and names slot 7. A kind
// added there without a name here shifts the later names or leaves an empty last entry.
constexpr std::array<std::string_view, static_cast<std::size_t>(ObjectKind::Count)> kKindNames = {
    "FlowFragment", "Dialogue", "DialogueFragment", "Hub",          "Jump",  "Condition", "Instruction", "Entity",
    "Comment",      "Document", "TextObject",       "UserFolder",   "Asset", "Location",  "Spot",        "Zone",
    "Path",         "Link",     "LocationText",     "LocationImage"};

std::string_view LocalizedView(const ArticyDatabase* db, const LocalizableText& t) {
    // An overwrite wins even when it is an empty string; only a null pointer falls through to the
    // key.
    if (t.Overwritten) return *t.Overwritten;
    if (t.LocaKey.empty()) return {};
    // Without a database there is no text table, so the key itself stands in for the text.
    return db ? db->GetLocalization().LocalizeView(t.LocaKey, t.memo) : std::string_view(t.LocaKey);
}

std::string Localized(const ArticyDatabase* db, const LocalizableText& t) {
    return std::string(LocalizedView(db, t));
}

// The result may point into `scratch`, the table, the overwrite or the key, so `scratch` must
// outlive the view.
std::string_view ResolvedView(const ArticyDatabase* db, const LocalizableText& t, std::string& scratch) {
    const std::string_view s = LocalizedView(db, t);
    return db ? db->ResolveTextView(s, scratch) : s;
}

std::string Resolved(const ArticyDatabase* db, const LocalizableText& t) {
    std::string scratch;
    const std::string_view s = ResolvedView(db, t, scratch);
    // When the view starts at the scratch buffer the string is moved out rather than copied;
    // otherwise the text lives elsewhere and needs its own copy.
    return s.data() == scratch.data() ? std::move(scratch) : std::string(s);
}
}  // namespace

const char* ObjectKindName(ObjectKind kind) {
    const auto i = static_cast<std::size_t>(kind);
    return i < kKindNames.size() ? kKindNames[i].data() : "?";
}

std::optional<ObjectKind> ObjectKindFromName(std::string_view name) {
    for (std::size_t i = 0; i < kKindNames.size(); ++i) {
        if (name == kKindNames[i]) return static_cast<ObjectKind>(i);
    }
    return std::nullopt;
}

bool IsFlowKind(ObjectKind kind) {
    // Relies on the enum listing the flow kinds first: Instruction is 6 and passes, Entity is 7
    // and does not. A new flow kind must go before Instruction.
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

ArticyObject::~ArticyObject() {
    // Only heap blocks are freed here; database blocks belong to its storage. The aligned delete
    // matches the aligned new in EditFeature.
    if (ownsFeatures) ::operator delete(features, std::align_val_t(alignof(Feature)));
}

const TemplateInfo* ArticyObject::GetTemplateInfo() const {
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
    // The block is raw bytes in which Feature records were constructed, hence the launder before
    // reading them as Feature.
    return {std::launder(reinterpret_cast<const Feature*>(features)), featureCount};
}

// A kept record wins over the defaults. For an NPC that keeps nothing, AI gives the default
// record, while Choices gives null because its template does not list it.
const Feature* ArticyObject::FindFeature(FeatureKind kind) const {
    for (const Feature& f : KeptFeatures()) {
        if (f.Kind() == kind) return &f;
    }
    const TemplateInfo* t = GetTemplateInfo();
    return t && t->Has(kind) ? &Feature::Defaults(kind) : nullptr;
}

// Adding a record replaces the whole block, so Feature pointers and KeptFeatures spans taken
// earlier no longer refer to this object's records; fetch them again afterwards.
Feature* ArticyObject::EditFeature(FeatureKind kind) {
    for (const Feature& f : KeptFeatures()) {
        // The const comes only from the KeptFeatures view; this method is non-const and the record
        // is the object's own.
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
        // Each record is constructed with its old kind at the same index before its values are
        // copied, so the order in which features were set survives.
        Feature::ConstructAt(block + i * sizeof(Feature), old.Kind())->CopyFrom(old);
    }
    Feature* added = Feature::ConstructAt(block + featureCount * sizeof(Feature), kind);
    added->Bind(this);
    // Must follow the copy loop, which still reads the old block, and precede the two assignments
    // below, since `ownsFeatures` and `features` still describe that block.
    if (ownsFeatures) ::operator delete(features, std::align_val_t(alignof(Feature)));
    features = block;
    // Decided anew with each block: an object that kept heap records before being attached to a
    // database stops owning them here.
    ownsFeatures = database == nullptr;
    featureCount = static_cast<std::uint8_t>(n);
    return added;
}

ArticyObject* DialogueFragment::Speaker() const {
    return SpeakerRef.IsSet() && Database() ? Database()->FindObjectById(SpeakerRef.id) : nullptr;
}
Entity* DialogueFragment::SpeakerEntity() const {
    ArticyObject* s = Speaker();
    // As<Entity> tests the kind tag, so the main and supporting character templates pass too,
    // while a speaker of another kind gives null.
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
std::string DialogueFragment::StageDirections() const {
    return Resolved(Database(), stageDirections);
}
// Stops before token resolution, so tokens stay in the text as written; an overwrite still
// applies.
std::string DialogueFragment::Unresolved_Text() const {
    return Localized(Database(), text);
}
std::string DialogueFragment::Unresolved_MenuText() const {
    return Localized(Database(), menuText);
}
std::string DialogueFragment::Unresolved_StageDirections() const {
    return Localized(Database(), stageDirections);
}

// Takes the same path as fragment text: overwrite, then localisation, then tokens.
std::string Entity::DisplayName() const {
    return Resolved(Database(), displayName);
}
std::string Entity::Text() const {
    return Resolved(Database(), text);
}

}  // namespace dialogue
