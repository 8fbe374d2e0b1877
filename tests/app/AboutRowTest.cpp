// The small print of the settings' About row on the starter story: the device id that support asks
// for stays there, in the new language, when the player switches the story's language.
#include "StarterSession.h"

#include "app/scene/GameScene.h"
#include "engine/Device.h"
#include "engine/ui/TextLabel.h"
#include "game/services/LocalisationManager.h"
#include "game/shell/GameManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(AboutRow, TheDeviceIdFollowsALanguageSwitch) {
    apptest::FreshDataDir("about_row_language");
    app::SessionSettings settings = apptest::StarterSettings();
    settings.backgroundLoad = false;
    auto session = std::make_unique<app::GameSession>(settings);
    ASSERT_TRUE(session->Begin());
    auto hub = [&] { return session->Scene() ? session->Scene()->hub : nullptr; };
    while (!(hub() && hub()->gameLoadedAndStarted) && session->GameTime() < 30) session->Step();
    ASSERT_TRUE(hub() && hub()->gameLoadedAndStarted);

    engine::Node* n = session->Scene()->root;
    for (const char* name : {"ServicesCanvas", "SettingsScreen", "Scroll", "Content", "AboutNote", "DeviceId"})
        n = n ? n->FindChild(name) : nullptr;
    ASSERT_NE(n, nullptr) << "the About row's device-id label";
    engine::TextLabel* label = n->GetComponent<engine::TextLabel>();
    const std::string id = engine::Device::UniqueIdentifier();
    EXPECT_EQ(label->Text(), "Device id: " + id);

    ASSERT_TRUE(hub()->localisationManager->ApplyLanguage("fr"));
    session->Step();
    EXPECT_EQ(label->Text(), "Appareil\u00A0: " + id) << "in French";
    ASSERT_TRUE(hub()->localisationManager->ApplyLanguage("en"));
    session->Step();
    EXPECT_EQ(label->Text(), "Device id: " + id) << "and back";
}

}  // namespace
