// SoundManager: the game's eight sound cues and the mute switch.
//
//     GameManager::instance->soundManager->receivingAS.Play();
//     if (!sm.introAS.IsPlaying()) sm.notificationAS.Play();
//
// The cues are loaded from content/sounds/ (intro.wav, zodirid.wav, ...). Muting sets the master
// volume to 0; the cues still "play" (IsPlaying follows their length), so the rules that ask
// whether one is playing do not change with the mute switch. The audio clock follows the frame
// loop's real time (simulated in headless runs and tests). Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "engine/audio/Audio.h"

#include <string>

namespace game {

class SoundManager : public engine::Behaviour {
public:
    engine::AudioSource introAS;
    engine::AudioSource zodiridAS;
    engine::AudioSource notificationAS;
    engine::AudioSource sendingAS;
    engine::AudioSource bigRewardAS;
    engine::AudioSource responseNotificationAS;
    engine::AudioSource receivingAS;
    engine::AudioSource reward1AS;

    bool muteSound = false;
    // The mute button's sprite names; the scene shows `currentMuteSprite` on the button.
    std::string isMuteButtonSprite = "icons/sound_off";
    std::string isNotMuteButtonSprite = "icons/sound_on";
    std::string currentMuteSprite = isNotMuteButtonSprite;

    // Not muted, master volume 1. Loads every cue from `soundsFolder` (a missing file logs a warning
    // and leaves that cue silent). Opens the audio device unless `openDevice` is false.
    void Init(const std::string& soundsFolder, bool openDevice = true);

    // Muted: master volume 0 and the mute sprite; not muted: volume 1 and the other sprite.
    void SetMuteButtonState(bool muteState);
    // Bound to the mute button: flips the state and saves "main" (the save keeps it as MuteSound).
    void ToggleMuteButton();

protected:
    void Awake() override;
};

}  // namespace game
