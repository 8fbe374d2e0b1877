// SoundManager; see SoundManager.h.
#include "game/services/SoundManager.h"

#include "engine/Time.h"
#include "game/shell/GameManager.h"

namespace game {

void SoundManager::Awake() {
    // A plain function without captures, so the clock does not depend on this object's lifetime.
    engine::Audio::SetClock([] { return engine::Time::RealtimeSinceStartup(); });
}

void SoundManager::Init(const std::string& soundsFolder, bool openDevice) {
    if (openDevice) engine::Audio::Open();
    struct Cue {
        engine::AudioSource* source;
        const char* file;
    };
    const Cue cues[] = {
        {&introAS, "intro.wav"},
        {&zodiridAS, "zodirid.wav"},
        {&notificationAS, "notification.wav"},
        {&sendingAS, "sending.wav"},
        {&bigRewardAS, "big_reward.wav"},
        {&responseNotificationAS, "response_notification.wav"},
        {&receivingAS, "receiving.wav"},
        {&reward1AS, "reward1.wav"},
    };
    // The slash is added here, so the folder comes without one: "content/sounds" gives
    // "content/sounds/intro.wav".
    for (const Cue& c : cues) c.source->Load(soundsFolder + "/" + c.file);
    // Init always ends unmuted, so a stored mute state has to be applied after it.
    SetMuteButtonState(false);
}

void SoundManager::SetMuteButtonState(bool muteState) {
    muteSound = muteState;
    engine::Audio::SetMasterVolume(muteState ? 0.0f : 1.0f);
    currentMuteSprite = muteState ? isMuteButtonSprite : isNotMuteButtonSprite;
}

void SoundManager::ToggleMuteButton() {
    SetMuteButtonState(!muteSound);
    // Saving belongs to the button, not to SetMuteButtonState; otherwise Init's own call would
    // write a save.
    if (GameManager::instance) GameManager::instance->SaveGame();
}

}  // namespace game
