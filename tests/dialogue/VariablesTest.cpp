// The variable store and the story's variable set: the per-type index rule, store order,
// defaults and reset, boxed setting, listeners, the shadow state and token resolution.
#include "DialogueTestSupport.h"

#include <thread>

using namespace dialogue;
using namespace dialogue::testing;

namespace {

// An index counts the earlier variables of the same type in the whole set, not within a namespace.
// player.rating gets Bool 1 because zidu.met already took Bool 0, while player.name gets String 0
// since no string comes before it.
TEST(Variables, IndexSequencesRunPerTypeAcrossNamespacesInDeclarationOrder) {
    auto db = LoadFixture("flow");
    ASSERT_NE(db, nullptr);
    const VariableStore& store = db->GetGlobalVariables().Store();
    struct Case {
        const char* name;
        VariableType type;
        int index;
    };
    const Case cases[] = {
        {"zidu.met", VariableType::Bool, 0},
        {"zidu.visits", VariableType::Int, 0},
        {"player.rating", VariableType::Bool, 1},
        {"player.attempts", VariableType::Int, 1},
        {"player.gifts", VariableType::Int, 2},
        {"player.name", VariableType::String, 0},
        {"player.rvadavailable", VariableType::Bool, 2},
    };
    for (const Case& c : cases) {
        const VariableInfo* info = store.Find(c.name);
        // A missing name must end the test here, because the next two checks dereference info.
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->type, c.type) << c.name;
        EXPECT_EQ(info->index, c.index) << c.name;
    }
    // Joining name and value into one string lets a single comparison cover order, names and
    // defaults. player.rvadavailable is the last row of the table above, yet it comes third here
    // because the booleans are listed first.
    std::vector<std::string> order;
    for (const auto& [name, value] : store.Variables()) order.push_back(name + "=" + value.ToString());
    EXPECT_EQ(order,
              (std::vector<std::string>{"zidu.met=false", "player.rating=false", "player.rvadavailable=false",
                                        "zidu.visits=0", "player.attempts=1", "player.gifts=2", "player.name=Sam"}))
        << "store order is booleans, integers, strings, each in declaration order, with story defaults";
    EXPECT_EQ(store.VariableNames().size(), 7u);
    // Asserted rather than expected, since the next line reads element 1.
    ASSERT_EQ(db->GetGlobalVariables().Namespaces().size(), 2u);
    EXPECT_EQ(db->GetGlobalVariables().Namespaces()[1].Name(), "player");
    EXPECT_EQ(ArticyGlobalVariables::Default(), &db->GetGlobalVariables()) << "the last loaded set is the default";

    // A story read on another thread while this one runs on `db` (the game's live reload) is not made
    // the default until this thread says so: the running game never reads a half-taken story.
    std::unique_ptr<ArticyDatabase> other;
    // Both holds are set inside the lambda because they apply to the calling thread; set on the
    // test's own thread they would not cover this load. Without them the load would take over as
    // default, as the first load did above.
    std::thread reader([&] {
        ArticyGlobalVariables::HoldDefaultOnThisThread(true);
        Localization::HoldDefaultOnThisThread(true);
        other = LoadFixture("flow");
        ArticyGlobalVariables::HoldDefaultOnThisThread(false);
        Localization::HoldDefaultOnThisThread(false);
    });
    // other is written by the reader without a lock, so it may be read here only once join has
    // returned.
    reader.join();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(ArticyGlobalVariables::Default(), &db->GetGlobalVariables());
    EXPECT_EQ(Localization::Default(), &db->GetLocalization());
    // Destroying a set that was not the default must leave the default pointer alone rather than
    // clear it.
    other.reset();
    EXPECT_EQ(ArticyGlobalVariables::Default(), &db->GetGlobalVariables()) << "and one dropped leaves it as it was";
}

TEST(Variables, SetByFullNameListenersAndReset) {
    ArticyGlobalVariables vars;
    ASSERT_TRUE(vars.DeclareVariable("player", "rating", VariableType::Bool, Value(false)));
    ASSERT_TRUE(vars.DeclareVariable("player", "count", VariableType::Int, Value(2)));
    ASSERT_TRUE(vars.DeclareVariable("player", "name", VariableType::String, Value("")));
    // The refused duplicate carries default 0, so the later reset to 2 also shows that the first
    // declaration's default stands.
    EXPECT_FALSE(vars.DeclareVariable("player", "count", VariableType::Int, Value(0))) << "duplicates are refused";

    std::vector<std::string> heard;
    // The listener is bound to one name: the change of player.count to 7 below adds nothing to
    // heard.
    const int id = vars.Store().AddListener(
        "player.rating", [&](const std::string& n, const Value& v) { heard.push_back(n + "=" + v.ToString()); });
    // Created before the writes, so that the warning about the unknown name is among the captured
    // lines.
    LogLines log;
    EXPECT_TRUE(vars.SetByFullName("player.rating", Value(true)));
    // The result tells whether the write was accepted, not whether the value changed; heard still
    // holds one entry afterwards.
    EXPECT_TRUE(vars.SetByFullName("player.rating", Value(true))) << "setting the same value is not a change";
    EXPECT_TRUE(vars.SetByFullName("player.count", Value(7)));
    EXPECT_FALSE(vars.SetByFullName("player.count", Value("seven"))) << "a string is not an int";
    EXPECT_FALSE(vars.SetByFullName("player.nobody", Value(1)));
    EXPECT_EQ(log.Count(LogLevel::Warning, "player.nobody"), 1);
    EXPECT_EQ(heard, std::vector<std::string>{"player.rating=true"}) << "one listener call per real change";

    vars.ResetToDefaults();
    EXPECT_EQ(vars.GetInt("player.count"), 2) << "reset restores registered defaults";
    EXPECT_EQ(heard.back(), "player.rating=false") << "reset is a change too";
    vars.Store().RemoveListener(id);
    // The reset left the rating false, so writing true is a real change that a registered listener
    // would have heard.
    vars.SetByFullName("player.rating", Value(true));
    EXPECT_EQ(heard.size(), 2u) << "a removed listener hears nothing";
}

TEST(Variables, ShadowStateUndoesEveryWriteAndNestsMarks) {
    ArticyGlobalVariables vars;
    vars.DeclareVariable("a", "n", VariableType::Int, Value(1));
    vars.DeclareVariable("a", "s", VariableType::String, Value("x"));
    VariableStore& store = vars.Store();
    int heard = 0;
    store.AddListener("a.n", [&](const std::string&, const Value&) { ++heard; });
    store.BeginShadowState();
    EXPECT_TRUE(store.IsInShadowState());
    // Int 0 is a.n and String 0 is a.s: the setters and getters by index use the per-type
    // numbering, so the same number names two variables.
    store.SetInt(0, 5);
    // The mark is taken after the write of 5, so rolling back to it undoes 9 and "y" but keeps 5.
    // Ending the shadow state then undoes the 5 as well and brings back 1.
    const std::size_t mark = store.ShadowMark();
    store.SetInt(0, 9);
    store.SetString(0, "y");
    store.RollbackShadowState(mark);
    EXPECT_EQ(store.GetInt(0), 5) << "rolling back to a mark keeps earlier shadow writes";
    EXPECT_EQ(store.GetString(0), "x");
    store.EndShadowState();
    EXPECT_FALSE(store.IsInShadowState());
    EXPECT_EQ(store.GetInt(0), 1) << "leaving the shadow state restores the real value";
    EXPECT_EQ(heard, 0) << "shadow writes notify nobody";
}

TEST(Variables, StringGettersResolveTokensOrNot) {
    ArticyGlobalVariables vars;
    vars.DeclareVariable("player", "name", VariableType::String, Value("Sam"));
    // The text holds a known token, an unknown one and an unclosed brace. Tokens are replaced when
    // the value is read, so the stored text keeps its braces, as the unresolved getter shows.
    vars.DeclareVariable("player", "greeting", VariableType::String, Value("Hi {player.name}, {nobody} {"));
    EXPECT_EQ(vars.GetString("player.greeting"), "Hi Sam, {nobody} {") << "unknown tokens and lone braces stay";
    EXPECT_EQ(vars.Unresolved_GetString("player.greeting"), "Hi {player.name}, {nobody} {");
}

}  // namespace
