// Feature and template records: schemas, defaults, getProp/setProp.
#include "dialogue/Features.h"

#include "dialogue/Database.h"

namespace dialogue {
namespace {

using PT = PropertyType;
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
static_assert(std::size(kSchemas) == static_cast<std::size_t>(FeatureKind::Count));

Value DefaultOf(PropertyType t) {
    switch (t) {
        case PT::Bool:
            return Value(false);
        case PT::Float:
            return Value(0.0f);
        case PT::String:
            return Value(std::string());
        case PT::Reference:
            return Value(ObjectRef{});
    }
    return {};
}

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
    if (name.starts_with("Feature_")) name.remove_prefix(8);
    for (const FeatureSchema& s : kSchemas) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

#define DIALOGUE_FEATURE_INIT(Feat)                                                           \
    void Feature_##Feat##Feature::Init() {                                                    \
        const FeatureSchema& s = SchemaOf(kKind);                                             \
        for (int i = 0; i < s.propertyCount; ++i) slots[i] = DefaultOf(s.properties[i].type); \
    }
DIALOGUE_FEATURE_INIT(AI)
DIALOGUE_FEATURE_INIT(Chapter_Reached)
DIALOGUE_FEATURE_INIT(Choices)
DIALOGUE_FEATURE_INIT(Conversant)
DIALOGUE_FEATURE_INIT(Date)
DIALOGUE_FEATURE_INIT(Media_Content)
DIALOGUE_FEATURE_INIT(No_Delay)
DIALOGUE_FEATURE_INIT(Seen)
DIALOGUE_FEATURE_INIT(Sent)
DIALOGUE_FEATURE_INIT(Skip)
DIALOGUE_FEATURE_INIT(Tuto)
#undef DIALOGUE_FEATURE_INIT

Value Feature::getProp(std::string_view property) const {
    const int slot = SlotOf(Schema(), property);
    return slot < 0 ? Value() : slots[slot];
}

bool Feature::setProp(std::string_view property, const Value& value) {
    const int slot = SlotOf(Schema(), property);
    if (slot < 0 || !Matches(Schema().properties[slot].type, value)) return false;
    slots[slot] = value;
    return true;
}

std::string Feature::ResolvedString(int slot) const {
    const std::string& raw = slots[slot].AsString();
    return database ? database->ResolveText(raw) : raw;
}

ArticyObject* Feature::ResolveRef(int slot) const {
    const ObjectRef ref = slots[slot].AsRef();
    return database && ref.IsSet() ? database->FindObjectById(ref.id) : nullptr;
}

TemplateRecord::TemplateRecord(std::string_view name, std::initializer_list<Feature*> list) : className(name) {
    for (Feature* f : list) features[count++] = f;
}

Feature* TemplateRecord::FindFeature(FeatureKind kind) const {
    for (int i = 0; i < count; ++i) {
        if (features[i]->Kind() == kind) return features[i];
    }
    return nullptr;
}

Value TemplateRecord::getProp(std::string_view path) const {
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos) return Value();
    const FeatureSchema* s = FindFeatureSchema(path.substr(0, dot));
    Feature* f = s ? FindFeature(s->kind) : nullptr;
    return f ? f->getProp(path.substr(dot + 1)) : Value();
}

bool TemplateRecord::setProp(std::string_view path, const Value& value) {
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos) return false;
    const FeatureSchema* s = FindFeatureSchema(path.substr(0, dot));
    Feature* f = s ? FindFeature(s->kind) : nullptr;
    return f && f->setProp(path.substr(dot + 1), value);
}

}  // namespace dialogue
