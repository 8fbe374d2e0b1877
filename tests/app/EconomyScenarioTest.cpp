// The economy in a running game (scenario story, package Economy): every script method run ahead of
// time and for real, bad story calls, a premium response paid once across replays and a reload, the
// Currency lines of the transcript, the left menu's entries and the back key through the menus.
#include <gtest/gtest.h>

#include "ScenarioHarness.h"
#include "app/Autoplay.h"
#include "app/Transcript.h"
#include "dialogue/Database.h"
#include "engine/Device.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "game/economy/AdsManager.h"
#include "game/economy/HCRewardFeedback.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/persistence/SaveLoad.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/SocialServicesManager.h"
#include "game/story/ArticyMethodsManager.h"
#include "game/story/NpcInfo.h"
#include "game/story/PlayerInfo.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/LeftMenu.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/NavigationManager.h"
#include "game/ui/PanelTweener.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using apptest::Scenario;

namespace {

// Stand-ins that count what the script methods ask of the managers other work provides.
class CountingAds : public game::AdsManager {
public:
    // The reward keys in call order. A test can thus check which video was asked for as well as
    // how many.
    std::vector<std::string> shown;
    // The answer given to the story's availability check. It stays true in these tests, so the
    // story variable for a ready video is expected to end up true.
    bool loaded = true;
    void ShowRewardedAd(const std::string& key) override { shown.push_back(key); }
    bool IsRewardedVideoAvailable() const override { return loaded; }
};
class CountingAchievements : public game::SocialServicesManager {
public:
    std::vector<std::string> unlocked;
    // The name arrives as a view, so it is copied into a string that outlives the call.
    void UnlockAchievement(std::string_view name) override { unlocked.emplace_back(name); }
};
class CountingCloud : public game::SaveInCloudManager {
public:
    int uploads = 0;
    void TryToUploadSave() override { ++uploads; }
};

// A scenario of the Economy package with the UI laid out (no renderer), booted with the counting
// stand-ins in the hub.
struct EconomyGame {
    explicit EconomyGame(const std::string& flow, const std::string& transcriptFile = {})
        : s(
              flow, [](nlohmann::json& c) { c["beginning"]["package"] = "Economy"; }, /*boot=*/false) {
        engine::Screen::SetSize(540, 960);
        ui = std::make_unique<engine::UiSystem>(s.session->Loop());
        // The opener holds a pointer to this object, which must therefore stay where it was built.
        // It records the page and reports success, so no browser is needed.
        engine::Device::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        if (!transcriptFile.empty()) {
            std::string error;
            EXPECT_TRUE(transcript.Open(transcriptFile, &error)) << error;
        }
        if (!s.session->Begin()) {
            ADD_FAILURE() << "the session did not begin: " << s.session->Error();
            return;
        }
        // The wait is capped at 600 steps, so a load that never yields a scene fails the test
        // instead of hanging it.
        for (int i = 0; i < 600 && !s.session->Scene(); ++i) s.Step();
        if (!s.session->Scene()) {
            ADD_FAILURE() << "no scene: " << s.session->Error();
            return;
        }
        game::GameManager& hub = *s.Scene().hub;
        engine::Node* doubles = s.Scene().root->AddChild("Doubles");
        hub.adsManager = ads = doubles->AddComponent<CountingAds>();
        hub.socialServicesManager = achievements = doubles->AddComponent<CountingAchievements>();
        hub.saveInCloudManager = cloud = doubles->AddComponent<CountingCloud>();
        // Known pages are set before the story runs, so the recorded list can be compared with
        // them exactly.
        hub.outsidePages.storeQV2 = "https://store.example.com/qv2";
        hub.outsidePages.storeQVA = "https://store.example.com/qva";
        hub.outsidePages.instagramPage = "https://photos.example.com/maker";
        // This needs the scene's currency manager, so it can't happen earlier. Attached before the
        // story starts, it also sees a balance set by a test right after construction.
        if (!transcriptFile.empty()) transcript.AttachCurrency(*s.Scene().hardCurrency);
        for (int i = 0; i < 600 && !s.Started(); ++i) {
            s.Step();
            s.AttachRecorder();
        }
        EXPECT_TRUE(s.Started()) << s.session->Error();
        s.startedAt = s.session->GameTime();
    }
    // The opener is cleared first because it points into this object. The UI was built on the
    // session's loop, so it has to go before the session does.
    ~EconomyGame() {
        engine::Device::SetUrlOpener(nullptr);
        ui.reset();
    }

    game::HardCurrencyManager& Currency() { return *s.Hub().hardCurrencyManager; }
    // Returns copies in the order they were sent, so index 0 is the earliest event of that name.
    // Check the size before indexing, as the list may be empty.
    std::vector<game::AnalyticsEvent> Events(const std::string& name) {
        std::vector<game::AnalyticsEvent> found;
        for (const auto& e : s.Hub().analyticsManager->sentEvents)
            if (e.name == name) found.push_back(e);
        return found;
    }
    // A missing key yields a string. A test expecting text then shows "(missing)" in its failure,
    // and one expecting a number fails through the exception std::get throws.
    static game::AnalyticsValue Param(const game::AnalyticsEvent& e, const std::string& key) {
        for (const auto& [k, v] : e.parameters)
            if (k == key) return v;
        return std::string("(missing)");
    }
    bool Logged(const std::string& tech) { return s.LoggedAt(tech) >= 0; }
    // Finds a response among those on screen now, and gives null if it isn't there. Each link is
    // tested because a slot or its target may be null. Look the button up again after the story
    // moves on rather than keeping the pointer.
    game::ResponseButtonTemplate* Button(const std::string& tech) {
        for (auto* b : s.Scene().screen->currentDisplayedResponses)
            if (b && b->target && b->target->Target && b->target->Target->TechnicalName == tech) return b;
        return nullptr;
    }

    app::Transcript transcript;  // before the session: it outlives the listeners
    Scenario s;
    std::unique_ptr<engine::UiSystem> ui;
    CountingAds* ads = nullptr;
    CountingAchievements* achievements = nullptr;
    CountingCloud* cloud = nullptr;
    std::vector<std::string> opened;
};

}  // namespace

// Works in two halves around one pause. At the first line the counts must still be zero, although
// the look-ahead has passed over the instruction; after the flow has gone on they must be exactly
// one. A method that ignored the look-ahead would show up early in the first half, or as a double
// in the second.
TEST(EconomyScenario, ScriptMethodsDoNothingAheadOfTimeAndEverythingOnceForReal) {
    // Created before the game so that it also catches what is logged while the story starts.
    engine::LogCapture log;
    EconomyGame g("Methods");
    // The flow is paused on the first line: the forecast has already run the instruction after it.
    EXPECT_EQ(g.Currency().currentHardCurrency, 0) << "nothing granted by looking ahead";
    EXPECT_TRUE(g.ads->shown.empty()) << "no video shown by looking ahead";
    EXPECT_FALSE(g.s.Hub().shopScreen->stateIsActive) << "no menu opened by looking ahead";
    EXPECT_TRUE(g.opened.empty()) << "no page opened by looking ahead";
    EXPECT_TRUE(g.achievements->unlocked.empty()) << "no achievement by looking ahead";
    EXPECT_EQ(g.cloud->uploads, 0) << "no save uploaded by looking ahead";
    for (const char* name : {"hc_earned", "ad_presented", "choice_made", "step_reached", "story_reached", "name_chosen",
                             "premium_choice_presented"})
        EXPECT_TRUE(g.Events(name).empty()) << name << " sent by looking ahead";
    // This and the next check are the exceptions: the premium name and the video check do take
    // effect during the look-ahead.
    EXPECT_EQ(g.Currency().premiumChoiceNamePresented, "crew_premium") << "the premium name is kept ahead of time";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "CheckIfRVAvailable called")) << "the check runs ahead of time";

    ASSERT_TRUE(g.s.RunUntil([&] { return g.Logged("E_MethodsDone"); }, 60.0)) << "the flow goes on";
    EXPECT_EQ(g.Currency().currentHardCurrency, 100) << "InstagramReward granted once";
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(g.Events("hc_earned").size(), 1u);
    const auto earned = g.Events("hc_earned")[0];
    EXPECT_EQ(std::get<std::string>(EconomyGame::Param(earned, "context_of_offer")), "from flow");
    EXPECT_EQ(std::get<std::string>(EconomyGame::Param(earned, "name")), "insta");
    EXPECT_EQ(std::get<int32_t>(EconomyGame::Param(earned, "amount")), 100);
    EXPECT_EQ(g.ads->shown, std::vector<std::string>{"EndChapterReward"}) << "one video, for its reward key";
    EXPECT_EQ(g.s.Hub().adsManager->contextOfOffer, "zodirid ad");
    ASSERT_EQ(g.Events("ad_presented").size(), 1u);
    EXPECT_EQ(std::get<int32_t>(EconomyGame::Param(g.Events("ad_presented")[0], "hc_reward")), 50);
    // The lookup may find nothing, so the result is tested before it is read as a bool.
    const auto rv = g.s.Hub().Database()->GetGlobalVariables().Store().GetByFullName("player.rvadavailable");
    EXPECT_TRUE(rv && rv->AsBool()) << "the story learns that a video is ready";
    EXPECT_TRUE(g.s.Hub().shopScreen->stateIsActive) << "\"store\" opens the shop";
    // Comparing whole lists checks the order and the number of pages at once: a page opened twice
    // or out of turn fails.
    EXPECT_EQ(g.opened, (std::vector<std::string>{"https://store.example.com/qv2", "https://store.example.com/qva",
                                                  "https://photos.example.com/maker"}))
        << "rating, the QVA store page and the photo page, once each";
    EXPECT_EQ(g.achievements->unlocked, std::vector<std::string>{"name"});
    EXPECT_EQ(g.cloud->uploads, 1) << "SaveGame saves and tries one upload";
    for (const char* name : {"choice_made", "step_reached", "story_reached", "name_chosen", "premium_choice_presented"})
        EXPECT_EQ(g.Events(name).size(), 1u) << name << " sent once";
    EXPECT_EQ(std::get<int32_t>(EconomyGame::Param(g.Events("premium_choice_presented")[0], "choice_price")), 300);
    EXPECT_EQ(std::get<std::string>(EconomyGame::Param(g.Events("step_reached")[0], "step_name")), "010_Methods");
}

// One fragment makes four bad calls. Each must be logged with the method, the value it got and the
// fragment's name, so a writer can find the line, and none may stop the flow.
TEST(EconomyScenario, BadStoryCallsWarnNamingTheFragmentAndTheFlowGoesOn) {
    engine::LogCapture log;
    EconomyGame g("BadCalls");
    ASSERT_TRUE(g.s.RunUntil([&] { return g.Logged("E_BadDone"); }, 60.0)) << "the flow goes on";
    const char* warnings[] = {
        "[Story] AddToHardCurrency: no amount for key \"NoSuchGift\"; 0 added (fragment E_Bad)",
        "[Story] AddToHardCurrency: expects a hard-currency key, got the number 450; ignored (fragment E_Bad)",
        "[Story] OpenMenuFromFlow: unknown menu \"attic\"; nothing opened (fragment E_Bad)",
        "[Story] PlayAdFromFlow: expects a hard-currency key, got the number 12; ignored (fragment E_Bad)",
    };
    for (const char* w : warnings) EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, w)) << w;
    EXPECT_EQ(g.Currency().currentHardCurrency, 0) << "no change to the balance";
    EXPECT_TRUE(g.ads->shown.empty()) << "no video for a number";
    // Two calls tried to add currency, yet one event is expected. It comes from the unknown key,
    // which is reported with amount 0; the number 450 is refused before anything is sent.
    ASSERT_EQ(g.Events("hc_earned").size(), 1u) << "an unknown key still reports its 0";
    EXPECT_EQ(std::get<int32_t>(EconomyGame::Param(g.Events("hc_earned")[0], "amount")), 0);
}

// The balance goes 500 - 300 = 200 at the first choice and must stay at 200 through a second
// choice in the same game and a third after a reload. The first game runs in its own block, so it
// is gone before the second starts and before its transcript is read.
TEST(EconomyScenario, APremiumResponseIsPaidOnceThroughReplaysAndAReload) {
    const std::string transcriptPath = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/economy_premium.tsv";
    std::string saved;
    {
        EconomyGame g("Premium", transcriptPath);
        // The transcript is already attached, so this start balance becomes its first Currency
        // line.
        g.Currency().SetHC(500);
        ASSERT_TRUE(g.s.WaitForResponse("AnaThread", "E_Premium")) << "the premium response is offered";
        g.s.Step();
        game::ResponseButtonTemplate* premium = g.Button("E_Premium");
        ASSERT_NE(premium, nullptr);
        EXPECT_EQ(premium->choicePrice, 300);
        premium->DirectlyPlayResponseSelected();
        EXPECT_EQ(g.Currency().currentHardCurrency, 200) << "paid";
        ASSERT_EQ(g.Events("hc_spent").size(), 1u);
        EXPECT_EQ(std::get<std::string>(EconomyGame::Param(g.Events("hc_spent")[0], "name")), "lake_premium");
        const auto& paid = *g.s.Conversations().paidChoicesTechNames;
        // Exactly one entry is required, so a name stored twice fails as well as one not stored.
        EXPECT_EQ(std::count(paid.begin(), paid.end(), "E_Premium"), 1) << "remembered";

        // The same choice offered again: unlocked, free.
        ASSERT_TRUE(g.s.RunUntil([&] { return g.Logged("E_Again"); }, 60.0));
        ASSERT_TRUE(g.s.WaitForResponse("AnaThread", "E_Premium")) << "offered again";
        g.s.Step();
        // Fetched again because the earlier pointer belongs to the first offer's button.
        premium = g.Button("E_Premium");
        ASSERT_NE(premium, nullptr);
        EXPECT_TRUE(premium->AlreadyPaid());
        EXPECT_EQ(premium->choicePrice, 0) << "nothing to pay a second time";
        EXPECT_EQ(premium->priceLabel->LocaKey(), game::ResponseButtonTemplate::kPriceUnlockedKey);
        premium->DirectlyPlayResponseSelected();
        EXPECT_EQ(g.Currency().currentHardCurrency, 200) << "a replay never charges";
        // The free replay must not send a spending event either, so the count stays at the one
        // from the real payment.
        EXPECT_EQ(g.Events("hc_spent").size(), 1u);
        ASSERT_TRUE(g.s.RunUntil([&] { return g.s.Response("AnaThread", "E_Premium") != nullptr; }, 60.0));
        // Read in binary and written back the same way below, so the second game gets the very
        // bytes of the first one's save. This happens inside the block, after the choice has come
        // round a third time.
        std::ifstream in(game::SaveLoad::SaveFilePath("main"), std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(saved.empty()) << "the game saved";
    {
        // Back with that save: the balance and the paid choice come with it.
        Scenario s("Premium", [](nlohmann::json& c) { c["beginning"]["package"] = "Economy"; }, false);
        // The save must be in place before Boot, which is why the scenario was created unbooted. A
        // file stream doesn't create missing folders, so they are made first. The temporary stream
        // closes at the end of its statement, so the file is complete when the game reads it.
        std::filesystem::create_directories(std::filesystem::path(game::SaveLoad::SaveFilePath("main")).parent_path());
        std::ofstream(game::SaveLoad::SaveFilePath("main"), std::ios::binary) << saved;
        s.Boot();
        game::HardCurrencyManager& hc = *s.Hub().hardCurrencyManager;
        EXPECT_EQ(hc.currentHardCurrency, 200) << "the saved balance, through SetHC";
        EXPECT_EQ(hc.textHC.Value(), 200) << "and shown";
        ASSERT_TRUE(s.WaitForResponse("AnaThread", "E_Premium")) << "offered after the reload";
        s.Step();
        game::ResponseButtonTemplate* premium = nullptr;
        for (auto* b : s.Scene().screen->currentDisplayedResponses)
            if (b && b->target && b->target->Target && b->target->Target->TechnicalName == "E_Premium") premium = b;
        ASSERT_NE(premium, nullptr);
        EXPECT_TRUE(premium->AlreadyPaid()) << "still paid after a reload";
        premium->DirectlyPlayResponseSelected();
        EXPECT_EQ(hc.currentHardCurrency, 200) << "never charged twice";
    }
    // The transcript's Currency lines add up to the balance.
    std::ifstream lines(transcriptPath);
    std::string line;
    int64_t sum = 0;
    int currencyLines = 0;
    // Each line is split at tabs: field 2 is the kind, field 3 the balance after the change, and
    // field 4 the signed amount followed by its reason. Here the sum goes 0 + 500 = 500, then 500
    // - 300 = 200, and it must match field 3 at every step.
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string part; std::getline(ss, part, '\t');) f.push_back(part);
        // The size is tested first, so a shorter line is skipped before its fields are read.
        if (f.size() < 5 || f[2] != "Currency") continue;
        ++currencyLines;
        // Takes the text up to the first space; stoll understands the leading sign, so "+100
        // PremiumChoice01Gift" gives 100.
        sum += std::stoll(f[4].substr(0, f[4].find(' ')));
        EXPECT_EQ(std::to_string(sum), f[3]) << "the speaker is the new balance: " << line;
    }
    // The two free choices leave no line: one is in this transcript's game, and the other is
    // played after the reload, without a transcript.
    EXPECT_EQ(currencyLines, 2) << "the start balance and the one payment";
    EXPECT_EQ(sum, 200);
}

TEST(EconomyScenario, TheLeftMenuOpensScreensOrSaysTheyAreComingAndBackUnwindsTheMenus) {
    EconomyGame g("Methods");
    game::GameManager& hub = g.s.Hub();
    ASSERT_NE(hub.leftMenu, nullptr);
    // The hub holds the menu's panel; the menu logic is a separate component on the same node.
    auto* menu = hub.leftMenu->GetNode()->GetComponent<game::LeftMenu>();
    ASSERT_NE(menu, nullptr);
    hub.leftMenu->SetActive();
    g.s.Step(10);
    // Entries without a screen in this build are drawn as coming, and say so when clicked.
    EXPECT_TRUE(menu->IsEntryAvailable(game::LeftMenu::Entry::Shop)) << "the shop exists";
    EXPECT_FALSE(menu->entries[static_cast<size_t>(game::LeftMenu::Entry::Shop)].comingTag->ActiveSelf());
    // The loop finds out for itself which entries lack a screen, so it keeps working when one
    // gains a screen. If none is left, there is no note to wait for and the timing check is
    // skipped.
    bool sawComing = false;
    for (int i = 0; i < game::LeftMenu::kEntryCount; ++i) {
        const auto entry = static_cast<game::LeftMenu::Entry>(i);
        if (menu->IsEntryAvailable(entry)) continue;
        sawComing = true;
        EXPECT_TRUE(menu->entries[static_cast<size_t>(i)].comingTag->ActiveSelf()) << game::LeftMenu::EntryName(entry);
        menu->OpenEntry(entry);
        EXPECT_TRUE(menu->comingNote->ActiveSelf()) << "the coming note for " << game::LeftMenu::EntryName(entry);
    }
    if (sawComing) {
        // Each click shows the note again, so the wait starts after the last one.
        g.s.RunFor(2.5);
        EXPECT_FALSE(menu->comingNote->ActiveSelf()) << "the note goes after a moment";
    }
    // A screen bound later opens through its entry.
    int journalOpened = 0;
    // Binding an action is what makes an entry available. The counter is a local captured by
    // reference, so the action must not run after this test ends.
    menu->BindEntry(game::LeftMenu::Entry::Journal, [&] { ++journalOpened; });
    menu->OpenEntry(game::LeftMenu::Entry::Journal);
    EXPECT_EQ(journalOpened, 1);
    EXPECT_TRUE(menu->IsEntryAvailable(game::LeftMenu::Entry::Journal));

    // The shop over the menu: back closes the shop, then the menu, one press each.
    menu->OpenEntry(game::LeftMenu::Entry::Shop);
    g.s.Step(10);
    // The shop must be on top before the first press, since back acts on the topmost panel.
    EXPECT_TRUE(hub.navigationManager->IsOpenedAndAtTop(hub.shopScreen));
    // One press, then twelve steps so that the panel has closed before the state is checked or the
    // next press comes.
    auto back = [&] {
        engine::Input::Instance().KeyDown(engine::Key::Back);
        g.s.Step(12);
    };
    back();
    EXPECT_FALSE(hub.shopScreen->stateIsActive) << "first press: the shop";
    EXPECT_TRUE(hub.leftMenu->stateIsActive) << "the menu stays";
    // Closing the shop must put the menu back on top; otherwise the second press would have
    // nothing to close.
    EXPECT_TRUE(hub.navigationManager->IsOpenedAndAtTop(hub.leftMenu));
    back();
    EXPECT_FALSE(hub.leftMenu->stateIsActive) << "second press: the menu";
}

TEST(EconomyAutoplay, TheBotBuysAndTheCurrencyLinesAddUpToTheSavedBalance) {
    // The starter story: a welcome gift, a premium response and the night's gift before the interlude.
    apptest::FreshDataDir("data_economy_autoplay");
    // The whole starter story is played by the bot with a fixed seed. The exact Currency lines
    // expected below belong to this seed and this spending setting, so changing either may change
    // them.
    app::SessionSettings settings = apptest::StarterSettings();
    settings.backgroundLoad = false;
    settings.autoplaySeed = 3;
    settings.autoplaySpend = 1.0f;  // buys whatever it can
    settings.runFor = 3600.0;
    settings.transcriptFile = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/economy_autoplay.tsv";
    {
        // The session lives in its own block so that it has ended before the transcript and the
        // save are read.
        app::GameSession session(settings);
        ASSERT_TRUE(session.Begin()) << session.Error();
        while (!session.Finished()) session.Step();
        // There is a bot because a seed was set above. The check is fatal, as the next line
        // dereferences it.
        ASSERT_NE(session.Bot(), nullptr);
        EXPECT_EQ(session.Bot()->premiumResponsesBought, 1) << "the premium response, paid through its button";
    }
    std::ifstream lines(settings.transcriptFile);
    // Starting at 0 is right because the data directory is fresh, with no earlier balance. The
    // running balance is then 100, 0, 450 and 0.
    int64_t sum = 0;
    std::vector<std::string> texts;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string part; std::getline(ss, part, '\t');) f.push_back(part);
        if (f.size() < 5 || f[2] != "Currency") continue;
        sum += std::stoll(f[4].substr(0, f[4].find(' ')));
        EXPECT_EQ(f[3], std::to_string(sum)) << "each line's speaker is the balance so far";
        texts.push_back(f[4]);
    }
    // With every offer bought, the night's gift pays the first interlude's skip.
    EXPECT_EQ(texts, (std::vector<std::string>{"+100 PremiumChoice01Gift", "-100 PremiumChap08Price",
                                               "+450 Chapter01EndGift", "-450 ChapterSkipPrice"}));
    // Loaded from disk rather than taken from the session, so this checks what a player would come
    // back to.
    std::optional<game::EntireSaveStructureNSS> saved;
    ASSERT_TRUE(game::SaveLoad::TryLoadLocalSaveInStructureNSS(saved, "main"));
    EXPECT_EQ(saved->HardCurrency, sum) << "the lines add up to the saved balance";
    ASSERT_TRUE(saved->PaidChoicesTechNames);
    EXPECT_EQ(*saved->PaidChoicesTechNames, std::vector<std::string>{"Crew_Cabin"}) << "the paid choice is saved";
}

TEST(EconomyScenario, TheRatingWatcherAndProfilePicturesByName) {
    EconomyGame g("Methods");
    game::GameManager& hub = g.s.Hub();
    auto& variables = hub.Database()->GetGlobalVariables();
    ASSERT_FALSE(hub.hasAlreadyRated);
    // The value is true, just as a real rating would be, so only the variable's name can explain
    // why it is ignored.
    g.s.Scene().scriptMethods->OnStoryVariableChanged("player.name", dialogue::Value(true));
    EXPECT_FALSE(hub.hasAlreadyRated) << "another variable is ignored";
    // Set through the story's variables instead of by a direct call, so this also proves that the
    // watcher is connected to them.
    variables.SetByFullName("player.rating", dialogue::Value(true));
    EXPECT_TRUE(hub.hasAlreadyRated) << "the story's rating sets the flag";
    variables.SetByFullName("player.rating", dialogue::Value(false));
    EXPECT_TRUE(hub.hasAlreadyRated) << "and false never clears it";

    game::NpcInfo& ana = g.s.Thread("AnaThread");
    // The lists are replaced with known ones. A picture can be named by the last part of its path,
    // as "ana_beach" for "portraits/ana_beach", or by the whole path, as the player's row does.
    ana.profilePictures.pictures = {"portraits/ana", "portraits/ana_beach"};
    ana.profilePictures.currentIndex = 0;
    g.s.Conversations().playerInfo->profilePictures.pictures = {"portraits/me", "portraits/me_hat"};
    struct Case {
        const char* character;
        const char* picture;
        const char* warning;  // null: changes
    };
    // The rows share state and must run in this order. The first switches the picture; the second
    // asks for the same one again, so nothing changes and it must warn.
    const Case cases[] = {
        {"AnaThread", "ana_beach", nullptr},
        {"AnaThread", "ana_beach", "Profile picture tried to change but didn't for character: AnaThread"},
        {"AnaThread", "no_such_picture", "Profile picture tried to change but didn't for character: AnaThread"},
        {"<Player>", "portraits/me_hat", nullptr},
        {"Nobody", "ana_beach", "Couldn't find a character named Nobody to SetProfilePicture."},
    };
    // Called here as the story's instruction would be, outside a look-ahead (the flow player's last
    // look-ahead leaves the flag set until the next script runs).
    game::ArticyMethodsManager& methods = *g.s.Scene().scriptMethods;
    methods.IsCalledInForecast = false;
    for (const Case& c : cases) {
        // A new capture for each row, so a warning from the row before can't satisfy or spoil this
        // one.
        engine::LogCapture log;
        methods.SetProfilePicture(c.character, c.picture);
        if (c.warning) {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, c.warning)) << c.character << " " << c.picture;
        } else {
            EXPECT_EQ(log.Count(engine::LogLevel::Warning, ""), 0) << c.character << " " << c.picture;
        }
    }
    EXPECT_EQ(ana.profilePictures.Current(), "portraits/ana_beach");
    EXPECT_EQ(g.s.Conversations().playerInfo->profilePictures.Current(), "portraits/me_hat") << "the player tag";

    // The flow player looking ahead past a portrait switch changes nothing.
    methods.IsCalledInForecast = true;
    // "ana" is in the list and isn't the current picture, so this call would succeed outside a
    // look-ahead. Only the flag can hold it back.
    methods.SetProfilePicture("AnaThread", "ana");
    methods.IsCalledInForecast = false;
    EXPECT_EQ(ana.profilePictures.Current(), "portraits/ana_beach") << "nothing while looking ahead";
}

// A story gift is paid once per save: a replayed chapter reaching it again pays nothing, and a price
// the balance lacks opens the shop saying how much is missing.
TEST(EconomyScenario, AStoryGiftIsPaidOncePerSaveAndTheShopSaysWhatIsMissing) {
    EconomyGame g("Methods");
    game::ArticyMethodsManager& methods = *g.s.Scene().scriptMethods;
    game::HardCurrencyManager& hc = *g.s.Scene().hardCurrency;
    // The look-ahead flag may still be set from the flow player. Left on, it would turn the direct
    // calls below into look-ahead calls that pay nothing.
    methods.IsCalledInForecast = false;
    hc.SetHC(0);
    // The amount is read from its key instead of being written here, so the test survives a change
    // of price; it only has to be above zero for the sums to mean anything.
    const int32_t gift = hc.GetHCFromKey("Chapter01EndGift");
    ASSERT_GT(gift, 0);
    // The key chooses the amount and the second argument identifies the gift. The repeated
    // identifier pays nothing, while a new one with the same key pays again, giving gift + gift.
    methods.AddToHardCurrency("Chapter01EndGift", "chapter01_end");
    methods.AddToHardCurrency("Chapter01EndGift", "chapter01_end");  // the chapter replayed
    EXPECT_EQ(hc.currentHardCurrency, gift) << "paid once";
    methods.AddToHardCurrency("Chapter01EndGift", "chapter02_end");
    EXPECT_EQ(hc.currentHardCurrency, 2 * gift) << "another gift of the same amount is its own";
    g.s.Hub().SaveGame();
    // The list is tested before it is dereferenced. The comparison then expects each identifier
    // once, in the order given, even though the first was asked for twice.
    ASSERT_TRUE(g.s.Hub().currentEntireSaveNSS->StoryGiftsGiven);
    EXPECT_EQ(*g.s.Hub().currentEntireSaveNSS->StoryGiftsGiven,
              (std::vector<std::string>{"chapter01_end", "chapter02_end"}));

    // The balance is 2 * gift and the price is 175 more, so the purchase is refused and the
    // shortfall is (2 * gift + 175) - 2 * gift = 175.
    EXPECT_FALSE(hc.SpendHC(2 * gift + 175, "PremiumChap12Price"));
    EXPECT_EQ(hc.shortfall, 175) << "the shop is told what is missing";
}

TEST(EconomyScenario, ASaveWithANegativeBalanceLoadsAsZeroAndSaysSo) {
    engine::LogCapture log;
    Scenario s("Premium", [](nlohmann::json& c) { c["beginning"]["package"] = "Economy"; }, false);
    game::EntireSaveStructureNSS save;
    // A position and its chapters are filled in so that the game has a place in the story to
    // resume from; the balance is the only bad value.
    save.LastPositionInFlow = "E_Ask";
    save.LoadedChapters = {"All_Time_Refs", "Economy"};
    save.HardCurrency = -40;  // a damaged or hand-edited file
    // Written before Boot, so the game finds it as its own save.
    game::SaveLoad::SaveDataToJSON(save, game::SaveLoad::SaveFilePath("main"));
    s.Boot();
    // The balance is corrected while loading, so -40 becomes 0 both in the manager and in the
    // counter the player sees.
    EXPECT_EQ(s.Hub().hardCurrencyManager->currentHardCurrency, 0) << "a sane balance";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "HC balance -40 can't be negative: set to 0"));
    EXPECT_EQ(s.Hub().hardCurrencyManager->textHC.Value(), 0) << "and that is what the counters show";
}
