// The script language: a table of expressions and their results, a table of compile errors with
// their columns, instructions, method calls, and the rules of calling by hash.
#include "DialogueTestSupport.h"

using namespace dialogue;
using namespace dialogue::testing;

namespace {

// Compiles script text against a set of declared variables and runs the result, checking values,
// error messages and provider calls. Variables must be declared before compiling, because names
// and types are checked then and not at the call. GoogleTest builds the fixture anew for each
// test, so assignments made in one do not reach another. A compiled function takes the variables
// and a method provider, which may be null, and the fragments table finds such functions by the
// hash of their text.
class Scripts : public ::testing::Test {
protected:
    void SetUp() override {
        vars.DeclareVariable("p", "flag", VariableType::Bool, Value(true));
        vars.DeclareVariable("p", "n", VariableType::Int, Value(7));
        vars.DeclareVariable("p", "name", VariableType::String, Value("Sam"));
        // The largest 32-bit int, so that adding 1 shows the wrap to -2147483648.
        vars.DeclareVariable("q", "big", VariableType::Int, Value(2147483647));
    }
    ArticyGlobalVariables vars;
};

TEST_F(Scripts, ConditionsEvaluate) {
    struct Case {
        const char* text;
        bool expected;
    };
    // Some rows pin down grouping: 10 - 2 - 3 is 5 only when read from the left, as the other way
    // gives 11. Dividing 7 by 2 drops the remainder and gives 3. Empty text counts as true, and
    // single quotes make a string just as double quotes do.
    const Case cases[] = {
        {"", true},
        {"true", true},
        {"p.flag", true},
        {"!p.flag", false},
        {"p.n == 7", true},
        {"p.n != 7", false},
        {"p.n > 3 && p.n <= 7", true},
        {"p.n < 3 || p.name == \"Sam\"", true},
        {"1 + 2 * 3 == 7", true},
        {"(1 + 2) * 3 == 9", true},
        {"p.n / 2 == 3 && p.n % 2 == 1", true},
        {"-p.n == -7 && 10 - 2 - 3 == 5", true},
        {"p.name + '!' == \"Sam!\"", true},
        {"q.big + 1 == -2147483648", true},  // wraps, no overflow
        {"p.n / 0 == 0", true},              // division by zero yields 0
        {"!false == true", true},
        {"p.flag == false", false},
        {"-2147483648 < 0", true},
    };
    for (const Case& c : cases) {
        ScriptError err;
        ConditionFn fn = CompileCondition(c.text, vars, err);
        // Stops the test here, since the next line calls the function and needs one that compiled.
        ASSERT_TRUE(fn) << c.text << ": " << err.message;
        EXPECT_EQ(fn(vars, nullptr), c.expected) << c.text;
    }
}

TEST_F(Scripts, CompileErrorsNameTheProblemAndColumn) {
    struct Case {
        const char* text;
        // Chooses the compiler, as the two accept different text: "p.n = 3" is an error in a
        // condition and "p.n == 1" in an instruction.
        bool condition;
        int column;
        const char* message;
    };
    // Columns count from 1 and point at the offending part: in "p.n == \"7\"" that is the operator
    // at 5, and in "UnlockAchievement(p.flag)" the argument at 19. For "p.n == (1", nine
    // characters long, column 10 is just past the end, where the bracket was expected.
    const Case cases[] = {
        {"p.nope == 1", true, 1, "unknown variable 'p.nope'"},
        {"p.n == \"7\"", true, 5, "cannot compare int with string"},
        {"p.n", true, 1, "a condition must be a bool"},
        {"p.flag && 3", true, 8, "'&&' needs bools"},
        {"p.n = 3", true, 5, "'=' assigns; compare with '=='"},
        {"p.n == (1", true, 10, "expected ')'"},
        {"p.name < \"b\"", true, 8, "'<' needs ints"},
        {"SaveGame()", true, 1, "returns nothing"},
        {"p.n == 99999999999", true, 8, "integer literal too large"},
        {"\"open", true, 1, "unterminated string"},
        {"p.n == 1 $", true, 10, "unexpected character '$'"},
        {"Explode()", false, 1, "unknown method 'Explode'"},
        {"AnalyticsStepReached()", false, 1, "takes 1 argument, not 0"},
        {"p.flag += 1", false, 8, "needs an int or string variable"},
        {"p.n = true", false, 7, "must be int"},
        {"p.n == 1", false, 5, "expected '=', '+=' or '-=' after 'p.n'"},
        {"3 + 4", false, 1, "expected an assignment or a method call"},
        {"p.n = 1 p.n = 2", false, 9, "expected ';'"},
        {"UnlockAchievement(p.flag)", false, 19, "must be strings or ints"},
    };
    for (const Case& c : cases) {
        // A new error for each case, so no message is left over from the one before.
        ScriptError err;
        const bool ok = c.condition ? static_cast<bool>(CompileCondition(c.text, vars, err))
                                    : static_cast<bool>(CompileInstruction(c.text, vars, err));
        EXPECT_FALSE(ok) << c.text;
        EXPECT_NE(err.message.find(c.message), std::string::npos) << c.text << " gave: " << err.message;
        EXPECT_EQ(err.column, c.column) << c.text << " gave: " << err.message;
    }
    ScriptError err;
    // The brackets match and enclose a valid condition, so only the depth can be refused.
    std::string deep(200, '(');
    EXPECT_FALSE(CompileCondition(deep + "true" + std::string(200, ')'), vars, err)) << "deep nesting is refused";
}

TEST_F(Scripts, InstructionsAssignAndCallMethods) {
    ScriptError err;
    InstructionFn fn = CompileInstruction(
        "p.n += 3; p.n -= 1; p.name += \"!\"; p.flag = !p.flag; AddToHardCurrency(\"Gift\", p.n); SaveGame(); "
        "SetProfilePicture(\"Maya\", \"maya_lake\");",
        vars, err);
    ASSERT_TRUE(fn) << err.message;
    RecordingProvider provider;
    fn(vars, &provider);
    // Statements run in order: 7 + 3 - 1 = 9. The call to AddToHardCurrency comes after them and
    // so receives 9, not the starting 7.
    EXPECT_EQ(vars.GetInt("p.n"), 9);
    EXPECT_EQ(vars.Unresolved_GetString("p.name"), "Sam!");
    EXPECT_FALSE(vars.GetBool("p.flag"));
    ASSERT_EQ(provider.calls.size(), 3u);
    EXPECT_EQ(provider.calls[0].text, "AddToHardCurrency Gift,9") << "int arguments arrive as decimal strings";
    EXPECT_EQ(provider.calls[2].text, "SetProfilePicture Maya,maya_lake") << "the portrait switch, both arguments";
    fn(vars, nullptr);  // a null provider: the calls do nothing, the assignments still run
    // The second run starts from 9, and 9 + 3 - 1 = 11.
    EXPECT_EQ(vars.GetInt("p.n"), 11);
}

TEST_F(Scripts, CallingByHashMissingHashesAndTheForecastFlag) {
    ArticyScriptFragments fragments;
    ScriptError err;
    // Functions are stored under the hash of their exact source text, the same value a caller
    // later passes in.
    fragments.Conditions[ScriptHash("p.n > 100")] = CompileCondition("p.n > 100", vars, err);
    fragments.Instructions[ScriptHash("SaveGame()")] = CompileInstruction("SaveGame()", vars, err);
    RecordingProvider provider;
    EXPECT_TRUE(fragments.CallCondition(vars, 12345, &provider)) << "a missing condition holds";
    fragments.CallInstruction(vars, 12345, &provider);
    EXPECT_TRUE(provider.calls.empty()) << "a missing instruction does nothing";
    // 7 > 100 is false, which also tells a condition that was found from a missing one, since that
    // would hold.
    EXPECT_FALSE(fragments.CallCondition(vars, ScriptHash("p.n > 100"), &provider));

    // The provider is called in a forecast as well and is told so by the flag; it is not skipped,
    // hence two recorded calls.
    vars.Store().BeginShadowState();
    fragments.CallInstruction(vars, ScriptHash("SaveGame()"), &provider);
    vars.Store().EndShadowState();
    fragments.CallInstruction(vars, ScriptHash("SaveGame()"), &provider);
    ASSERT_EQ(provider.calls.size(), 2u);
    EXPECT_TRUE(provider.calls[0].forecast) << "IsCalledInForecast follows the shadow state";
    EXPECT_FALSE(provider.calls[1].forecast);
    EXPECT_EQ(ScriptHash("SaveGame()"), ScriptHash("SaveGame()")) << "the hash is stable";
    // One trailing space gives another hash, so text must match exactly to be found.
    EXPECT_NE(ScriptHash("SaveGame()"), ScriptHash("SaveGame() "));
}

TEST(ScriptForwarding, NullAndForeignProvidersAreSafe) {
    LogLines log;
    ArticyScriptFragments::SaveGame(nullptr);  // nothing happens
    IBaseScriptMethodProvider foreign;
    ArticyScriptFragments::UnlockAchievement(&foreign, "x");
    // The count covers both calls above, so the null provider logged no such error.
    EXPECT_EQ(log.Count(LogLevel::Error, "does not implement IScriptMethodProvider"), 1);
    RecordingProvider provider;
    ArticyScriptFragments::AnalyticsPremiumChoicePresented(&provider, "choice", "PremiumChap12Price");
    ASSERT_EQ(provider.calls.size(), 1u);
    EXPECT_EQ(provider.calls[0].text, "AnalyticsPremiumChoicePresented choice,PremiumChap12Price");
    // Adding or removing a script method means changing this number too.
    EXPECT_EQ(kScriptMethods.size(), 17u);
}

}  // namespace
