// Story scripts: the expression language of conditions and instructions, compiled once at load
// into small flat programs kept in `ArticyScriptFragments`, keyed by the script's signed 32-bit hash.
//
// The language:
//   literals        12  "text"  'text'  true  false
//   variables       ns.var            (declared in the story; type bool, int or string)
//   operators       !  -  * / %  + -  < <= > >=  == !=  &&  ||  ( )      (usual precedence)
//   instructions    ns.var = e;  ns.var += e;  ns.var -= e;  Method("a", 2);  separated by ';'
//   methods         the seventeen of IScriptMethodProvider, with their exact number of arguments
// Types are checked at compile time: && || ! take bools, arithmetic and ordering take ints,
// + also joins strings, == != compare values of one type. A condition must be a bool expression
// (an empty condition is true); an instruction is a list of assignments and calls (may be empty).
// Integer arithmetic wraps; division or remainder by zero yields 0 and logs a warning.
//
// Calling by hash: a hash without a compiled function is not an error — a condition is true, an
// instruction does nothing. With a provider, `IsCalledInForecast` is set first to whether the
// variable store is in its shadow (forecast) state.
#pragma once

#include "dialogue/ScriptMethods.h"
#include "dialogue/Variables.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dialogue {

// A compiled script: one block of memory holding a postfix program (typed operations on a small
// value stack, with variable slots resolved and jumps for && and ||) and its string constants. One
// loop runs it; running allocates nothing unless the script joins strings, assigns a string or
// passes a string variable longer than the small-string buffer to a method. Empty (false) when
// the script did not compile.
class CompiledScript {
public:
    CompiledScript() = default;
    CompiledScript(const CompiledScript& other);
    CompiledScript(CompiledScript&& other) noexcept : program(other.program) { other.program = nullptr; }
    CompiledScript& operator=(const CompiledScript& other);
    CompiledScript& operator=(CompiledScript&& other) noexcept;
    ~CompiledScript();

    explicit operator bool() const { return program != nullptr; }

    struct Program;  // defined by the compiler

protected:
    explicit CompiledScript(Program* p) : program(p) {}
    // Runs the program; for a condition, returns the value it leaves.
    bool Run(ArticyGlobalVariables& variables, IBaseScriptMethodProvider* provider) const;

    Program* program = nullptr;
};

class ConditionFn : public CompiledScript {
public:
    ConditionFn() = default;
    explicit ConditionFn(Program* p) : CompiledScript(p) {}
    bool operator()(ArticyGlobalVariables& variables, IBaseScriptMethodProvider* provider) const {
        return Run(variables, provider);
    }
};

class InstructionFn : public CompiledScript {
public:
    InstructionFn() = default;
    explicit InstructionFn(Program* p) : CompiledScript(p) {}
    void operator()(ArticyGlobalVariables& variables, IBaseScriptMethodProvider* provider) const {
        Run(variables, provider);
    }
};

// The stable hash of a script text (32-bit FNV-1a of its bytes, as a signed value).
std::int32_t ScriptHash(std::string_view text);

struct ScriptError {
    int column = 0;  // 1-based column of the problem in the script text
    std::string message;
};

// Compiles one script against the declared variables. On failure the function is empty and
// `error` says where and what.
ConditionFn CompileCondition(std::string_view text, const ArticyGlobalVariables& variables, ScriptError& error);
InstructionFn CompileInstruction(std::string_view text, const ArticyGlobalVariables& variables, ScriptError& error);

class ArticyScriptFragments {
public:
    std::unordered_map<std::int32_t, ConditionFn> Conditions;
    std::unordered_map<std::int32_t, InstructionFn> Instructions;
    // The text of each script (views of text the database keeps), in story order.
    std::vector<std::pair<std::int32_t, std::string_view>> ConditionTexts, InstructionTexts;

    // A script of the texts that is not compiled (a compact story's: the story compiled them all
    // when it was built) compiles on its first call; one that does not compile then logs an error
    // and acts as missing.
    // Whether a script of that hash exists, compiled or not yet.
    bool HasCondition(std::int32_t hash) const { return Conditions.count(hash) || Uncompiled(true, hash); }
    bool HasInstruction(std::int32_t hash) const { return Instructions.count(hash) || Uncompiled(false, hash); }

    bool CallCondition(ArticyGlobalVariables& variables, std::int32_t hash, IBaseScriptMethodProvider* provider) const;
    void CallInstruction(ArticyGlobalVariables& variables, std::int32_t hash,
                         IBaseScriptMethodProvider* provider) const;

    // Forwarding of the script methods: nothing happens with a null provider; a provider that is
    // not an IScriptMethodProvider is a caller error (logged, nothing called).
    static void AnalyticsChoiceMade(IBaseScriptMethodProvider* p, const std::string& aParam0,
                                    const std::string& aParam1);
    static void AnalyticsStepReached(IBaseScriptMethodProvider* p, const std::string& aParam0);
    static void GroupedConversationFinished(IBaseScriptMethodProvider* p);
    static void SaveGame(IBaseScriptMethodProvider* p);
    static void OpenRating(IBaseScriptMethodProvider* p);
    static void PlayAdFromFlow(IBaseScriptMethodProvider* p, const std::string& aParam0);
    static void AddToHardCurrency(IBaseScriptMethodProvider* p, const std::string& aParam0, const std::string& aParam1);
    static void CheckIfRVAvailable(IBaseScriptMethodProvider* p);
    static void AdPresented(IBaseScriptMethodProvider* p, const std::string& aParam0);
    static void AnalyticsNameChosen(IBaseScriptMethodProvider* p);
    static void UnlockAchievement(IBaseScriptMethodProvider* p, const std::string& aParam0);
    static void OpenMenuFromFlow(IBaseScriptMethodProvider* p, const std::string& aParam0);
    static void OpenQuenvoInstagramPage(IBaseScriptMethodProvider* p);
    static void AnalyticsPremiumChoicePresented(IBaseScriptMethodProvider* p, const std::string& aParam0,
                                                const std::string& aParam1);
    static void AnalyticsStoryReached(IBaseScriptMethodProvider* p, const std::string& aParam0);
    static void OpenStorePage(IBaseScriptMethodProvider* p, const std::string& aParam0);
    static void SetProfilePicture(IBaseScriptMethodProvider* p, const std::string& aParam0,
                                  const std::string& aParam1);
    static void ReachEnding(IBaseScriptMethodProvider* p, const std::string& aParam0);

    // Calls a method by its index in kScriptMethods with its arguments; unknown names and wrong
    // arity are caught at compile time.
    static void CallMethod(IBaseScriptMethodProvider* p, int methodIndex, const std::string* args);
    // The same with each argument by address (how compiled instructions call: constants are passed
    // as they are, without a copy).
    static void CallMethod(IBaseScriptMethodProvider* p, int methodIndex, const std::string* const* args);

private:
    // The text of a script of that hash (null when the texts have none): an index of the texts by
    // hash, built on the first call that needs it (and again when the texts have grown since).
    const std::string_view* Uncompiled(bool condition, std::int32_t hash) const;
    struct TextIndex {
        std::vector<std::uint32_t> slots;  // places in the texts + 1, 0 for free
        std::size_t of = 0;                // how many texts it indexes
    };
    mutable TextIndex conditionIndex, instructionIndex;
};

}  // namespace dialogue
