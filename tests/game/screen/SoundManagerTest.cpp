// The sound manager loads the eight shipped cues and mutes through the master volume.
#include "game/services/SoundManager.h"

#include <gtest/gtest.h>

namespace {

TEST(SoundManager, LoadsEveryShippedCueAndMutesByVolume) {
    double now = 0.0;
    // The clock reads a local variable by reference and is shared by the whole audio module, so it
    // must be removed before the test ends. Time stays at 0 throughout.
    engine::Audio::SetClock([&] { return now; });
    game::SoundManager sm;
    // With no device opened, the test can run on a machine without sound output.
    sm.Init(std::string(ZODIRID_CONTENT_DIR) + "/sounds", /*openDevice=*/false);
    const engine::AudioSource* cues[] = {&sm.introAS,     &sm.zodiridAS,   &sm.notificationAS,
                                         &sm.sendingAS,   &sm.bigRewardAS, &sm.responseNotificationAS,
                                         &sm.receivingAS, &sm.reward1AS};
    for (const auto* cue : cues) {
        EXPECT_GT(cue->Length(), 0.05) << cue->Path() << " is a real sound";
        EXPECT_LT(cue->Length(), 2.0) << cue->Path() << " is a short cue";
    }
    EXPECT_FALSE(sm.muteSound) << "starts unmuted";
    EXPECT_EQ(engine::Audio::MasterVolume(), 1.0f) << "full volume at start";

    sm.ToggleMuteButton();
    EXPECT_TRUE(sm.muteSound) << "toggle mutes";
    EXPECT_EQ(engine::Audio::MasterVolume(), 0.0f) << "muted means volume 0";
    EXPECT_EQ(sm.currentMuteSprite, sm.isMuteButtonSprite) << "button shows the muted sprite";
    // The master volume is 0 here, but playback state follows the clock and not what can be heard.
    // As time stands still, the cue cannot run out before the check.
    sm.receivingAS.Play();
    EXPECT_TRUE(sm.receivingAS.IsPlaying()) << "a muted cue still counts as playing";

    sm.SetMuteButtonState(false);
    EXPECT_EQ(engine::Audio::MasterVolume(), 1.0f) << "unmuted restores the volume";
    EXPECT_EQ(sm.currentMuteSprite, sm.isNotMuteButtonSprite) << "button shows the unmuted sprite";
    // Drops the callback before the variable it refers to goes out of scope.
    engine::Audio::SetClock(nullptr);
}

}  // namespace
