// Localisation tables, the current language and localised labels.
#include "dialogue/Localization.h"

#include "dialogue/Log.h"

namespace dialogue {
namespace {
Localization*& DefaultSlot() {
    static Localization* current = nullptr;
    return current;
}
Localization::TextAssignmentHook& Hook() {
    static Localization::TextAssignmentHook hook;
    return hook;
}
}  // namespace

Localization::~Localization() {
    if (DefaultSlot() == this) DefaultSlot() = nullptr;
}

Localization* Localization::Default() {
    return DefaultSlot();
}
void Localization::SetDefault(Localization* localization) {
    DefaultSlot() = localization;
}
void Localization::SetTextAssignmentHook(TextAssignmentHook hook) {
    Hook() = std::move(hook);
}
const Localization::TextAssignmentHook& Localization::GetTextAssignmentHook() {
    return Hook();
}

const std::string& Localization::CurrentLanguage() const {
    static const std::string none;
    return current < languages.size() ? languages[current] : none;
}

bool Localization::SetLanguage(std::string_view language) {
    for (std::size_t i = 0; i < languages.size(); ++i) {
        if (languages[i] == language) {
            current = i;
            return true;
        }
    }
    LogWarning("[Dialogue] Unknown language '{}'; keeping '{}'", language, CurrentLanguage());
    return false;
}

void Localization::AddLanguage(std::string language) {
    for (const std::string& l : languages) {
        if (l == language) return;
    }
    languages.push_back(std::move(language));
    tables.emplace_back();
}

void Localization::AddText(std::string_view language, std::string key, std::string text) {
    for (std::size_t i = 0; i < languages.size(); ++i) {
        if (languages[i] == language) {
            tables[i].insert_or_assign(std::move(key), std::move(text));
            return;
        }
    }
}

void Localization::Reserve(std::string_view language, std::size_t count) {
    for (std::size_t i = 0; i < languages.size(); ++i) {
        if (languages[i] == language) tables[i].reserve(count);
    }
}

bool Localization::HasKey(std::string_view key) const {
    return current < tables.size() && tables[current].find(key) != tables[current].end();
}

std::string_view Localization::LocalizeView(std::string_view key) const {
    if (current < tables.size()) {
        auto it = tables[current].find(key);
        if (it != tables[current].end()) return it->second;
    }
    if (warned.find(key) == warned.end()) {
        warned.emplace(key);
        LogWarning("[Dialogue] Missing localisation key '{}' ({})", key, CurrentLanguage());
    }
    return key;
}

std::string Localization::Localize(std::string_view key) const {
    return std::string(LocalizeView(key));
}

void LocalizedLabel::SetLocaKey(std::string key, std::vector<std::string> parameters) {
    LocaKey = std::move(key);
    Parameters = std::move(parameters);
    Refresh();
}

std::string LocalizedLabel::LocalizedText(const Localization* localization) const {
    const Localization* loc = localization ? localization : Localization::Default();
    std::string text = loc ? loc->Localize(LocaKey) : LocaKey;
    for (std::size_t i = 0; i < Parameters.size(); ++i) {
        const std::string token = "{" + std::to_string(i) + "}";
        std::size_t at = 0;
        while ((at = text.find(token, at)) != std::string::npos) {
            text.replace(at, token.size(), Parameters[i]);
            at += Parameters[i].size();
        }
    }
    return text;
}

void LocalizedLabel::Refresh(const Localization* localization) {
    const auto& hook = Localization::GetTextAssignmentHook();
    if (hook) hook(*this, LocalizedText(localization));
}

}  // namespace dialogue
