// The script language: a table of expressions and their results, a table of compile errors with
// their columns, instructions, method calls, and the rules of calling by hash.
#include "DialogueTestSupport.h"

using namespace dialogue;
using namespace dialogue::testing;

namespace {

// Compiles script text into callable functions, runs them against variables and a provider, and
// compares values, messages and recorded calls. The fixture supplies one small set of variables,
// which serves both as the declarations the compiler checks names and types against and as the
// values the compiled function reads and writes. Most tests are tables with one loop, so a new
// language rule is covered by adding a row. The last test leaves the fixture out, as it calls the
// method forwarders directly.
class Scripts : public ::testing::Test {
protected:
    // GoogleTest runs this before each TEST_F on a new fixture object, so what one test assigns is
    // not seen by the next. q.big holds the largest 32-bit int, so adding one to it shows
    // wrapping.
    void SetUp() override {
        vars.DeclareVariable("p", "flag", VariableType::Bool, Value(true));
        vars.DeclareVariable("p", "n", VariableType::Int, Value(7));
        vars.DeclareVariable("p", "name", VariableType::String, Value("Sam"));
        vars.DeclareVariable("q", "big", VariableType::Int, Value(2147483647));
    }
    ArticyGlobalVariables vars;
};

// Each row is compiled and run with a null provider, which is enough because the conditions call
// no methods. Empty text counts as a condition that holds.
TEST_F(Scripts, ConditionsEvaluate) {
    struct Case {
        const char* text;
        bool expected;
    };
    // The numbers are picked so that a wrong rule gives a different answer: 10 - 2 - 3 is 5 only
    // when grouped from the left (from the right it would be 11), and 7 / 2 is 3 with remainder 1.
    // The digits 2147483648 alone are one more than an int can hold, so the compiler has to accept
    // them behind a minus sign.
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
        // A failed compile gives an empty function, and calling that would throw, so the test
        // stops here with the message instead.
        ASSERT_TRUE(fn) << c.text << ": " << err.message;
        EXPECT_EQ(fn(vars, nullptr), c.expected) << c.text;
    }
}

// Columns count from 1 and point at the part to blame: in p.n == "7" that is the operator at
// column 5, not either operand. In p.n == (1 the text has nine characters, and the missing bracket
// is reported at column 10, one past the end.
TEST_F(Scripts, CompileErrorsNameTheProblemAndColumn) {
    struct Case {
        const char* text;
        bool condition;
        int column;
        const char* message;
    };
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
        ScriptError err;
        // The two compilers return different function types, so each result is reduced to whether
        // it holds a function.
        const bool ok = c.condition ? static_cast<bool>(CompileCondition(c.text, vars, err))
                                    : static_cast<bool>(CompileInstruction(c.text, vars, err));
        EXPECT_FALSE(ok) << c.text;
        // The message is matched by a part of its text, so its wording around that part may
        // change; the column must be exact.
        EXPECT_NE(err.message.find(c.message), std::string::npos) << c.text << " gave: " << err.message;
        EXPECT_EQ(err.column, c.column) << c.text << " gave: " << err.message;
    }
    ScriptError err;
    // The 200 brackets are balanced and the text inside is valid, so the depth alone can be the
    // reason for refusing it.
    std::string deep(200, '(');
    EXPECT_FALSE(CompileCondition(deep + "true" + std::string(200, ')'), vars, err)) << "deep nesting is refused";
}

// Statements run from left to right and see what earlier ones did. p.n goes 7, 10, 9, and
// AddToHardCurrency, which comes later in the text, therefore receives 9.
TEST_F(Scripts, InstructionsAssignAndCallMethods) {
    ScriptError err;
    InstructionFn fn = CompileInstruction(
        "p.n += 3; p.n -= 1; p.name += \"!\"; p.flag = !p.flag; AddToHardCurrency(\"Gift\", p.n); SaveGame(); "
        "SetProfilePicture(\"Maya\", \"maya_lake\"); ReachEnding(\"lights\");",
        vars, err);
    ASSERT_TRUE(fn) << err.message;
    RecordingProvider provider;
    fn(vars, &provider);
    EXPECT_EQ(vars.GetInt("p.n"), 9);
    EXPECT_EQ(vars.Unresolved_GetString("p.name"), "Sam!");
    EXPECT_FALSE(vars.GetBool("p.flag"));
    // The size is asserted before the calls are indexed, since reading past the end of the vector
    // would be undefined.
    ASSERT_EQ(provider.calls.size(), 4u);
    EXPECT_EQ(provider.calls[0].text, "AddToHardCurrency Gift,9") << "int arguments arrive as decimal strings";
    EXPECT_EQ(provider.calls[2].text, "SetProfilePicture Maya,maya_lake") << "the portrait switch, both arguments";
    EXPECT_EQ(provider.calls[3].text, "ReachEnding lights") << "the ending reached";
    fn(vars, nullptr);  // a null provider: the calls do nothing, the assignments still run
    // The second run starts from the values the first one left: 9 + 3 - 1 = 11.
    EXPECT_EQ(vars.GetInt("p.n"), 11);
}

// Results of a table of instructions (each run on fresh variables), as the evaluator has always
// given them: precedence, wrapping integers, division by zero, short-circuits, strings and escapes,
// method arguments, statements seeing each other's effects, and a null provider skipping calls
// (their arguments are not even evaluated).
TEST_F(Scripts, ResultsAsTheyHaveAlwaysBeen) {
    struct Case {
        const char* text;
        bool withProvider;
        const char* expected;  // the variables, the divide-by-zero warnings and the calls after the run
    };
    // Some rows traced: 1 + 2 * 3 - 4 / 2 % 3 is 1 + 6 - 2 = 5, as / and % share a level and group
    // from the left. Division cuts toward zero and the remainder takes the sign of the left side,
    // so -7 / 2 is -3 and -7 % 3 is -1. Wrapping is modulo 2^32: 7 - (-2147483648) would be
    // 2147483655 and becomes -2147483641. In 5 / 0 + 1 the division gives 0 with one warning, p.n
    // becomes 1, and 5 % (1 - 1) gives the second.
    const Case cases[] = {
        {"p.n = 1 + 2 * 3 - 4 / 2 % 3", true, "flag=true n=5 name=Sam big=2147483647 warnings=0"},
        {"p.n = -p.n * -2 - -3", true, "flag=true n=17 name=Sam big=2147483647 warnings=0"},
        {"p.n = 2 - 3 - 4; q.big = 100 / 7 / 2", true, "flag=true n=-5 name=Sam big=7 warnings=0"},
        {"p.n = -7 / 2; q.big = -7 % 3", true, "flag=true n=-3 name=Sam big=-1 warnings=0"},
        {"p.n = 7 % -3; q.big = - -5", true, "flag=true n=1 name=Sam big=5 warnings=0"},
        {"p.n = q.big * q.big; q.big = q.big + q.big", true, "flag=true n=1 name=Sam big=-2 warnings=0"},
        {"p.n = -2147483648 / -1; q.big = -2147483648 % -1", true, "flag=true n=-2147483648 name=Sam big=0 warnings=0"},
        {"p.n = -(-2147483648); q.big = -2147483648 - 1", true,
         "flag=true n=-2147483648 name=Sam big=2147483647 warnings=0"},
        {"q.big += 1; p.n -= -2147483648", true, "flag=true n=-2147483641 name=Sam big=-2147483648 warnings=0"},
        {"p.n = 5 / 0 + 1; q.big = 5 % (p.n - 1)", true, "flag=true n=1 name=Sam big=0 warnings=2"},
        {"p.flag = !p.flag == false", true, "flag=true n=7 name=Sam big=2147483647 warnings=0"},
        {"p.flag = true || false && false", true, "flag=true n=7 name=Sam big=2147483647 warnings=0"},
        {"p.flag = (true || false) && false", true, "flag=false n=7 name=Sam big=2147483647 warnings=0"},
        {"p.flag = !(p.n > 3) || p.n == 7 && p.name != 'x'", true, "flag=true n=7 name=Sam big=2147483647 warnings=0"},
        {"p.flag = p.flag == (p.n >= 7)", true, "flag=true n=7 name=Sam big=2147483647 warnings=0"},
        {"p.flag = p.n > 100 && 1 / 0 == 0", true, "flag=false n=7 name=Sam big=2147483647 warnings=0"},
        {"p.flag = p.n == 7 || 1 / 0 == 0", true, "flag=true n=7 name=Sam big=2147483647 warnings=0"},
        {"p.flag = p.n != 7 || 1 % 0 == 0", true, "flag=true n=7 name=Sam big=2147483647 warnings=1"},
        {"p.flag = p.n < 7 || p.n <= 6 || p.n > 7 || p.n >= 8", true,
         "flag=false n=7 name=Sam big=2147483647 warnings=0"},
        {"p.name = p.name + \" & \" + 'x'", true, "flag=true n=7 name=Sam & x big=2147483647 warnings=0"},
        {"p.flag = p.name + 'a' == 'Sama'; p.name += p.name", true,
         "flag=true n=7 name=SamSam big=2147483647 warnings=0"},
        {"p.flag = 'abc' != 'abd' && '' == ''; p.name = ''", true, "flag=true n=7 name= big=2147483647 warnings=0"},
        {"p.name = 'a\\'b\\n\\t\\\\' + \"\\\"\"", true, "flag=true n=7 name=a'b\n\t\\\" big=2147483647 warnings=0"},
        {"p.name = 'a string long enough to live on the heap' + p.name", true,
         "flag=true n=7 name=a string long enough to live on the heapSam big=2147483647 warnings=0"},
        {"p.n = 1; p.n += p.n; p.n -= 3; p.name = p.name + p.name; p.flag = p.n == -1", true,
         "flag=true n=-1 name=SamSam big=2147483647 warnings=0"},
        {";; p.n = 2;;", true, "flag=true n=2 name=Sam big=2147483647 warnings=0"},
        {"AnalyticsChoiceMade(p.name + '!', p.n * 2); SetProfilePicture('Maya', -5); UnlockAchievement(p.name)", true,
         "flag=true n=7 name=Sam big=2147483647 warnings=0 [AnalyticsChoiceMade Sam!,14] [SetProfilePicture Maya,-5] "
         "[UnlockAchievement Sam]"},
        {"OpenStorePage((p.name)); AddToHardCurrency(\"Gift\", q.big + 1); GroupedConversationFinished()", true,
         "flag=true n=7 name=Sam big=2147483647 warnings=0 [OpenStorePage Sam] [AddToHardCurrency Gift,-2147483648] "
         "[GroupedConversationFinished]"},
        {"AnalyticsPremiumChoicePresented('a long choice name here', 'PremiumChap12Price')", true,
         "flag=true n=7 name=Sam big=2147483647 warnings=0 [AnalyticsPremiumChoicePresented a long choice name "
         "here,PremiumChap12Price]"},
        {"p.n = 1; AnalyticsStepReached(1 / 0); p.n = 2", true,
         "flag=true n=2 name=Sam big=2147483647 warnings=1 [AnalyticsStepReached 0]"},
        {"p.n = 1; AnalyticsStepReached(1 / 0); p.n = 2", false, "flag=true n=2 name=Sam big=2147483647 warnings=0"},
        {"SaveGame(); p.name += 'x'; OpenMenuFromFlow(p.name)", false,
         "flag=true n=7 name=Samx big=2147483647 warnings=0"},
    };
    for (const Case& c : cases) {
        // These shadow the fixture's variables in purpose, with the same names and values. The
        // rows assign to them, so sharing one set would make each result depend on the rows before
        // it.
        ArticyGlobalVariables fresh;
        fresh.DeclareVariable("p", "flag", VariableType::Bool, Value(true));
        fresh.DeclareVariable("p", "n", VariableType::Int, Value(7));
        fresh.DeclareVariable("p", "name", VariableType::String, Value("Sam"));
        fresh.DeclareVariable("q", "big", VariableType::Int, Value(2147483647));
        ScriptError err;
        InstructionFn fn = CompileInstruction(c.text, fresh, err);
        ASSERT_TRUE(fn) << c.text << ": " << err.message;
        // A new log and a new provider for each row keep the warning count and the calls from
        // adding up across the table. A row with 1 / 0 on the skipped side of && or || expects
        // warnings=0, which shows that side was not evaluated.
        LogLines log;
        RecordingProvider provider;
        // Without a provider the same script must still change the variables, but the call is left
        // out together with its arguments: AnalyticsStepReached(1 / 0) warns once with a provider
        // and not at all without one.
        fn(fresh, c.withProvider ? &provider : nullptr);
        // The whole outcome is folded into one string, so a row also fails when a variable it does
        // not mention has changed. The layout must match the expected texts in the table character
        // for character.
        std::string state = std::string("flag=") + (fresh.GetBool("p.flag") ? "true" : "false") +
                            " n=" + std::to_string(fresh.GetInt("p.n")) +
                            " name=" + fresh.Unresolved_GetString("p.name") +
                            " big=" + std::to_string(fresh.GetInt("q.big")) +
                            " warnings=" + std::to_string(log.Count(LogLevel::Warning, "divides by zero"));
        // Calls are appended in the order they were made, so their order is checked too.
        for (const auto& call : provider.calls) state += " [" + call.text + "]";
        EXPECT_EQ(state, c.expected) << c.text;
    }
}

// Compiled functions are filed under the hash of their source text, and a caller needs only that
// hash. The text has to be the same to the character: a trailing space gives another hash.
TEST_F(Scripts, CallingByHashMissingHashesAndTheForecastFlag) {
    ArticyScriptFragments fragments;
    ScriptError err;
    fragments.Conditions[ScriptHash("p.n > 100")] = CompileCondition("p.n > 100", vars, err);
    fragments.Instructions[ScriptHash("SaveGame()")] = CompileInstruction("SaveGame()", vars, err);
    RecordingProvider provider;
    // 12345 is simply a number nothing was filed under. The two kinds differ in what a miss means:
    // a condition lets the flow pass, an instruction has no effect.
    EXPECT_TRUE(fragments.CallCondition(vars, 12345, &provider)) << "a missing condition holds";
    fragments.CallInstruction(vars, 12345, &provider);
    EXPECT_TRUE(provider.calls.empty()) << "a missing instruction does nothing";
    // With p.n at 7 the condition is false. As a missing condition would answer true, this also
    // proves that the stored function was found and run.
    EXPECT_FALSE(fragments.CallCondition(vars, ScriptHash("p.n > 100"), &provider));

    // The same instruction is called once inside the shadow state and once after it. Both calls
    // reach the provider, and only the forecast flag tells them apart, so a provider with lasting
    // effects has to look at it. Begin and End must stay paired, or the second call would count as
    // a forecast too.
    vars.Store().BeginShadowState();
    fragments.CallInstruction(vars, ScriptHash("SaveGame()"), &provider);
    vars.Store().EndShadowState();
    fragments.CallInstruction(vars, ScriptHash("SaveGame()"), &provider);
    ASSERT_EQ(provider.calls.size(), 2u);
    EXPECT_TRUE(provider.calls[0].forecast) << "IsCalledInForecast follows the shadow state";
    EXPECT_FALSE(provider.calls[1].forecast);
    EXPECT_EQ(ScriptHash("SaveGame()"), ScriptHash("SaveGame()")) << "the hash is stable";
    EXPECT_NE(ScriptHash("SaveGame()"), ScriptHash("SaveGame() "));
}

// The forwarders take the provider as a pointer to the base interface. Null is passed over in
// silence, a provider with only the base interface costs one logged error, and one with the full
// interface receives the call with its arguments in order.
TEST(ScriptForwarding, NullAndForeignProvidersAreSafe) {
    LogLines log;
    ArticyScriptFragments::SaveGame(nullptr);  // nothing happens
    IBaseScriptMethodProvider foreign;
    ArticyScriptFragments::UnlockAchievement(&foreign, "x");
    EXPECT_EQ(log.Count(LogLevel::Error, "does not implement IScriptMethodProvider"), 1);
    RecordingProvider provider;
    ArticyScriptFragments::AnalyticsPremiumChoicePresented(&provider, "choice", "PremiumChap12Price");
    ASSERT_EQ(provider.calls.size(), 1u);
    EXPECT_EQ(provider.calls[0].text, "AnalyticsPremiumChoicePresented choice,PremiumChap12Price");
    // Pins the size of the method table, so adding or removing a script method has to be a
    // deliberate change here as well.
    EXPECT_EQ(kScriptMethods.size(), 18u);
}

}  // namespace
