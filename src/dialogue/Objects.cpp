// Story objects: kind names and the text getters of fragments and entities.
#include "dialogue/Objects.h"

#include "dialogue/Database.h"

#include <array>

namespace dialogue {
namespace {
constexpr std::array<std::string_view, static_cast<std::size_t>(ObjectKind::Count)> kKindNames = {
    "FlowFragment", "Dialogue", "DialogueFragment", "Hub",          "Jump",  "Condition", "Instruction", "Entity",
    "Comment",      "Document", "TextObject",       "UserFolder",   "Asset", "Location",  "Spot",        "Zone",
    "Path",         "Link",     "LocationText",     "LocationImage"};

std::string_view LocalizedView(const ArticyDatabase* db, const LocalizableText& t) {
    if (t.Overwritten) return *t.Overwritten;
    if (t.LocaKey.empty()) return {};
    return db ? db->GetLocalization().LocalizeView(t.LocaKey) : std::string_view(t.LocaKey);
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
    return kind <= ObjectKind::Instruction;
}

ArticyObject* DialogueFragment::Speaker() const {
    return SpeakerRef.IsSet() && Database() ? Database()->FindObjectById(SpeakerRef.id) : nullptr;
}
Entity* DialogueFragment::SpeakerEntity() const {
    ArticyObject* s = Speaker();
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
std::string DialogueFragment::Unresolved_Text() const {
    return Localized(Database(), text);
}
std::string DialogueFragment::Unresolved_MenuText() const {
    return Localized(Database(), menuText);
}
std::string DialogueFragment::Unresolved_StageDirections() const {
    return Localized(Database(), stageDirections);
}

std::string Entity::DisplayName() const {
    return Resolved(Database(), displayName);
}
std::string Entity::Text() const {
    return Resolved(Database(), text);
}

}  // namespace dialogue
