// ComfortListener; see ComfortListener.h.
#include "game/ui/ComfortListener.h"

#include "game/shell/GameManager.h"
#include "game/story/ReadingComfort.h"

namespace game {

void ComfortListener::Listen(std::function<void()> onChange) {
    // Runs before the checks, so a call that cannot listen still ends the earlier listening.
    Stop();
    GameManager* hub = GameManager::instance;
    if (!hub || !hub->readingComfort || !onChange) return;
    comfort = hub->readingComfort;
    id = hub->readingComfort->onChanged.AddListener(std::move(onChange));
}

void ComfortListener::Stop() {
    // The handle gives null once the settings object is gone, and then there is nothing to remove.
    // Repeated calls do nothing more.
    if (ReadingComfort* c = comfort.Get(); c && id >= 0) c->onChanged.RemoveListener(id);
    comfort.Reset();
    id = -1;
}

}  // namespace game
