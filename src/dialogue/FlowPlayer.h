// The flow player: walks the story graph, pauses on dialogue fragments, and offers the branches
// that lead on from the current pause.
//
//     ArticyFlowPlayer flowPlayer(database);
//     flowPlayer.SetMethodProvider(&scriptMethods);
//     flowPlayer.OnFlowPlayerPaused = [&](ArticyObject* obj) { conversations.OnFlowPlayerPaused(obj); };
//     flowPlayer.StartOn(database.GetObject("Chapter_01"));    // pauses on the first fragment
//     for (const Branch& b : flowPlayer.AvailableBranches()) if (b.IsValid) ... b.Target ...
//     flowPlayer.Play(chosen);                                  // or flowPlayer.Continue();
//
// Passing objects: a condition on an input pin makes the branch through it invalid when it fails;
// an instruction on an output pin runs when the flow leaves through it; condition nodes take their
// first output when true and their second when false; instruction nodes run their expression;
// hubs and jumps pass on; containers (flow fragments, dialogues) lead through their inner objects.
//
// Branches are found by a forecast: the player walks ahead from the pause on a shadow copy of the
// variables (see VariableStore), running instructions and conditions with IsCalledInForecast set,
// and every real value is restored afterwards. Playing a branch walks it again for real: its
// instructions run once, and condition nodes on the way are evaluated on the live values.
// A flow that reaches an end stays paused with an empty branch list; continuing from such a pause
// walks on to the end once for real, so the instructions after the last fragment run (an ending's).
//
// Callbacks: OnBranchesUpdated then OnFlowPlayerPaused on every pause (the branches are already
// current when the pause callback runs). The callbacks may call Continue/Play/StartOn again
// (nested calls are allowed; very deep nesting is queued and run when the outer callback returns).
// Main thread only; nothing throws.
#pragma once

#include "dialogue/Database.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace dialogue {

struct Branch {
    int BranchId = 0;                // index in the list it came from
    bool IsValid = true;             // every condition on its way held in the forecast
    ArticyObject* Target = nullptr;  // the dialogue fragment it leads to
    // Which way the branch takes at each fork (for playing it again); callers don't read it.
    std::vector<std::uint16_t> forks;
    std::uint64_t pauseId = 0;
};

class ArticyFlowPlayer {
public:
    explicit ArticyFlowPlayer(ArticyDatabase& database);

    void SetMethodProvider(IBaseScriptMethodProvider* provider) { methodProvider = provider; }
    IBaseScriptMethodProvider* MethodProvider() const { return methodProvider; }

    std::function<void(ArticyObject* pausedOn)> OnFlowPlayerPaused;
    std::function<void(const std::vector<Branch>& branches)> OnBranchesUpdated;

    // Moves to `object` and pauses on the first dialogue fragment from there (the object itself
    // when it is one). A null object, or one from which no fragment can be reached, logs a warning
    // and leaves the player without a pause.
    void StartOn(ArticyObject* object);
    // Plays the first valid branch of the current pause; nothing when there is none.
    void Continue();
    // Continue for a pause the flow had already gone on from before a save was written: the walk to
    // the next pause evaluates its conditions on the live values and pauses where they lead, but runs
    // none of its instructions (their effects are in the restored variables).
    void ContinueWithInstructionsDone();
    // Plays a branch of the current pause; true when the flow went on to the branch's target (or
    // the call was queued behind a running callback). The flow never arrives anywhere else: when a
    // real variable changed since the forecast, the branch is looked up again by its target in a new
    // forecast, and when the target is no longer offered, or the walk on the live values leads
    // elsewhere, nothing is paused on: a warning, a new forecast (OnBranchesUpdated) and false.
    // A branch of an earlier pause is ignored (warning, false).
    bool Play(const Branch& branch);
    bool Play(int branchIndex);

    // Branches of the current pause, in the order the flow offers them. Recomputed when a real
    // variable changed since the last forecast (the returned reference is replaced then).
    const std::vector<Branch>& AvailableBranches();
    ArticyObject* CurrentObject() const { return current; }
    ArticyGlobalVariables& GlobalVariables() { return database.GetGlobalVariables(); }
    ArticyDatabase& Database() { return database; }

    // The ids of the instruction nodes and pins run for real since the last pause, in order (a save
    // made from a script method stores them with its position). An instruction counts from the moment
    // it starts running.
    const std::vector<ObjectId>& InstructionsRunSincePause() const { return runSincePause; }
    // Instructions whose effects are already in the variables (a save restored at the pause they
    // follow): the next walks skip them while they come in this order; the first other instruction
    // or the next pause ends the list.
    void SetInstructionsAlreadyDone(std::vector<ObjectId> ids) { alreadyDone.assign(ids.begin(), ids.end()); }

    // Limits of a walk: objects passed between two pauses and branches found in one forecast.
    static constexpr int kMaxStepsBetweenPauses = 400;
    static constexpr int kMaxBranches = 512;

private:
    struct Walk;
    enum class From { Enter, Leave };

    void Forecast(From from, FlowObject* origin, ArticyObject* enterObject);
    ArticyObject* Execute(From from, ArticyObject* origin, const std::vector<std::uint16_t>& forks,
                          bool instructionsDone = false);
    void PauseOn(ArticyObject* fragment);
    // Calls made from inside a callback nested this deep are queued and run once the outermost
    // callback returns. The action is only wrapped (and may allocate) when it is queued.
    static constexpr int kMaxCallbackNesting = 64;
    template <class F>
    bool Deferred(F&& action) {
        if (callbackDepth < kMaxCallbackNesting) return false;
        pending.emplace_back(std::forward<F>(action));
        return true;
    }

    void Enter(ArticyObject* object, Walk& w);
    void Leave(FlowObject* node, Walk& w);
    void LeaveVia(Pin* pin, Walk& w);
    void Arrive(const OutgoingConnection& c, Walk& w);
    void ArriveAt(Pin* pin, Walk& w);
    void Reached(ArticyObject* fragment, Walk& w);
    template <class F>
    void Fork(std::size_t count, Walk& w, F&& body);
    bool EvalCondition(bool has, std::int32_t hash);
    void RunInstruction(bool has, std::int32_t hash, ObjectId id, const Walk& w);

    ArticyDatabase& database;
    IBaseScriptMethodProvider* methodProvider = nullptr;
    ArticyObject* current = nullptr;
    std::vector<Branch> branches;
    std::uint64_t pauseId = 0;
    std::uint64_t forecastChangeCount = 0;
    // The pause from which the walk to the end of the flow was made (it is made once).
    std::uint64_t endWalkedFrom = 0;
    // The last forecast was cut short (a loop, too many branches): its end is not the flow's end.
    bool forecastCutShort = false;
    int callbackDepth = 0;
    std::deque<std::function<void()>> pending;
    std::vector<ObjectId> runSincePause;
    std::deque<ObjectId> alreadyDone;
};

}  // namespace dialogue
