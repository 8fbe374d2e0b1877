// LocalisationManager: the story language. At start it follows the device (LANG / LC_MESSAGES, see
// engine::Device) through the identifiers below; the settings' language buttons choose another,
// which is saved (LocLanguage) and restored from the save, and every label and bubble on screen
// switches at once. A language the story does not have falls back to the default, with a warning.
//
//     hub.localisationManager->SetLanguageFromMenu("fr");
//
// Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Device.h"
#include "engine/Event.h"

#include <string>

namespace game {

class LocalisationManager : public engine::Behaviour {
public:
    virtual ~LocalisationManager() = default;

    // Story language identifiers by device language (scene data; empty: that language is not offered).
    std::string frenchIdentifier, germanIdentifier, spanishIdentifier, ptbrIdentifier, russianIdentifier;
    std::string defaultIdentifier = "en";
    // A language that wins over the device and the save (the --language option); empty: none.
    std::string forcedLanguage;

    // The identifier for a device language: the first matching row of the table, else the default.
    std::string IdentifierFor(engine::SystemLanguage device) const;
    // Called when the main scene starts.
    virtual void SetLanguageFromDevice();
    // Bound to the settings' language buttons: switches, saves and redisplays the conversation.
    void SetLanguageFromMenu(const std::string& lang);
    // Switches the story language (false, and the default kept, for a language the story lacks)
    // and refreshes every localised label.
    bool ApplyLanguage(const std::string& lang);
    // The story's current language.
    std::string CurrentLanguage() const;

    // After every switch.
    engine::Event<const std::string&> onLanguageChanged;
};

}  // namespace game
