// The smaller services in the running game: consent gating the start of the other services (frame
// by frame on the manual clock), the story language (device table, menu switch relabelling the open
// screen, kept in the save), mute kept in the save, achievements kept by the local service, and the
// screenshot share.
#include "ScenarioHarness.h"
#include "StarterSession.h"
#include "app/GameSession.h"
#include "dialogue/Database.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/input/Input.h"
#include "engine/Log.h"
#include "engine/audio/Audio.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiSystem.h"
#include "game/economy/AdsManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/LocalisationManager.h"
#include "platform/ads/AdService.h"
#include "platform/analytics/AnalyticsSink.h"
#include "game/services/NotificationsManager.h"
#include "game/services/PrivacyManager.h"
#include "game/services/ShareManager.h"
#include "game/services/SocialServicesManager.h"
#include "game/services/SoundManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/persistence/SaveLoad.h"
#include "game/ui/MediaContentManager.h"
#include "game/ui/MenuTexts.h"
#include "game/ui/UiTexts.h"
#include "game/ui/PanelTweener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

// A session on the starter content in a data folder of its own.
struct Session {
    // The data path is process-wide and is set before the settings are built, so the session reads
    // and writes in `dataDir`. `tweak` runs after the defaults, so a test can override any of
    // them, and an empty function is skipped.
    explicit Session(const std::string& dataDir, const std::function<void(app::SessionSettings&)>& tweak = {}) {
        engine::Files::SetPersistentDataPath(dataDir);
        app::SessionSettings settings = apptest::StarterSettings();
        settings.backgroundLoad = false;
        if (tweak) tweak(settings);
        session = std::make_unique<app::GameSession>(settings);
        // A fatal ASSERT returns from its function and does not compile in a constructor, so a
        // failed Begin is only recorded here. The tests stop on their own ASSERT after booting.
        EXPECT_TRUE(session->Begin());
    }
    // Null until the session has a scene. Tests that use the hub without checking first wait for
    // Boot or for the sheet to open.
    game::GameManager* Hub() { return session->Scene() ? session->Scene()->hub : nullptr; }
    bool Started() { return Hub() && Hub()->gameLoadedAndStarted; }
    bool ServicesStarted() { return Hub() && Hub()->hasInitServices; }
    // Steps frame by frame until the game has started or `limit` seconds of game time have gone
    // by, so a start that never comes ends in false and not in an endless loop. With the consent
    // sheet waiting for an answer, the game does not start and this uses up the whole limit.
    bool Boot(double limit = 30) {
        while (!Started() && session->GameTime() < limit) session->Step();
        return Started();
    }
    // Walks down from the scene's root, one child name per level. A name that is not found makes
    // the node null and the remaining names leave it null, so a wrong path gives null. An empty
    // path gives the root.
    engine::Node* Find(std::initializer_list<const char*> path) {
        engine::Node* n = session->Scene() ? session->Scene()->root : nullptr;
        for (const char* name : path) n = n ? n->FindChild(name) : nullptr;
        return n;
    }
    engine::Node* Sheet() { return Find({"ConsentCanvas", "ConsentSheet"}); }
    // Open: its card is up (after an answer the veil alone fades out).
    bool SheetOpen() {
        // Both checks count: right after an answer the sheet's node is still active for the fading
        // veil while its card is already hidden, and that has to read as closed.
        engine::Node* s = Sheet();
        return s && s->ActiveSelf() && s->FindChild("Card")->ActiveSelf();
    }
    // Invokes the click handler directly, without a pointer or a hit test, so nothing lying over
    // the button matters here. The ASSERT leaves only this helper: after a missing node the
    // calling test is marked as failed but goes on.
    void Press(engine::Node* n) {
        ASSERT_NE(n, nullptr);
        n->GetComponent<engine::Button>()->onClick.Invoke();
    }
    // `button` is the node's name under Buttons, "Accept" or "Refuse", not the caption the player
    // reads.
    void Answer(const char* button) { Press(Find({"ConsentCanvas", "ConsentSheet", "Card", "Buttons", button})); }
    // Owned here, so the end of a test's inner block closes the game. A second Session on the same
    // folder then plays the part of the next launch.
    std::unique_ptr<app::GameSession> session;
};

// The first text label under `n` (or on it).
engine::TextLabel* LabelAt(engine::Node* n) {
    // Hidden labels are searched too. A null node gives null, so the result of Find can be passed
    // straight in.
    return n ? n->GetComponentInChildren<engine::TextLabel>(true) : nullptr;
}

// A file that cannot be read gives an empty text, so a search in it finds nothing and the
// expectation fails with no exception.
std::string ReadFile(const std::string& path) {
    return engine::Files::ReadAllText(path).value_or("");
}

// ---- consent ----

TEST(ConsentGating, TheSheetHoldsEveryServiceUntilAnsweredAndTheAnswerIsKept) {
    // Asked for once, outside the inner block, because the second launch has to find the answer
    // the first one stored.
    const std::string data = apptest::FreshDataDir("consent_first_launch");
    {
        Session s(data, [](app::SessionSettings& st) { st.consentSheet = true; });
        // The hub starts, the consent information arrives a frame later, then the sheet opens.
        while (!s.SheetOpen() && s.session->GameTime() < 10) {
            // One frame at a time, so that services starting on any single frame before the sheet
            // opens are caught. The limit of ten game seconds ends the loop if the sheet never
            // comes, and the ASSERT after it tells the two endings apart.
            s.session->Step();
            if (s.Hub()) {
                ASSERT_FALSE(s.ServicesStarted()) << "nothing starts before the answer";
            }
        }
        ASSERT_TRUE(s.SheetOpen());
        // The sheet says what the statistics carry: the analytics send the typed first name.
        const std::string text =
            s.Find({"ConsentCanvas", "ConsentSheet", "Card", "Text"})->GetComponent<engine::TextLabel>()->Text();
        EXPECT_EQ(text.find("anonymous"), std::string::npos) << text;
        EXPECT_NE(text.find("first name"), std::string::npos) << text;
        // Sixty seconds of game time, not of real waiting: the session's clock moves only as the
        // test runs it.
        s.session->RunFor(60);
        EXPECT_FALSE(s.ServicesStarted()) << "a minute later the services still wait";
        EXPECT_FALSE(s.Hub()->notificationsManager->IsInitialised());
        // The game itself waits for the answer as well, not the services alone.
        EXPECT_FALSE(s.Started());

        // The click closes the card at once, before any frame has run, while the services need one
        // more step. That is why SheetOpen is checked ahead of the Step and ServicesStarted after
        // it.
        s.Answer("Refuse");
        EXPECT_FALSE(s.SheetOpen());
        s.session->Step();
        EXPECT_TRUE(s.ServicesStarted()) << "services start on the frame after the answer";
        // The veil fades out over the start cover (gone at once, the bright cover flashed).
        const engine::Image* veil = s.Sheet()->FindChild("Veil")->GetComponent<engine::Image>();
        EXPECT_TRUE(s.Sheet()->ActiveSelf());
        // Read exactly one frame after the answer. The lower bound fails if the veil vanished at
        // once, the upper one if it has not begun to fade, so a change of the fade's length or of
        // the frame time can move the value out of this range.
        EXPECT_GT(veil->color.a, 0.2f);
        EXPECT_LT(veil->color.a, 0.55f) << "fading";
        s.session->RunFor(1);
        EXPECT_FALSE(s.Sheet()->ActiveSelf()) << "gone once faded";
        EXPECT_TRUE(s.Hub()->notificationsManager->IsInitialised());
        // A refusal does not keep the services from starting. It limits what they may do: no
        // analytics collected and no personalised ads.
        EXPECT_FALSE(s.Hub()->privacyManager->CanCollectAnalytics());
        EXPECT_FALSE(s.Hub()->privacyManager->CanShowPersonalisedAds());
        EXPECT_TRUE(s.Hub()->privacyManager->PrivacyManagerButton->ActiveSelf())
            << "the settings offer to change the answer";
        // The quotes are part of the search, so the answer has to be stored as the whole JSON
        // string and not merely occur inside a longer word.
        EXPECT_NE(ReadFile(data + "/consent.json").find("\"refused\""), std::string::npos);
    }
    // The next launch: no sheet, services start as soon as the consent information is in.
    Session s(data, [](app::SessionSettings& st) { st.consentSheet = true; });
    while (!(s.Hub() && game::GameManager::instance == s.Hub()) && s.session->GameTime() < 10) s.session->Step();
    // Counting begins once the global instance is this session's own hub. From there the services
    // get at most five frames; both the step and the count belong to the loop's body, joined by
    // the comma.
    int frames = 0;
    while (!s.ServicesStarted() && frames < 5) s.session->Step(), ++frames;
    EXPECT_TRUE(s.ServicesStarted());
    EXPECT_FALSE(s.SheetOpen());
    // Nobody has answered in this session, so the value can only come from the folder the first
    // launch wrote to.
    EXPECT_EQ(s.Hub()->privacyManager->CurrentAnswer(), platform::ConsentAnswer::Refused);

    // Changing the answer from the settings.
    s.Hub()->privacyManager->ShowConsentDialog();
    // Checked without a step in between: the dialog opens within the call, even though an answer
    // is already stored. Answering again replaces the kept answer in the file.
    ASSERT_TRUE(s.SheetOpen());
    s.Answer("Accept");
    EXPECT_TRUE(s.Hub()->privacyManager->CanCollectAnalytics());
    EXPECT_NE(ReadFile(data + "/consent.json").find("\"accepted\""), std::string::npos);
}

TEST(ConsentGating, ADamagedAnswerIsLoggedAndAskedAgainWhileServicesStart) {
    const std::string data = apptest::FreshDataDir("consent_damaged");
    // The file is written before any session exists, so the folder has to be there first.
    std::filesystem::create_directories(data);
    // JSON cut off after its key, which no parser can accept. The stream is a temporary: it is
    // closed at the end of this statement, so the text is on disk before the session reads it.
    std::ofstream(data + "/consent.json") << "{\"Answer\": ";
    // Capturing starts before the session is made because the damage is reported while the game
    // starts.
    engine::LogCapture log;
    Session s(data, [](app::SessionSettings& st) { st.consentSheet = true; });
    ASSERT_TRUE(s.Boot()) << "an error in the consent step never blocks the game";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "[Privacy] " + data + "/consent.json is damaged: the consent is asked again"));
    // Unlike on a first launch, the sheet is open although the game has started: the damaged file
    // brings the question back but holds nothing up.
    EXPECT_TRUE(s.SheetOpen());
    EXPECT_EQ(s.Hub()->privacyManager->CurrentAnswer(), platform::ConsentAnswer::Unknown);
}

TEST(ConsentGating, CommandLineAnswersAreKeptWithoutASheet) {
    const std::pair<platform::ConsentMode, platform::ConsentAnswer> cases[] = {
        {platform::ConsentMode::Accept, platform::ConsentAnswer::Accepted},
        {platform::ConsentMode::Refuse, platform::ConsentAnswer::Refused},
    };
    for (const auto& [mode, answer] : cases) {
        // A folder is asked for on every turn, so the refusing case does not begin with the answer
        // the accepting case kept.
        const std::string data = apptest::FreshDataDir("consent_mode");
        {
            // `mode = mode` makes a copy under the same name, because before C++20 a structured
            // binding cannot be captured directly.
            Session s(data, [mode = mode](app::SessionSettings& st) {
                st.consentSheet = true;
                st.consentMode = mode;
            });
            ASSERT_TRUE(s.Boot());
            EXPECT_FALSE(s.SheetOpen());
            EXPECT_EQ(s.Hub()->privacyManager->CurrentAnswer(), answer);
        }
        // This launch sets no mode, so the answer it reports has to be the stored one.
        Session again(data, [](app::SessionSettings& st) { st.consentSheet = true; });
        ASSERT_TRUE(again.Boot());
        EXPECT_EQ(again.Hub()->privacyManager->CurrentAnswer(), answer) << "kept for the next launch";
    }
}

// ---- language ----

// The sheet comes before the save is read: a save made in French has it in French, whatever the device.
TEST(ConsentGating, TheSheetSpeaksTheSavesLanguage) {
    const std::string data = apptest::FreshDataDir("consent_save_language");
    {
        Session s(data);
        ASSERT_TRUE(s.Boot());
        s.Hub()->localisationManager->SetLanguageFromMenu("fr");
        // Writes the save out now, so that the French choice is on disk for the second session to
        // read.
        game::SaveLoad::Flush();
    }
    // Removes any kept answer and leaves the save alone, so the next session has to ask but still
    // finds a language.
    engine::Files::Delete(data + "/consent.json");
    // Boot would not do here: the game does not start while the sheet waits, so the loop below
    // waits for the sheet itself.
    Session s(data, [](app::SessionSettings& st) { st.consentSheet = true; });
    while (!s.SheetOpen() && s.session->GameTime() < 10) s.session->Step();
    ASSERT_TRUE(s.SheetOpen());
    EXPECT_EQ(LabelAt(s.Find({"ConsentCanvas", "ConsentSheet", "Card", "Title"}))->Text(), "Ta vie privée");
}

TEST(StoryLanguage, TheDeviceTableFallsBackToTheDefault) {
    const std::string data = apptest::FreshDataDir("language_table");
    Session s(data);
    ASSERT_TRUE(s.Boot());
    auto* m = s.Hub()->localisationManager;
    using L = engine::SystemLanguage;
    m->frenchIdentifier = m->germanIdentifier = m->spanishIdentifier = m->ptbrIdentifier = m->russianIdentifier = "";
    EXPECT_EQ(m->IdentifierFor(L::French), "en") << "every identifier empty but the default";
    EXPECT_EQ(m->IdentifierFor(L::Russian), "en");
    // The fields are read at each call, so setting two of them changes the answers at once: French
    // now gives "fr" and German "de", while Russian, not set here, still gives "en".
    m->frenchIdentifier = "fr";
    m->germanIdentifier = "de";
    EXPECT_EQ(m->IdentifierFor(L::French), "fr");
    EXPECT_EQ(m->IdentifierFor(L::German), "de");
    EXPECT_EQ(m->IdentifierFor(L::Russian), "en") << "an empty identifier gives the default";
    EXPECT_EQ(m->IdentifierFor(L::Italian), "en");
}

TEST(StoryLanguage, AnUnknownLanguageWarnsAndKeepsTheDefault) {
    const std::string data = apptest::FreshDataDir("language_unknown");
    engine::LogCapture log;
    // The unknown language comes in through the settings, so it is turned down during the start.
    // The game boots all the same and the only trace is the warning.
    Session s(data, [](app::SessionSettings& st) { st.language = "xx"; });
    ASSERT_TRUE(s.Boot());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[Localisation] The story has no language \"xx\": \"en\" is used."));
    EXPECT_EQ(s.Hub()->localisationManager->CurrentLanguage(), "en");
}

TEST(StoryLanguage, SwitchingFromTheSettingsRelabelsTheOpenScreenAndIsKept) {
    const std::string data = apptest::FreshDataDir("language_switch");
    // Set before the session is built, and equal to the renderer's size, so that the screens and
    // the saved pictures agree. The renderer is made outside the inner block and so outlives the
    // UI system that borrows it.
    engine::Screen::SetSize(540, 960);
    auto renderer = engine::Renderer::Offscreen(540, 960);
    {
        Session s(data, [](app::SessionSettings& st) {
            st.withVisuals = true;
            st.consentMode = platform::ConsentMode::Accept;
            st.autoplaySeed = 3;  // a bot answers the opening pages and the choices
        });
        auto ui = std::make_unique<engine::UiSystem>(s.session->Loop());
        ASSERT_TRUE(s.Boot());
        game::ConversationManagerArticy& cm = *s.session->Scene()->conversations;
        // Play until Maya's first line is in her open thread.
        game::NpcInfo* maya = s.session->Scene()->Conversant("Maya");
        while (maya->chatLog->empty() && s.session->GameTime() < 300) s.session->Step();
        (void)cm;
        // The wait above ends either with the line or after 300 game seconds. This tells them
        // apart and shows the session's error and the time reached.
        ASSERT_FALSE(maya->chatLog->empty()) << s.session->Error() << " at " << s.session->GameTime();
        s.Hub()->settingsScreen->SetActive();
        s.session->RunFor(1);
        // Both labels are looked up once and read again after the switch, so the test also asks
        // that the open screen is relabelled in place. If the switch built new labels, these
        // pointers would no longer stand for what is shown.
        engine::TextLabel* title = LabelAt(s.Find({"ServicesCanvas", "SettingsScreen", "Header", "Title"}));
        engine::TextLabel* sound = LabelAt(s.Find({"ServicesCanvas", "SettingsScreen", "Scroll", "Content",
                                                   "Row_SettingsSound", "Title"}));
        ASSERT_NE(title, nullptr);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(title->Text(), "Settings");

        // The French button of the language row.
        s.Press(s.Find({"ServicesCanvas", "SettingsScreen", "Scroll", "Content", "Row_SettingsLanguage", "Choices",
                        "Choice_SettingsLanguage_fr"}));
        // The renderer is attached for a single frame, just to have a picture to save. The long
        // runs before and after go without drawing.
        ui->SetRenderer(renderer.get());
        s.session->Step();
        ui->SetRenderer(nullptr);
        EXPECT_EQ(title->Text(), "Réglages");
        EXPECT_EQ(sound->Text(), "Son");
        const std::string shot = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/settings_fr.png";
        EXPECT_TRUE(renderer->SavePng(shot));

        // The thread under it shows Maya's line in French.
        s.Hub()->settingsScreen->SetInactive();
        s.session->RunFor(1);
        bool french = false;
        // Visible labels only (false), so French text in a hidden screen does not count: the
        // thread has to show it after the settings close. A fragment from the middle of the line
        // is enough to recognise it.
        for (engine::TextLabel* l : s.session->Scene()->root->GetComponentsInChildren<engine::TextLabel>(false))
            french = french || l->Text().find("tu dors pas encore") != std::string::npos;
        EXPECT_TRUE(french) << "the open thread's bubbles are shown again in French";
        ui->SetRenderer(renderer.get());
        s.session->Step();
        ui->SetRenderer(nullptr);
        EXPECT_TRUE(renderer->SavePng(std::string(ZODIRID_TEST_BINARY_DIR) + "/app/thread_fr.png"));

        // The side menu's video offer writes its own caption: it follows a switch made while it is open.
        s.Hub()->leftMenu->SetActive();
        s.session->RunFor(1);
        engine::TextLabel* video = nullptr;
        // Hidden labels are included. The label is known by its own name and its parent's, because
        // "Caption" alone could belong to another control.
        for (engine::TextLabel* l : s.Hub()->leftMenu->GetNode()->GetComponentsInChildren<engine::TextLabel>(true))
            if (l->GetNode()->Name() == "Caption" && l->GetNode()->Parent()->Name() == "VideoOffer") video = l;
        ASSERT_NE(video, nullptr);
        // A function and not a fixed list, since UiText answers in the current language: it has to
        // be asked again after every switch. Either text will do, as the video may or may not be
        // ready.
        auto offered = [&] {
            return std::vector<std::string>{game::UiText(game::ui::kVideoReady), game::UiText(game::ui::kVideoNotReady)};
        };
        // French comes last on purpose: the two checks after the loop compare with the English
        // texts, and would fail if "en" were the final language.
        for (const char* language : {"en", "fr"}) {
            s.Hub()->localisationManager->SetLanguageFromMenu(language);
            s.session->Step();
            s.session->Step();
            const auto texts = offered();
            EXPECT_NE(std::find(texts.begin(), texts.end(), video->Text()), texts.end())
                << language << ": " << video->Text();
        }
        // The loop alone would also pass if both the caption and UiText stayed in English. Ruling
        // out the two English texts shows that the language really changed.
        EXPECT_NE(video->Text(), std::string(game::ui::kVideoNotReady.english)) << "in French";
        EXPECT_NE(video->Text(), std::string(game::ui::kVideoReady.english)) << "in French";
        s.Hub()->leftMenu->SetInactive();
        // The UI system was built on the session's loop, so it goes before the session does.
        ui.reset();
    }
    {
        // Neither a language nor a bot is set here, so French can only come from the save of the
        // block above.
        Session again(data, [](app::SessionSettings& st) { st.withVisuals = true; });
        ASSERT_TRUE(again.Boot());
        EXPECT_EQ(again.Hub()->localisationManager->CurrentLanguage(), "fr") << "the save keeps the language";
        again.Hub()->settingsScreen->SetActive();
        again.session->RunFor(1);
        engine::TextLabel* title = LabelAt(again.Find({"ServicesCanvas", "SettingsScreen", "Header", "Title"}));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->Text(), "Réglages") << "the interface comes back in the save's language too";
    }
    // The same folder, whose save says French: the language in the settings has to win over it.
    Session asked(data, [](app::SessionSettings& st) { st.language = "en"; });
    ASSERT_TRUE(asked.Boot());
    EXPECT_EQ(asked.Hub()->localisationManager->CurrentLanguage(), "en")
        << "a language asked for on the command line wins over the save's";
}

// Switching the language re-renders the open thread in place: a phone showing the list stays on
// the list (it used to land in the last thread), a wide window keeps both side by side.
TEST(StoryLanguage, SwitchingWhileTheListShowsKeepsTheList) {
    // A tall and a wide window: 540 is less than 960, so `wide` is false and one screen shows at a
    // time; 1280 is more than 1024, so `wide` is true and both show.
    for (const auto& [width, height] : {std::pair{540, 960}, std::pair{1280, 1024}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        // The width is part of the name, giving "language_list_540" and "language_list_1280", so
        // the two turns do not share a save.
        const std::string data = apptest::FreshDataDir("language_list_" + std::to_string(width));
        engine::Screen::SetSize(width, height);
        Session s(data, [](app::SessionSettings& st) {
            st.withVisuals = true;
            st.consentMode = platform::ConsentMode::Accept;
            st.autoplaySeed = 3;
        });
        auto ui = std::make_unique<engine::UiSystem>(s.session->Loop());
        ASSERT_TRUE(s.Boot());
        game::NpcInfo* maya = s.session->Scene()->Conversant("Maya");
        while (maya->chatLog->empty() && s.session->GameTime() < 300) s.session->Step();
        ASSERT_FALSE(maya->chatLog->empty()) << s.session->Error();
        // Left running, the bot could open a thread by itself, and the check that the list still
        // shows would fail for a reason unrelated to the language.
        s.session->Bot()->SetEnabled(false);  // nobody opens a thread from here on
        engine::Node* root = s.session->Scene()->root;
        engine::Node* list = apptest::FindNamed(root, "ListScreen");
        engine::Node* thread = apptest::FindNamed(root, "ThreadScreen");
        ASSERT_NE(list, nullptr);
        ASSERT_NE(thread, nullptr);
        const bool wide = width > height;
        if (!wide) {
            // On the tall screen the thread is open at this point, so it is left by its own Back
            // button. The wide window has no such step, because its list is already beside the
            // thread.
            s.Press(apptest::FindNamed(thread, "Back"));
            s.session->RunFor(1);
            ASSERT_TRUE(list->ActiveInHierarchy());
            ASSERT_FALSE(thread->ActiveInHierarchy());
        }

        s.Hub()->settingsScreen->SetActive();
        s.session->RunFor(1);
        s.Press(s.Find({"ServicesCanvas", "SettingsScreen", "Scroll", "Content", "Row_SettingsLanguage", "Choices",
                        "Choice_SettingsLanguage_fr"}));
        s.session->Step();
        s.Hub()->settingsScreen->SetInactive();
        s.session->RunFor(1);
        EXPECT_EQ(s.Hub()->localisationManager->CurrentLanguage(), "fr");
        EXPECT_TRUE(list->ActiveInHierarchy()) << "the list is still what the phone shows";
        // Expected to equal `wide`: hidden on the 540x960 screen, showing on the 1280x1024 one.
        // ActiveInHierarchy also counts hidden parents, which ActiveSelf would miss.
        EXPECT_EQ(thread->ActiveInHierarchy(), wide);
        bool french = false;
        // Hidden labels are included here (true), since on the tall screen the thread is behind
        // the list and a search of visible labels would find nothing.
        for (engine::TextLabel* l : thread->GetComponentsInChildren<engine::TextLabel>(true))
            french = french || l->Text().find("tu dors pas encore") != std::string::npos;
        EXPECT_TRUE(french) << "the thread behind the list was built again in French";
        ui.reset();
    }
}

// ---- mute, achievements, share ----

TEST(MuteSwitch, TogglingSavesAndTheNextLaunchRestoresIt) {
    const std::string data = apptest::FreshDataDir("mute_switch");
    {
        Session s(data);
        ASSERT_TRUE(s.Boot());
        // Lets the start settle before the log capture below begins, so that the saves counted are
        // those of the toggles.
        s.session->RunFor(2);
        game::SoundManager& sound = *s.Hub()->soundManager;
        engine::LogCapture log;
        sound.ToggleMuteButton();
        EXPECT_EQ(engine::Audio::MasterVolume(), 0.0f);
        sound.ToggleMuteButton();
        EXPECT_EQ(engine::Audio::MasterVolume(), 1.0f);
        size_t saves = 0;
        // `rfind` from position 0 can match only at the very start, so this counts the records
        // that begin with the text. Two toggles so far have to give two.
        for (const auto& r : log.Records()) saves += r.text.rfind("Save byte size:", 0) == 0 ? 1 : 0;
        EXPECT_EQ(saves, 2u) << "each toggle saves";
        // The third toggle, after the count is taken: muted, unmuted, muted again. The session
        // therefore ends muted, which is what the next launch has to restore.
        sound.ToggleMuteButton();
        EXPECT_TRUE(sound.muteSound);
    }
    Session s(data);
    ASSERT_TRUE(s.Boot());
    EXPECT_TRUE(s.Hub()->soundManager->muteSound);
    EXPECT_EQ(engine::Audio::MasterVolume(), 0.0f);
    // The master volume is static and outlives the session, so the sound is turned on again for
    // whatever test runs next in this process.
    s.Hub()->soundManager->SetMuteButtonState(false);
}

TEST(Achievements, UnlockedOnceWithTheirDateAndKeptForTheNextLaunch) {
    const std::string data = apptest::FreshDataDir("achievements");
    std::string firstDate;
    {
        Session s(data);
        ASSERT_TRUE(s.Boot());
        game::SocialServicesManager& social = *s.Hub()->socialServicesManager;
        // Signing in is not finished when Boot returns; two frames are given for it. The unlocks
        // below get two frames each for the same reason.
        s.session->Step();
        s.session->Step();
        ASSERT_TRUE(social.GameServices()->IsAuthenticated()) << "signed in after the services start";
        engine::LogCapture log;
        // The story's key, not the service's id: "photos08" is listed by the service as
        // "ach_photos_eight". The second name has no such match and is ignored.
        social.UnlockAchievement("photos08");
        social.UnlockAchievement("nothing-like-it");
        s.session->Step();
        s.session->Step();
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Achievement unlocked, articyKey is: photos08"));
        auto unlocked = social.GameServices()->Unlocked();
        ASSERT_EQ(unlocked.size(), 1u) << "an unknown name unlocks nothing";
        EXPECT_EQ(unlocked[0].id, "ach_photos_eight");
        // Taken before the second unlock of the same achievement. The comparison after the next
        // launch thus covers two things: a repeated unlock does not renew the date, and the date
        // survives the restart.
        firstDate = unlocked[0].unlockedAt;
        EXPECT_FALSE(firstDate.empty());
        social.UnlockAchievement("photos08");
        s.session->Step();
        s.session->Step();
        EXPECT_EQ(social.GameServices()->Unlocked().size(), 1u);
    }
    Session s(data);
    ASSERT_TRUE(s.Boot());
    auto unlocked = s.Hub()->socialServicesManager->GameServices()->Unlocked();
    ASSERT_EQ(unlocked.size(), 1u);
    EXPECT_EQ(unlocked[0].unlockedAt, firstDate);
}

// An outside page that does not open (no browser opener, or no address in this build) says so in a
// notice, in the story's language.
TEST(OutsidePages, APageThatCannotOpenSaysSo) {
    const std::string data = apptest::FreshDataDir("outside_pages_notice");
    Session s(data);
    ASSERT_TRUE(s.Boot());
    game::GameManager& hub = *s.Hub();
    // Stands for a device with no browser: each attempt to open an address reports failure. The
    // opener is static, so the end of the test takes it away again.
    engine::Device::SetUrlOpener([](const std::string&) { return false; });
    hub.outsidePages.storeQV2 = "https://store.example.com/qv2";
    hub.outsidePages.supportPage = "";
    const struct {
        const char* language;
        // A pointer to a member function lets each row name the hub's action to run; the loop
        // calls it on this hub.
        void (game::GameManager::*open)();
        const char* text;
    } cases[] = {
        {"en", &game::GameManager::RateGame, "No web browser was found to open the page."},
        {"fr", &game::GameManager::RateGame, "Aucun navigateur web pour ouvrir la page."},
        {"en", &game::GameManager::OpenSupportPage, "This page is not available yet."},
    };
    engine::Node* notice = s.Find({"StoryNoticeCanvas", "StoryNotice"});
    ASSERT_NE(notice, nullptr);
    for (const auto& c : cases) {
        hub.localisationManager->ApplyLanguage(c.language);
        (hub.*c.open)();
        s.session->RunFor(0.5);
        EXPECT_TRUE(notice->ActiveSelf()) << c.text;
        EXPECT_EQ(LabelAt(notice)->Text(), c.text);
        // Long enough for the notice to go away by itself. It has to be gone before the next row,
        // or that row could find the previous notice still up.
        s.session->RunFor(5);
        EXPECT_FALSE(notice->ActiveSelf()) << "gone a few seconds later";
    }
    engine::Device::SetUrlOpener(nullptr);
}

// The photo viewer's hint names the gestures of the pointer last used: a mouse's, or a finger's (a
// touch screen, a phone's browser), in the story's language.
TEST(PhotoViewer, TheHintNamesTheGesturesOfThePointerInUse) {
    const std::string data = apptest::FreshDataDir("viewer_hint");
    Session s(data);
    ASSERT_TRUE(s.Boot());
    game::GameManager& hub = *s.Hub();
    hub.mediaContentManager->fullscreenImages->InitFullscreen("gold_kisses");
    engine::TextLabel* hint = LabelAt(apptest::FindNamed(hub.mediaContentManager->fullscreenImages->GetNode(), "Hint"));
    ASSERT_NE(hint, nullptr);
    // Feeds SDL events straight to the input, as a window's event loop would, so no window is
    // needed. Both events start zeroed and only the fields that matter here are filled in.
    auto press = [](bool finger) {
        SDL_Event down{}, up{};
        if (finger) {
            down.type = SDL_FINGERDOWN;
            up.type = SDL_FINGERUP;
            // SDL gives finger positions as fractions of the window and mouse positions in pixels.
            // With 540 by 960 passed below, 0.5 and 0.1 come to 270 and 96, nearly the same spot
            // as the mouse's 270 and 100.
            down.tfinger.x = up.tfinger.x = 0.5f;
            down.tfinger.y = up.tfinger.y = 0.1f;
        } else {
            down.type = SDL_MOUSEBUTTONDOWN;
            up.type = SDL_MOUSEBUTTONUP;
            down.button.button = up.button.button = SDL_BUTTON_LEFT;
            down.button.x = up.button.x = 270;
            down.button.y = up.button.y = 100;
        }
        engine::Input::Instance().HandleEvent(down, 540, 960);
        engine::Input::Instance().HandleEvent(up, 540, 960);
    };
    // Neighbouring rows change one thing at a time: the pointer, then the language, then the
    // pointer again. The last row returns to the mouse after a finger, so the hint must not stay
    // with touch once it has been used.
    const struct {
        bool finger;
        const char* language;
        const char* text;
    } cases[] = {
        {false, "en", "Scroll or double-click to zoom, drag to look around"},
        {true, "en", "Pinch or double-tap to zoom, drag to look around"},
        {true, "fr", "Pince ou touche deux fois pour zoomer, glisse pour te déplacer"},
        {false, "fr", "Molette ou double-clic pour zoomer, glisse pour te déplacer"},
    };
    for (const auto& c : cases) {
        hub.localisationManager->ApplyLanguage(c.language);
        press(c.finger);
        s.session->RunFor(0.2);
        EXPECT_EQ(hint->Text(), c.text) << (c.finger ? "a finger" : "a mouse") << ", " << c.language;
    }
    // The input is a single shared instance, so the pointer state left by these presses is cleared
    // for the next test.
    engine::Input::Instance().Reset();
}

TEST(ShareScreenshot, SavesAPngWhereThePlayerIsToldAndSaysSoWhenItCannot) {
    const std::string data = apptest::FreshDataDir("share");
    Session s(data);
    ASSERT_TRUE(s.Boot());
    auto* share = s.Find({"ShareManager"})->GetComponent<game::ShareManager>();
    std::vector<std::pair<std::string, bool>> told;
    // Collects every report in order, so the test can check both how many there were and what each
    // one said.
    share->onShared.AddListener([&](const std::string& path, bool copied) { told.push_back({path, copied}); });

    // A failed capture is reported too, with an empty path. That is the first entry in `told`, so
    // the shots below are entries 1 and 2.
    share->ShareScreenshot();  // no screen to capture in this run
    s.session->Step();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].first.empty());

    share->folder = data + "/Pictures";
    // Takes the place of the real screen capture: it writes a few bytes to the path it is given
    // and reports success. The hex escape ends at the P, which is not a hex digit.
    share->capture = [](const std::string& path) {
        std::ofstream(path, std::ios::binary) << "\x89PNG";
        return true;
    };
    // Its result is what arrives as `copied` in the report, checked on the first saved shot.
    share->copyToClipboard = [](const std::string&) { return true; };
    // Two shots with no frame between them, so they share the same moment of game time and have to
    // be given different file names.
    share->ShareScreenshot();
    share->ShareScreenshot();
    s.session->Step();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(engine::Files::DirectoryName(told[1].first), data + "/Pictures");
    EXPECT_TRUE(engine::Files::FileExists(told[1].first));
    EXPECT_TRUE(told[1].second);
    EXPECT_NE(told[1].first, told[2].first) << "two shots in one second do not overwrite each other";
}

}  // namespace

// The app going to the background and back reaches the ad service (a rewarded video's countdown stops
// while the app is hidden) and analytics (its queue goes out before the app may be ended); quitting
// flushes analytics too.
TEST(AppLifeCycle, PauseResumeAndQuitReachTheAdServiceAndAnalytics) {
    apptest::Scenario s("Routing");
    // The test keeps its own share of both fakes, so it can read what they recorded after handing
    // them to the managers.
    auto ads = std::make_shared<platform::FakeAdService>();
    s.Hub().adsManager->adService = ads;
    auto sink = std::make_shared<platform::MemoryAnalyticsSink>();
    s.Hub().analyticsManager->engineSink = sink;
    s.Hub().OnApplicationPause(true);
    EXPECT_EQ(ads->pauseStates, (std::vector<bool>{true})) << "hidden";
    EXPECT_EQ(sink->flushes, 1) << "analytics flushed when the app goes to the background";
    // Coming back must not flush: the count is 1 after the pause and exactly 2 after quitting, so
    // a flush on resume would make it 3.
    s.Hub().OnApplicationPause(false);
    EXPECT_EQ(ads->pauseStates, (std::vector<bool>{true, false})) << "shown again";
    s.Hub().OnApplicationQuit();
    EXPECT_EQ(sink->flushes, 2) << "and when it quits";
}
