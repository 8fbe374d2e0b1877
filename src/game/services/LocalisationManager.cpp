// LocalisationManager (see LocalisationManager.h).
#include "game/services/LocalisationManager.h"

#include "dialogue/Database.h"
#include "engine/Log.h"
#include "game/shell/GameManager.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/LocalizedText.h"

namespace game {

namespace {

// Chooses the story's language from the device, a forced identifier or a menu button and hands it
// to the dialogue localisation. Both entry points end in ApplyLanguage, which refreshes the labels
// and raises onLanguageChanged when the language in effect has changed. The menu path then saves
// and redraws the conversation. No language is cached here: the current one is read back from the
// localisation object each time.
dialogue::Localization* StoryLocalization() {
    GameManager* hub = GameManager::instance;
    if (hub && hub->database) return &hub->database->GetLocalization();
    return dialogue::Localization::Default();
}

}  // namespace

std::string LocalisationManager::IdentifierFor(engine::SystemLanguage device) const {
    using engine::SystemLanguage;
    // The rows point at the identifier fields, so scene data is read at the time of the call. An
    // empty identifier is skipped by the loop: French with an empty frenchIdentifier gives
    // defaultIdentifier.
    const std::pair<SystemLanguage, const std::string*> rows[] = {
        {SystemLanguage::French, &frenchIdentifier},   {SystemLanguage::German, &germanIdentifier},
        {SystemLanguage::Spanish, &spanishIdentifier}, {SystemLanguage::Portuguese, &ptbrIdentifier},
        {SystemLanguage::Russian, &russianIdentifier},
    };
    for (const auto& [language, identifier] : rows)
        if (device == language && !identifier->empty()) return *identifier;
    return defaultIdentifier;
}

void LocalisationManager::SetLanguageFromDevice() {
    const std::string lang = forcedLanguage.empty() ? IdentifierFor(engine::Device::GetSystemLanguage()) : forcedLanguage;
    ApplyLanguage(lang);
}

std::string LocalisationManager::CurrentLanguage() const {
    const dialogue::Localization* loc = StoryLocalization();
    return loc ? loc->CurrentLanguage() : defaultIdentifier;
}

bool LocalisationManager::ApplyLanguage(const std::string& lang) {
    dialogue::Localization* loc = StoryLocalization();
    if (!loc) return false;
    // Compared again after the switch, so a fallback to the language already in use returns false
    // without refreshing labels or raising the event.
    const std::string before = loc->CurrentLanguage();
    bool ok = true;
    if (!loc->SetLanguage(lang)) {
        engine::Log::Warning("[Localisation] The story has no language \"{0}\": \"{1}\" is used.", lang,
                             defaultIdentifier);
        loc->SetLanguage(defaultIdentifier);
        ok = false;
    }
    if (loc->CurrentLanguage() != before) {
        LocalizedText::RefreshAll();
        onLanguageChanged.Invoke(loc->CurrentLanguage());
    }
    return ok;
}

void LocalisationManager::SetLanguageFromMenu(const std::string& lang) {
    ApplyLanguage(lang);
    GameManager* hub = GameManager::instance;
    if (!hub) return;
    hub->SaveGame();
    // The shown thread's bubbles again in the new language; a phone showing the list stays on it.
    if (hub->conversationDisplayManager) hub->conversationDisplayManager->RedisplayConversation();
}

}  // namespace game
