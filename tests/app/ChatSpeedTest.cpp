// The chat speed in the running game: conversant, thought and narration waits follow it, the story
// clock's stamps never do; chosen from the settings screen it applies at once and is kept.
#include "ScenarioHarness.h"
#include "ZodiridDriver.h"

#include "engine/ui/Canvas.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "game/services/LocalisationManager.h"
#include "engine/ui/TextLabel.h"
#include "game/story/ReadingComfort.h"
#include "game/ui/PanelTweener.h"

#include <gtest/gtest.h>

namespace apptest {
namespace {

// The timing checks take their tolerance in frames of this length, because a line can only be
// logged on a frame: three frames are 0.1 s, two are about 0.067 s.
constexpr double kFrame = 1.0 / 30.0;

// Replaces the whole file with one key, for example {"chatSpeed":"brisk"}. The data directory must
// exist first, since an ofstream creates no folders and a failed open would pass in silence. The
// stream is a temporary, so the file is closed before the next statement runs.
void WriteSpeed(const char* name) {
    std::ofstream(engine::Files::Combine(engine::Files::PersistentDataPath(), "reading_comfort.json"))
        << nlohmann::json{{"chatSpeed", name}}.dump();
}

TEST(ChatSpeed, ScalesWaitingAndTypingButNeverTheStoryClock) {
    const struct {
        const char* name;
        double factor;
    } cases[] = {{"relaxed", 1.5}, {"normal", 1.0}, {"brisk", 0.6}, {"instant", 0.0}};
    // Each speed gets a Scenario of its own. The file is written before Boot, which is when the
    // speed is read.
    for (const auto& c : cases) {
        Scenario s("Clock", {}, false);
        std::filesystem::create_directories(engine::Files::PersistentDataPath());
        WriteSpeed(c.name);
        s.Boot();
        // C_One: Writing_AI 60-30, the date setting 08:00:00.
        ASSERT_TRUE(s.WaitForResponse("AnaThread", "C_Two", 300)) << c.name;
        // The 60 and 30 of C_One make 90 s at normal, so the line is due at 135 s when relaxed, 54
        // s when brisk and 0 s when instant.
        EXPECT_NEAR(s.LoggedAt("C_One"), 90.0 * c.factor, 3 * kFrame) << c.name << ": waiting and typing scaled";
        // The expected stamp has no factor in it: even at instant, where C_One comes almost at
        // once, the log says 08:01.
        EXPECT_EQ(s.Log("AnaThread")[0].Time, "08:01") << c.name << ": the stamp keeps the story's times";
        s.Choose("AnaThread", "C_Two");
        ASSERT_TRUE(s.WaitForResponse("AnaThread", "C_NotSent")) << c.name;
        // Three seconds more than C_One's 90, again without the factor. The tolerance is 0.01 s
        // and not a number of frames, as the story clock adds the story's times and not the time
        // that passed.
        EXPECT_NEAR(s.Conversations().currentStoryDate.SecondsSince(engine::DateTime(2016, 11, 17, 8, 0, 0)), 93.0,
                    0.01)
            << c.name << ": the story clock moves by the story's times";
        s.Choose("AnaThread", "C_NotSent");
        ASSERT_TRUE(s.WaitForEntries("AnaThread", 4)) << c.name;
        // The thought waits thoughtDelayToAppear (1 s) after C_Three.
        EXPECT_NEAR(s.LoggedAt("C_Thought") - s.LoggedAt("C_Three"), 1.0 * c.factor, 2 * kFrame) << c.name;
        // At instant the expected gap is 0, so the check above would also accept both lines on one
        // frame; this one demands a later frame.
        EXPECT_GT(s.LoggedAt("C_Thought"), s.LoggedAt("C_Three")) << c.name << ": each line still comes on its own frame";
    }
}

// Reads the disk and not the ReadingComfort object, so the checks see what a next start would
// find. A missing file gives an empty text, in which no speed is found.
std::string StoredFile() {
    return engine::Files::ReadAllText(engine::Files::Combine(engine::Files::PersistentDataPath(), "reading_comfort.json"))
        .value_or("");
}

TEST(ChatSpeed, AnOverrideLeavesTheFileAloneAndTheSettingsRowAppliesAndKeeps) {
    Scenario s("Routing", {}, false);
    std::filesystem::create_directories(engine::Files::PersistentDataPath());
    // The stored speed differs from the override below, so the file can show which of the two was
    // kept.
    WriteSpeed("relaxed");
    s.Boot();
    ASSERT_NE(s.Hub().readingComfort, nullptr);
    game::ReadingComfort& comfort = *s.Hub().readingComfort;
    EXPECT_EQ(comfort.GetChatSpeed(), game::ChatSpeed::Relaxed) << "read from the data directory";
    // From here the running speed and the stored one differ: Fast plays, relaxed stays in the
    // file.
    comfort.OverrideChatSpeed(game::ChatSpeed::Fast);
    ASSERT_TRUE(WaitForPage(s));
    ASSERT_TRUE(AnswerPage(s));
    ASSERT_TRUE(s.WaitForResponse("AnaThread", "R_Me"));
    EXPECT_TRUE(s.Choose("AnaThread", "R_Me"));
    ASSERT_TRUE(WaitForPopup(s));
    EXPECT_TRUE(AnswerPopup(s, "R_MeZ"));
    ASSERT_TRUE(s.WaitForEntries("AnaThread", 5));
    // The thought waits 1 s x 0.3 after the player's line.
    EXPECT_NEAR(s.LoggedAt("R_Thought") - s.LoggedAt("R_Me"), 0.3, 2 * kFrame);
    EXPECT_NE(StoredFile().find("relaxed"), std::string::npos) << "the run's override is not stored";

    s.Hub().settingsScreen->SetActive();
    s.RunFor(1);
    engine::Node* row = s.Scene().root->FindChild("ServicesCanvas");
    // One level down per name. A missing level leaves row null for the rest of the walk, and the
    // check below reports it.
    for (const char* name : {"SettingsScreen", "Scroll", "Content", "Row_SettingsChatSpeed", "Controls"})
        row = row ? row->FindChild(name) : nullptr;
    ASSERT_NE(row, nullptr) << "the settings screen has a chat speed row";
    // Invokes the button's handler directly, without pointer input, then steps a frame before the
    // label and the file are looked at.
    auto press = [&](const char* button) {
        row->FindChild(button)->GetComponent<engine::Button>()->onClick.Invoke();
        s.Step();
    };
    engine::TextLabel* value = row->FindChild("Value")->GetComponentInChildren<engine::TextLabel>();
    ASSERT_NE(value, nullptr);
    // The step counts from the override. Counted from the stored relaxed, already the slowest,
    // Slower could not have led to Brisk.
    press("Slower");
    EXPECT_EQ(comfort.GetChatSpeed(), game::ChatSpeed::Brisk) << "one step slower than the running speed";
    // The fixture story has no texts for the interface: the label shows the step's key.
    EXPECT_EQ(value->Text(), "SettingsChatSpeedBrisk");
    EXPECT_NE(StoredFile().find("brisk"), std::string::npos) << "kept at once";
    // More presses than there are speeds, so the presses beyond the end are tested too.
    for (int i = 0; i < 8; ++i) press("Faster");
    EXPECT_EQ(comfort.GetChatSpeed(), game::ChatSpeed::Instant) << "the fastest step stays";
    EXPECT_EQ(value->Text(), "SettingsChatSpeedInstant");
    for (int i = 0; i < 8; ++i) press("Slower");
    EXPECT_EQ(comfort.GetChatSpeed(), game::ChatSpeed::Relaxed) << "the slowest step stays";
    // The file said brisk earlier, so finding relaxed again proves a new write.
    EXPECT_NE(StoredFile().find("relaxed"), std::string::npos);
}

// The chat speed row drawn on a phone-shaped window in both languages: the step's name and the
// row's title fit their places at every step.
TEST(ChatSpeedPicture, TheRowsWordsFitAtEveryStepInEachLanguage) {
    apptest::FreshDataDir("chat_speed_picture");
    // The layout and the offscreen picture share one size, so what is measured is also what is
    // drawn.
    engine::Screen::SetSize(540, 960);
    auto renderer = engine::Renderer::Offscreen(540, 960);
    app::SessionSettings settings = apptest::StarterSettings();
    settings.backgroundLoad = false;
    settings.withVisuals = true;
    settings.consentMode = platform::ConsentMode::Accept;
    auto session = std::make_unique<app::GameSession>(settings);
    auto ui = std::make_unique<engine::UiSystem>(session->Loop());
    ASSERT_TRUE(session->Begin());
    // Stops at the start of the game or after 30 s of game time; the check below tells the two
    // apart.
    while (!(session->Scene() && session->Scene()->hub->gameLoadedAndStarted) && session->GameTime() < 30)
        session->Step();
    game::GameManager& hub = *session->Scene()->hub;
    ASSERT_TRUE(hub.gameLoadedAndStarted);
    hub.settingsScreen->SetActive();
    session->RunFor(1);
    engine::Node* row = session->Scene()->root->FindChild("ServicesCanvas");
    for (const char* name : {"SettingsScreen", "Scroll", "Content", "Row_SettingsChatSpeed"})
        row = row ? row->FindChild(name) : nullptr;
    ASSERT_NE(row, nullptr);
    engine::Node* valueNode = row->FindChild("Controls")->FindChild("Value");
    engine::TextLabel* value = valueNode->GetComponentInChildren<engine::TextLabel>();
    engine::TextLabel* title = row->FindChild("Title")->GetComponentInChildren<engine::TextLabel>();
    for (const char* language : {"en", "fr"}) {
        hub.localisationManager->SetLanguageFromMenu(language);
        for (const game::ChatSpeedStep& step : game::kChatSpeedSteps) {
            // Sets the speed without the row's buttons, so the label has to follow a change made
            // elsewhere.
            hub.readingComfort->SetChatSpeed(step.speed);
            session->Step();
            // A label still equal to its key would mean a missing text, and the width check would
            // then measure the wrong word.
            EXPECT_NE(value->Text(), step.locaKey) << language << ": the story has the step's text";
            // The step's name is measured by width against its place, with half a unit allowed for
            // rounding. The title is measured by height, wrapped at its own width, against the
            // row.
            EXPECT_LE(value->PreferredWidth(1.0f), engine::SizeOf(valueNode).x + 0.5f) << language << " " << value->Text();
            EXPECT_LE(title->PreferredHeight(engine::SizeOf(title->GetNode()).x, 1.0f),
                      engine::SizeOf(row).y) << language << " " << title->Text();
        }
        // The renderer is attached for one frame per language, so the picture shows the last step
        // of the table.
        ui->SetRenderer(renderer.get());
        session->Step();
        ui->SetRenderer(nullptr);
        EXPECT_TRUE(renderer->SavePng(std::string(ZODIRID_TEST_BINARY_DIR) + "/app/settings_chat_speed_" + language +
                                      ".png"));
    }
    // The interface was built on the session's loop, so it goes before the session.
    ui.reset();
    session.reset();
}

}  // namespace
}  // namespace apptest
