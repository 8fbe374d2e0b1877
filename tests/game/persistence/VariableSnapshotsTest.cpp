/*
 * Checks how story variables travel from a store into a snapshot and back, once by way of an
 * encoded and decoded save. The tests share five declared variables, change some, then restore a
 * snapshot that is whole, partial, empty or holds a name the store lacks. A restore first puts the
 * store back to its initial values and then applies the entries, so the values given at
 * declaration are also the expected results for entries that are absent or do not convert. Names
 * that cannot be set go to a reporter callback, which a test may collect or leave empty.
 */
#include "game/persistence/VariableSnapshots.h"

#include <gtest/gtest.h>

#include "dialogue/Variables.h"
#include "engine/Log.h"
#include "game/persistence/SaveBson.h"

using dialogue::Value;
using dialogue::VariableStore;
using dialogue::VariableType;
using namespace game;

namespace {

// Declared out of kind order on purpose: the snapshot groups by kind.
void Declare(VariableStore& store) {
    store.RegisterVariable("player.name", VariableType::String, Value("Sam"));
    store.RegisterVariable("player.rating", VariableType::Bool, Value(false));
    store.RegisterVariable("player.score", VariableType::Int, Value(int32_t{0}));
    // The non-zero start value tells a reset to the declared value apart from a reset to plain
    // zero.
    store.RegisterVariable("lea.trust", VariableType::Int, Value(int32_t{5}));
    store.RegisterVariable("lea.met", VariableType::Bool, Value(false));
}

struct Reports {
    std::vector<std::pair<std::string, std::string>> sent;
    // The callback captures this object's address, so the Reports object has to stay alive and in
    // place for as long as a restore may call it.
    ErrorReporter Reporter() {
        return [this](const std::string& n, const std::string& d) { sent.emplace_back(n, d); };
    }
};

// Keeps the snapshot's own iteration order, so comparing the result checks the order as well as
// the set of names.
std::vector<std::string> Names(const VariableSnapshot& s) {
    std::vector<std::string> names;
    for (const auto& [name, value] : s) names.push_back(name);
    return names;
}

}  // namespace

TEST(VariableSnapshots, EveryVariableByKindThenDeclarationOrder) {
    VariableStore store;
    Declare(store);
    store.SetByFullName("player.score", Value(int32_t{12}));
    const VariableSnapshot s = TakeVariableSnapshot(store);
    // player.name is declared first but comes out last, because texts follow the other kinds.
    // Within a kind the declaration order holds: player.rating before lea.met, player.score before
    // lea.trust.
    EXPECT_EQ(Names(s),
              (std::vector<std::string>{"player.rating", "lea.met", "player.score", "lea.trust", "player.name"}))
        << "booleans, then integers, then texts; unchanged variables included";
    // std::get throws if the variant holds another type, so this also proves that the integer is
    // stored as int32_t, unlike one read back from a save.
    EXPECT_EQ(std::get<int32_t>(*s.Find("player.score")), 12) << "current value, 32-bit";
    EXPECT_EQ(std::get<bool>(*s.Find("lea.met")), false);
    EXPECT_EQ(std::get<std::string>(*s.Find("player.name")), "Sam");

    store.SetByFullName("player.score", Value(int32_t{99}));
    EXPECT_EQ(std::get<int32_t>(*s.Find("player.score")), 12) << "a snapshot does not follow later changes";
}

TEST(VariableSnapshots, RestoreResetsFirstThenSetsWhatWasSaved) {
    VariableStore store;
    Declare(store);
    store.SetByFullName("player.score", Value(int32_t{12}));
    store.SetByFullName("lea.met", Value(true));
    VariableSnapshot s = TakeVariableSnapshot(store);
    s = VariableSnapshot{};  // only part of it, as a save from before a variable existed
    s.Set("player.score", int32_t{12});

    store.SetByFullName("player.score", Value(int32_t{40}));
    // lea.trust (1) and lea.met (true) are off their initial values and absent from the snapshot,
    // so only the reset can bring them to 5 and false.
    store.SetByFullName("lea.trust", Value(int32_t{1}));
    Reports reports;
    RestoreVariableSnapshot(store, s, reports.Reporter());
    EXPECT_EQ(store.GetByFullName("player.score")->AsInt(), 12) << "the saved value is back";
    EXPECT_EQ(store.GetByFullName("lea.trust")->AsInt(), 5) << "a variable the snapshot lacks is at its initial value";
    EXPECT_FALSE(store.GetByFullName("lea.met")->AsBool()) << "not its value before the restore";
    EXPECT_TRUE(reports.sent.empty());

    // The score is 12 from the restore above, so reaching 0 shows that the reset runs even when
    // there is no entry to apply.
    RestoreVariableSnapshot(store, VariableSnapshot{}, reports.Reporter());
    EXPECT_EQ(store.GetByFullName("player.score")->AsInt(), 0) << "an empty snapshot leaves every initial value";
}

TEST(VariableSnapshots, ASnapshotReadBackFromASaveRestores) {
    VariableStore store;
    Declare(store);
    store.SetByFullName("player.score", Value(int32_t{-7}));
    store.SetByFullName("player.rating", Value(true));
    EntireSaveStructureNSS save;
    save.CurrentConversationsInfo.CurrentArticyGlobalVariables = TakeVariableSnapshot(store);
    std::string error;
    const auto loaded = DecodeSaveBson(*EncodeSaveBson(save, &error), &error);
    ASSERT_TRUE(loaded.has_value()) << error;
    // This reference points into loaded, which must therefore outlive the restore below.
    const VariableSnapshot& s = loaded->CurrentConversationsInfo.CurrentArticyGlobalVariables;
    ASSERT_TRUE(std::holds_alternative<int64_t>(*s.Find("player.score"))) << "integers come back 64-bit";

    // Clears the -7 and true set earlier; otherwise the checks below would pass even if the
    // restore wrote nothing.
    store.ResetToDefaults();
    RestoreVariableSnapshot(store, s, {});
    EXPECT_EQ(store.GetByFullName("player.score")->AsInt(), -7) << "accepted as the 32-bit variable";
    EXPECT_TRUE(store.GetByFullName("player.rating")->AsBool());
}

TEST(VariableSnapshots, UndeclaredNamesAreReportedAndSkipped) {
    VariableStore store;
    Declare(store);
    VariableSnapshot s;
    s.Set("player.score", int64_t{3});
    // The undeclared name stands between two declared ones, so a restore that stopped at the first
    // failure would leave lea.met false.
    s.Set("old.removed", true);
    s.Set("lea.met", true);
    Reports reports;
    RestoreVariableSnapshot(store, s, reports.Reporter());
    ASSERT_EQ(reports.sent.size(), 1u) << "one report";
    EXPECT_EQ(reports.sent[0],
              std::make_pair(std::string("articy variable name not found to set 01"), std::string("old.removed")));
    EXPECT_EQ(store.GetByFullName("player.score")->AsInt(), 3) << "declared entries before it set";
    EXPECT_TRUE(store.GetByFullName("lea.met")->AsBool()) << "and after it";
}

TEST(VariableSnapshots, ValuesAreConvertedToTheVariablesKind) {
    struct Case {
        const char* name;
        SnapshotValue saved;
        Value expected;  // the initial value when the saved one does not convert
    };
    // 2147483647 is the largest int32_t and fits; one more does not, so the score stays at its
    // initial 0 instead of wrapping. Likewise 4.0 converts because nothing is lost, while 4.5 is
    // refused rather than rounded. For player.name an empty saved value gives "" and not the
    // initial "Sam", so there it counts as converted.
    const Case cases[] = {
        {"player.score", int64_t{2147483647}, Value(int32_t{2147483647})},
        {"player.score", int64_t{2147483648}, Value(int32_t{0})},
        {"player.score", 4.0, Value(int32_t{4})},
        {"player.score", 4.5, Value(int32_t{0})},
        {"player.score", std::string("17"), Value(int32_t{17})},
        {"player.score", std::string("x"), Value(int32_t{0})},
        {"player.score", true, Value(int32_t{1})},
        {"player.rating", int64_t{2}, Value(true)},
        {"player.rating", std::string("True"), Value(true)},
        {"player.rating", std::string("maybe"), Value(false)},
        {"player.rating", std::monostate{}, Value(false)},
        {"player.name", int64_t{42}, Value("42")},
        {"player.name", true, Value("True")},
        {"player.name", std::monostate{}, Value("")},
    };
    for (const Case& c : cases) {
        // A new store for each case keeps a value set by one row from hiding a failed conversion
        // in the next.
        VariableStore store;
        Declare(store);
        VariableSnapshot s;
        s.Set(c.name, c.saved);
        engine::LogCapture log;
        RestoreVariableSnapshot(store, s, {});
        // The names repeat between rows, so the index of the held variant type is added to tell
        // which row failed.
        EXPECT_EQ(*store.GetByFullName(c.name), c.expected)
            << c.name << " from a saved value of kind #" << c.saved.index();
    }
}
