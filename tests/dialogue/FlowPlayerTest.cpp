// Flow semantics on the "flow" fixture (tests/dialogue/fixtures/flow/) and small inline stories:
// forecasts never change real variables, played instructions run once, condition nodes choose
// their output, hubs and jumps are passed, and the callbacks may drive the flow themselves.
#include "DialogueTestSupport.h"

using namespace dialogue;
using namespace dialogue::testing;

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so the variables, recorded calls and
// pauses of one test never reach the next. The db member is declared before player, so the player
// built on it is destroyed first.
class FlowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        db = LoadFixture("flow");
        // A fatal failure in SetUp keeps the test body from running, so the tests may use db and
        // player without checking them again.
        ASSERT_NE(db, nullptr);
        ASSERT_TRUE(db->LoadPackage("Chapter_01"));
        ASSERT_TRUE(db->LoadPackage("Chapter_02"));
        player = std::make_unique<ArticyFlowPlayer>(*db);
        player->SetMethodProvider(&provider);
        // Pauses are kept as tech names in the order they arrive; the tests compare this list to
        // prove the path taken through the flow.
        player->OnFlowPlayerPaused = [this](ArticyObject* o) { paused.push_back(o->TechnicalName); };
        vars = &db->GetGlobalVariables();
    }
    std::unique_ptr<ArticyDatabase> db;
    std::unique_ptr<ArticyFlowPlayer> player;
    RecordingProvider provider;
    ArticyGlobalVariables* vars = nullptr;
    std::vector<std::string> paused;
};

// Follows player.attempts through one choice: it is 1 at the start, 2 inside the forecast, 1 again
// while paused on Greeting, and 2 for good once Yes is played.
TEST_F(FlowFixture, ForecastSeesShadowChangesButNeverChangesRealVariables) {
    int changes = 0;
    // Registered before StartOn, so a change that leaked out of the very first forecast would be
    // counted too.
    vars->Store().AddListener("player.attempts", [&](const std::string&, const Value&) { ++changes; });
    player->StartOn(db->GetObject("Chapter_01"));

    ASSERT_EQ(paused, std::vector<std::string>{"Greeting"}) << "starting on a flow pauses on its first fragment";
    // The instruction after Greeting adds 1 to attempts: the forecast's conditions see 2.
    EXPECT_EQ(ValidTargets(*player), (std::vector<std::string>{"Yes", "SecondTry", "Who"}))
        << "'attempts == 2' holds in the forecast, 'attempts == 1' does not";
    const Branch* never = BranchTo(*player, "Never");
    ASSERT_NE(never, nullptr) << "invalid branches are still listed";
    EXPECT_FALSE(never->IsValid);
    EXPECT_EQ(vars->GetInt("player.attempts"), 1) << "the forecast restored the real value";
    EXPECT_EQ(changes, 0) << "no listener fires during a forecast";
    // Fatal, because front() on an empty vector is undefined behaviour.
    ASSERT_FALSE(provider.calls.empty());
    EXPECT_TRUE(provider.calls.front().forecast) << "methods called while forecasting see IsCalledInForecast";
    EXPECT_TRUE(provider.Real().empty()) << "nothing ran for real yet";

    // Playing runs what lies between Greeting and Yes for real and then pauses on Yes, which
    // starts a new forecast. That forecast may call methods and set variables as well, but only in
    // the shadow, so Real() and zidu.met do not show it.
    player->Play(*BranchTo(*player, "Yes"));
    EXPECT_EQ(vars->GetInt("player.attempts"), 2) << "playing the branch ran its instruction once";
    EXPECT_EQ(changes, 1) << "the listener fired once, for the real change";
    EXPECT_EQ(provider.Real(), std::vector<std::string>{"AnalyticsStepReached 010_Greeting"});
    EXPECT_FALSE(vars->GetBool("zidu.met")) << "the instruction after Yes ran only in the forecast so far";
    player->Continue();
    EXPECT_TRUE(vars->GetBool("zidu.met")) << "leaving Yes ran it for real";
}

// Walks both choices to the end of the story. Leaving Yes sets zidu.met, and that run goes through
// Met, while the run through Who goes through NotMet; from ChapterTwo on the two runs are the
// same.
TEST_F(FlowFixture, HubsConditionNodesAndJumpsAcrossPackages) {
    struct Case {
        const char* choice;
        std::vector<std::string> then;  // pauses after the choice, each continued
    };
    const Case cases[] = {
        {"Yes", {"Yes", "Great", "After", "Met", "ChapterTwo", "Thinking", "ThinkingAgain"}},
        {"Who", {"Who", "NotMet", "ChapterTwo", "Thinking", "ThinkingAgain"}},
    };
    for (const Case& c : cases) {
        // Both cases share one database, and the first leaves attempts at 2 and zidu.met true. The
        // reset has to come before StartOn, which forecasts from the current values: without it
        // the second run would see 3 attempts in its forecast.
        vars->ResetToDefaults();
        paused.clear();
        player->StartOn(db->GetObject("Chapter_01"));
        player->Play(*BranchTo(*player, c.choice));
        // Starts at 1 because Play has already delivered then[0]. The Yes case has seven names and
        // so takes six Continue calls; the Who case has five and takes four.
        for (std::size_t i = 1; i < c.then.size(); ++i) player->Continue();
        // StartOn adds the pause on Greeting before any choice, so it leads each expected list.
        std::vector<std::string> expected{"Greeting"};
        expected.insert(expected.end(), c.then.begin(), c.then.end());
        EXPECT_EQ(paused, expected) << "choice " << c.choice;
        EXPECT_TRUE(player->AvailableBranches().empty()) << "the flow ended after " << c.choice;
        player->Continue();
        EXPECT_EQ(paused.size(), expected.size()) << "continuing at the end does nothing";
    }
}

// Unloading a package affects lookups by name, not the connections that the player follows.
TEST_F(FlowFixture, FlowPassesUnloadedPackagesButLookupsDoNot) {
    ASSERT_TRUE(db->UnloadPackage("Chapter_02"));
    EXPECT_EQ(db->GetObject("Thinking"), nullptr) << "objects of an unloaded package are hidden";
    EXPECT_EQ(db->GetLoadedPackagesNames(), (std::vector<std::string>{"All_Time_Refs", "Chapter_01"}));
    EXPECT_EQ(db->GetPackagesNames(), (std::vector<std::string>{"All_Time_Refs", "Chapter_01", "Chapter_02"}));
    // ChapterTwo can still be looked up here because it does not belong to the unloaded
    // Chapter_02. Starting on a fragment pauses on that fragment itself, so a single Continue
    // takes the jump.
    player->StartOn(db->GetObject("ChapterTwo"));
    player->Continue();
    ASSERT_EQ(paused.back(), "Thinking") << "the jump still leads into the unloaded package";
    // The player holds a real object although GetObject("Thinking") gives nullptr, so code that
    // handles a pause cannot count on finding the current object again by name.
    EXPECT_FALSE(db->IsInLoadedPackage(player->CurrentObject()));
}

TEST_F(FlowFixture, RealVariableChangeWhilePausedRefreshesBranches) {
    player->StartOn(db->GetObject("Chapter_01"));
    ASSERT_EQ(ValidTargets(*player).size(), 3u);
    // The forecast adds 1 to whatever the real value is. Starting from 1 it sees 2 and SecondTry
    // is valid; from 0 it sees 1 and Never takes its place. The number of valid branches stays
    // three, so the names have to be compared.
    vars->SetByFullName("player.attempts", Value(0));  // the instruction makes it 1 in the forecast
    EXPECT_EQ(ValidTargets(*player), (std::vector<std::string>{"Yes", "Never", "Who"}))
        << "branches are forecast again after a real change";
}

TEST_F(FlowFixture, BranchOfAnEarlierPauseIsIgnored) {
    LogLines log;
    player->StartOn(db->GetObject("Chapter_01"));
    // Copied by value, because playing Yes replaces the player's branch list and a pointer into it
    // would no longer be good. The copy is what a user interface would hold if it answered too
    // late.
    const Branch who = *BranchTo(*player, "Who");
    player->Play(*BranchTo(*player, "Yes"));
    player->Play(who);
    EXPECT_EQ(paused.back(), "Yes") << "the stale branch was not played";
    EXPECT_EQ(log.Count(LogLevel::Warning, "earlier pause"), 1);
}

// Reads the same data by several routes: typed properties, property paths given as strings, and
// GetFeature by type. They have to agree, including after a set.
TEST_F(FlowFixture, FeaturesOfTemplatesAndTheirDefaults) {
    auto* greeting = db->GetObject<Template_NPC>("Greeting");
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(greeting->Text(), "Hi Sam!") << "text tokens resolve";
    EXPECT_EQ(greeting->Template().Feature_AI().Writing_AI(), "2-3");
    EXPECT_TRUE(greeting->Template().Feature_Seen().Must_Be_Seen());
    EXPECT_FALSE(greeting->Template().Feature_Sent().Never_Sent()) << "unset properties keep defaults";
    EXPECT_EQ(greeting->Template().getProp("Feature_Date.Date_From_Last_Message").AsString(), "d1h8");
    // A set succeeds only if the property exists and the value has its type: the string "5" is
    // taken, the int 5 and the unknown name Nope are refused. The later read through
    // GetFeatureFeature_AI shows that both routes reach one stored value and that the refusals
    // left it alone.
    EXPECT_TRUE(greeting->Template().setProp("Feature_AI.Writing_AI", Value("5")));
    EXPECT_FALSE(greeting->Template().setProp("Feature_AI.Writing_AI", Value(5))) << "wrong type is refused";
    EXPECT_FALSE(greeting->Template().setProp("Feature_AI.Nope", Value("5")));
    EXPECT_EQ(greeting->GetFeatureFeature_AI()->Writing_AI(), "5");
    EXPECT_EQ(greeting->SpeakerEntity()->TechnicalName, "Leo");
    EXPECT_EQ(greeting->SpeakerEntity()->TemplateName(), "DefaultMainCharacterTemplate");

    auto* yes = db->GetObject<DialogueFragment>("Yes");
    EXPECT_EQ(yes->MenuText(), "Yes!");
    EXPECT_EQ(yes->LocaKey_MenuText(), "Yes.MenuText");
    // GetFeature gives nullptr for a feature that the object's template does not have, so callers
    // have to check it. A feature that the template has but the story leaves unset reads as
    // defaults instead.
    EXPECT_EQ(yes->GetFeature<Feature_AIFeature>(), nullptr) << "a PC line has no AI feature";
    auto* second = db->GetObject("SecondTry")->GetFeature<Feature_ChoicesFeature>();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->Choice_Locked());
    EXPECT_EQ(second->Choice_Price(), "PremiumChap12Price");

    ArticyObject* thinking = db->GetObject("Thinking");
    auto* skipper = thinking->As<Template_Thought>();
    ASSERT_NE(skipper, nullptr);
    // A reference property resolves to the very object that the lookup by name returns, so plain
    // pointer comparison is enough.
    EXPECT_EQ(skipper->GetFeatureFeature_Skip()->Jump_To_If_Already_Seen(), db->GetObject("ThinkingAgain"))
        << "a template names its features";
    EXPECT_EQ(thinking->GetFeature<Feature_ConversantFeature>()->Different_Conversant(), db->GetObject("Leo"));
    EXPECT_TRUE(thinking->GetFeature<Feature_No_DelayFeature>()->No_Delay());
    // Here the feature itself exists and only its target is null, which is why the chain may call
    // through GetFeature without a check.
    EXPECT_EQ(db->GetObject("ThinkingAgain")->GetFeature<Feature_SkipFeature>()->Jump_To_If_Already_Seen(), nullptr)
        << "an empty skip target is no object";
    // Compares with a small tolerance, since 2.7 has no exact binary form.
    EXPECT_FLOAT_EQ(
        db->GetObject<Template_Interlude>("ChapterTwo")->Template().Feature_Chapter_Reached().Number_Chapter_Reached(),
        2.7f);
    EXPECT_EQ(db->GetObject("Great")->As<Template_PC>(), nullptr) << "Leo's lines are NPC lines";
}

// A long chain of fragments whose pause callback continues at once: the nesting is bounded and
// every fragment is still delivered, in order.
TEST(FlowPlayerNesting, CallbackThatContinuesAtOnceDeliversEveryPause) {
    std::string source = "package P\nentity A \"A\"\nflow Long\n";
    // The lines carry no names of their own, so their tech names come from the flow and their
    // position: the first is Long_001 and the last Long_2000, with at least three digits.
    for (int i = 0; i < 2000; ++i) source += "    A: line " + std::to_string(i) + "\n";
    auto db = CompileInline(source);
    ASSERT_NE(db, nullptr);
    ArticyFlowPlayer player(*db);
    std::vector<std::string> seen;
    // Continue is called while the player is still delivering the pause, so each pause would nest
    // in the one before if the player did not bound it; 2000 levels could exhaust the stack. On
    // the last fragment the call has nowhere to go and adds no entry.
    player.OnFlowPlayerPaused = [&](ArticyObject* o) {
        seen.push_back(o->TechnicalName);
        player.Continue();
    };
    player.StartOn(db->GetObject("Long"));
    // Fatal, so that front() and back() are not reached with an empty list.
    ASSERT_EQ(seen.size(), 2000u);
    EXPECT_EQ(seen.front(), "Long_001");
    EXPECT_EQ(seen.back(), "Long_2000");
}

TEST(FlowPlayerLimits, LoopWithoutFragmentsStopsWithAnError) {
    LogLines log;
    // After the fragment the path runs hub, SaveGame, jump and back to the hub, with no fragment
    // to stop on. The forecast has to give up by itself, otherwise StartOn would never return.
    auto db = CompileInline(
        "package P\nentity A \"A\"\nflow Loop\n    A: start\n    hub Again\n    do SaveGame()\n    -> Again\n");
    ASSERT_NE(db, nullptr);
    ArticyFlowPlayer player(*db);
    RecordingProvider provider;
    player.SetMethodProvider(&provider);
    player.StartOn(db->GetObject("Loop"));
    EXPECT_TRUE(player.AvailableBranches().empty()) << "a loop leads to no fragment";
    // At least one error is asked for, so the test does not depend on how often the loop is
    // explored.
    EXPECT_GE(log.Count(LogLevel::Error, "too many objects"), 1);
    player.Continue();
    // SaveGame may appear among the recorded forecast calls, so only the real ones are checked. A
    // path that reaches the end of its flow is different: Continue does run its instructions, as
    // the next test shows.
    EXPECT_TRUE(provider.Real().empty()) << "nothing is played from a pause without branches";
}

// The instructions after a flow's last fragment (an ending's) run once, for real, when the flow is
// continued from that fragment; continuing again runs nothing more.
TEST(FlowPlayerPlay, ContinuingFromTheLastFragmentRunsTheInstructionsToTheEndOnce) {
    auto db = CompileInline(
        "package P\nentity A \"A\"\nflow F\n    A: The end\n    do ReachEnding(\"lights\"); SaveGame()\n");
    ASSERT_NE(db, nullptr);
    ArticyFlowPlayer player(*db);
    RecordingProvider provider;
    player.SetMethodProvider(&provider);
    player.StartOn(db->GetObject("F"));
    // An empty branch list alone does not mean that nothing is left to run: here two method calls
    // still wait between the fragment and the end.
    EXPECT_TRUE(player.AvailableBranches().empty()) << "no fragment after the last one";
    EXPECT_TRUE(provider.Real().empty()) << "the forecast runs nothing for real";
    player.Continue();
    ASSERT_EQ(provider.Real().size(), 2u) << "the last instruction ran";
    EXPECT_EQ(provider.Real()[0], "ReachEnding lights");
    player.Continue();
    EXPECT_EQ(provider.Real().size(), 2u) << "once only";
}

// The story's own pattern: ask whether an ad is ready, then offer what fits. The answer may change
// between the forecast and the pick (an ad loads in the background); the flow must never arrive at
// a line that was not offered.
TEST(FlowPlayerPlay, ABranchArrivesAtItsTargetOrIsRefused) {
    // Tech names count the fragments in source order, so Hello is F_001, Watch an ad is F_002 and
    // No ad is F_003. The variable has no default and starts false, which makes F_003 the first
    // offer.
    const char* story =
        "package P\nentity A \"A\"\nentity Me \"Me\"\nvariables player\n    bool rvadavailable\nflow F\n"
        "    A: Hello\n    do CheckIfRVAvailable()\n    if player.rvadavailable\n        Me: Watch an ad\n"
        "    else\n        Me: No ad\n";
    struct Case {
        const char* what;
        bool changeBeforePick;  // the variable changes while the offer is shown
        bool changeOnTheWay;    // the real method call changes it during the play
    };
    const Case cases[] = {
        {"nothing changes", false, false},
        {"changed before the pick", true, false},
        {"changed by the call on the way", false, true},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, as are the database and player, so the warning count and the
        // variable start afresh for each case.
        LogLines log;
        auto db = CompileInline(story);
        ASSERT_NE(db, nullptr);
        ArticyFlowPlayer player(*db);
        RecordingProvider provider;
        player.SetMethodProvider(&provider);
        auto& vars = db->GetGlobalVariables();
        // The hook may be set before StartOn because the provider skips it in forecasts; it first
        // acts when Play makes the real call, after the offer was made but before the condition is
        // reached.
        if (c.changeOnTheWay)
            provider.onRealCheckIfRVAvailable = [&] { vars.Store().SetByFullName("player.rvadavailable", Value(true)); };
        std::vector<std::string> paused;
        int updates = 0;
        player.OnFlowPlayerPaused = [&](ArticyObject* o) { paused.push_back(o->TechnicalName); };
        player.OnBranchesUpdated = [&](const std::vector<Branch>&) { ++updates; };
        player.StartOn(db->GetObject("F"));
        ASSERT_EQ(ValidTargets(player), std::vector<std::string>{"F_003"}) << c.what << ": 'No ad' is offered";
        // A copy, since the player forecasts again when a variable changes and its list is then
        // replaced.
        const Branch offered = *BranchTo(player, "F_003");
        if (c.changeBeforePick) vars.Store().SetByFullName("player.rvadavailable", Value(true));
        // Read after the early change, so that the comparison below counts only updates made by
        // Play itself.
        const int updatesBefore = updates;
        const bool played = player.Play(offered);
        if (!c.changeBeforePick && !c.changeOnTheWay) {
            EXPECT_TRUE(played) << c.what;
            EXPECT_EQ(paused.back(), "F_003") << c.what;
            continue;
        }
        EXPECT_FALSE(played) << c.what << ": refused";
        // A refused play delivers no pause, not even F_001 a second time.
        EXPECT_EQ(paused, std::vector<std::string>{"F_001"}) << c.what << ": no line nobody chose";
        EXPECT_EQ(player.CurrentObject()->TechnicalName, "F_001") << c.what << ": still on the pause";
        EXPECT_EQ(log.Count(LogLevel::Warning, "The branch to 'F_003' is not played"), 1) << c.what;
        EXPECT_GT(updates, updatesBefore) << c.what << ": the branches were forecast again";
        // Refusing does not undo the variable: it stays true, whether the test or the method call
        // set it, so the condition now leads to F_002.
        EXPECT_EQ(ValidTargets(player), std::vector<std::string>{"F_002"}) << c.what << ": 'Watch an ad' is offered";
        EXPECT_TRUE(player.Play(*BranchTo(player, "F_002"))) << c.what;
        EXPECT_EQ(paused.back(), "F_002") << c.what;
    }
}

// Compares both ways of continuing from the same restored state, n = 1. Continue runs the
// increment, gets 2 and arrives at Twice; ContinueWithInstructionsDone leaves n at 1 and arrives
// at Once. Running the increment again after a restore would thus count it twice and change the
// line.
TEST(FlowPlayerPlay, ContinuingWithInstructionsDoneRunsNoneAndFollowsTheLiveValues) {
    // The increment after Hello already ran before a save; the restored value is 1.
    const char* story =
        "package P\nentity A \"A\"\nvariables player\n    int n\nflow F\n"
        "    A: Hello\n    do player.n += 1\n    if player.n == 1\n        A: Once\n    else\n        A: Twice\n";
    for (const bool done : {true, false}) {
        auto db = CompileInline(story);
        ASSERT_NE(db, nullptr);
        ArticyFlowPlayer player(*db);
        std::vector<std::string> paused;
        player.OnFlowPlayerPaused = [&](ArticyObject* o) { paused.push_back(o->TechnicalName); };
        player.StartOn(db->GetObject("F"));
        auto& vars = db->GetGlobalVariables();
        // Set while the player is paused on Hello, as a restored save would do. The forecast made
        // by StartOn started from 0, so the result must come from the new value.
        vars.Store().SetByFullName("player.n", Value(1));
        if (done)
            player.ContinueWithInstructionsDone();
        else
            player.Continue();
        EXPECT_EQ(vars.GetInt("player.n"), done ? 1 : 2) << "done: " << done;
        EXPECT_EQ(paused, (std::vector<std::string>{"F_001", done ? "F_002" : "F_003"}))
            << "done: " << done << ": the condition sees the live value";
        ASSERT_EQ(ValidTargets(player).size(), 0u) << "the end follows either line";
    }
}

// Neither start can pause: one gets no object and the other a flow that ends at once. Each reports
// one warning of its own instead of crashing or calling the pause callback.
TEST(FlowPlayerStart, StartOnNullOrUnreachableLeavesNoPause) {
    LogLines log;
    auto db = CompileInline("package P\nentity A \"A\"\nflow Empty\n    end\n");
    ASSERT_NE(db, nullptr);
    ArticyFlowPlayer player(*db);
    int pauses = 0;
    player.OnFlowPlayerPaused = [&](ArticyObject*) { ++pauses; };
    player.StartOn(nullptr);
    player.StartOn(db->GetObject("Empty"));
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(log.Count(LogLevel::Warning, "null object"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "No dialogue fragment can be reached from 'Empty'"), 1);
}

}  // namespace
