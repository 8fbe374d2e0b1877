// LocalisationManager: the story language.
//
// Interim form: the story's own language stays in place; choosing from the device comes with the
// language work.
#pragma once

#include "engine/Behaviour.h"

namespace game {

class LocalisationManager : public engine::Behaviour {
public:
    virtual ~LocalisationManager() = default;
    // Chooses the story language from the device language.
    virtual void ChooseLanguageFromDevice() {}
};

}  // namespace game
