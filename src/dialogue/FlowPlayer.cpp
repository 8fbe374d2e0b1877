// The flow player: one walker serves both the forecast (every way, on shadow variables) and the
// real play of a branch (one way, for real).
#include "dialogue/FlowPlayer.h"

#include "dialogue/Log.h"

namespace dialogue {

// State of one walk, created on the stack by Forecast or Execute and handed by reference through
// Enter, Leave, ArriveAt and the rest. None of it survives into the next walk.
struct ArticyFlowPlayer::Walk {
    bool forecast = true;
    // forecast: the fork choices of the path so far, and whether its conditions held
    std::vector<std::uint16_t> path;
    bool valid = true;
    // real play: the fork choices to take, and how many were taken
    const std::vector<std::uint16_t>* forks = nullptr;
    // Counts only forks with more than one way, because Fork adds nothing to path for a single
    // way. The two must stay in step, or a replay reads the wrong choice from then on.
    std::size_t cursor = 0;
    ArticyObject* reached = nullptr;
    bool instructionsDone = false;  // the instructions on the way already ran before a save
    // both
    int steps = 0;
    // Unlike steps, this is not put back between the ways of a fork, so it bounds the whole
    // forecast: 400 * 512 = 204800 pins.
    int totalSteps = 0;
    // Ends the whole walk, not just the present way. A real walk sets it on arriving at a
    // fragment, a forecast when it hits a limit.
    bool stopped = false;
    ArticyObject* origin = nullptr;
};

ArticyFlowPlayer::ArticyFlowPlayer(ArticyDatabase& db) : database(db) {}

// A pin or node without a script counts as holding, so an empty condition node takes its first
// output.
bool ArticyFlowPlayer::EvalCondition(bool has, std::int32_t hash) {
    if (!has) return true;
    return database.GetScriptFragments().CallCondition(database.GetGlobalVariables(), hash, methodProvider);
}

// A forecast skips the bookkeeping and calls the script straight away, on shadow values. The
// skipping and recording below belong to a real walk.
void ArticyFlowPlayer::RunInstruction(bool has, std::int32_t hash, ObjectId id, const Walk& w) {
    if (!has) return;
    if (!w.forecast) {
        if (w.instructionsDone) {
            LogLine(
                LogLevel::Info,
                fmt::format("[Dialogue] An instruction whose effect the save already holds is not run again ({})", id));
            return;
        }
        // Ids are matched strictly from the front. With A, B stored and a walk meeting A, C, B: A
        // is skipped, C empties the list and runs, and B then runs as well.
        if (!alreadyDone.empty() && alreadyDone.front() == id) {
            alreadyDone.pop_front();
            LogLine(LogLevel::Info,
                    fmt::format("[Dialogue] An instruction whose effect the save already holds is not run again ({})", id));
            return;
        }
        alreadyDone.clear();
        // Recorded before the call, so a save written from inside this very script already lists
        // the instruction.
        runSincePause.push_back(id);
    }
    database.GetScriptFragments().CallInstruction(database.GetGlobalVariables(), hash, methodProvider);
}

template <class F>
void ArticyFlowPlayer::Fork(std::size_t count, Walk& w, F&& body) {
    // No ways at all simply ends this path: the body is not called and nothing is reached.
    if (count == 0 || w.stopped) return;
    if (count == 1) {
        body(0);
        return;
    }
    if (!w.forecast) {
        // A choice that is missing or no longer fits becomes way 0. With forks {2} and a fork of
        // two ways, 2 >= 2 gives 0. An empty list therefore means the first way at each fork.
        std::size_t i = w.cursor < w.forks->size() ? (*w.forks)[w.cursor] : 0;
        ++w.cursor;
        if (i >= count) i = 0;
        body(i);
        return;
    }
    VariableStore& store = database.GetGlobalVariables().Store();
    // Choices are stored in path as 16 bits, so ways beyond that range are not explored.
    const std::size_t limit = std::min<std::size_t>(count, 0xffff);
    for (std::size_t i = 0; i < limit && !w.stopped; ++i) {
        // Each way has to start from the same state: variables, validity and step count are taken
        // here and put back after the body. Without the rollback, an instruction run on way 0
        // would influence the conditions met on way 1.
        const std::size_t mark = store.ShadowMark();
        const bool valid = w.valid;
        const int steps = w.steps;
        w.path.push_back(static_cast<std::uint16_t>(i));
        body(i);
        w.path.pop_back();
        w.valid = valid;
        w.steps = steps;
        store.RollbackShadowState(mark);
    }
}

// A real walk ends at the first fragment it meets. A forecast notes it as a branch and returns, so
// that the Fork loops above it can try their remaining ways.
void ArticyFlowPlayer::Reached(ArticyObject* fragment, Walk& w) {
    if (!w.forecast) {
        w.reached = fragment;
        w.stopped = true;
        return;
    }
    // The 513th fragment triggers this. The 512 branches already found stay in the list and can be
    // played.
    if (static_cast<int>(branches.size()) >= kMaxBranches) {
        LogError("[Dialogue] More than {} branches lead on from '{}'; the rest are left out", kMaxBranches,
                 w.origin ? w.origin->TechnicalName : std::string("?"));
        w.stopped = true;
        return;
    }
    Branch b;
    b.BranchId = static_cast<int>(branches.size());
    // A branch whose conditions failed is still listed, marked invalid. Callers have to check the
    // flag.
    b.IsValid = w.valid;
    b.Target = fragment;
    b.forks = w.path;
    b.pauseId = pauseId;
    branches.push_back(std::move(b));
}

// Entering an object without naming a pin uses its first input pin, so that pin's condition counts
// too. An object with no input pins is left at once through its outputs.
void ArticyFlowPlayer::Enter(ArticyObject* object, Walk& w) {
    if (!object || w.stopped) return;
    if (object->Kind() == ObjectKind::DialogueFragment) {
        Reached(object, w);
        return;
    }
    auto* flow = object->As<FlowObject>();
    if (!flow) return;  // not a flow object: the flow ends here
    if (!flow->InputPins().empty()) {
        ArriveAt(&flow->InputPins()[0], w);
    } else {
        Leave(flow, w);
    }
}

void ArticyFlowPlayer::Leave(FlowObject* node, Walk& w) {
    Fork(node->OutputPins().size(), w, [&](std::size_t i) { LeaveVia(&node->OutputPins()[i], w); });
}

// The pin's instruction runs before its connections are followed, so conditions further along
// already see its effect.
void ArticyFlowPlayer::LeaveVia(Pin* pin, Walk& w) {
    if (w.stopped) return;
    RunInstruction(pin->HasScript, pin->ScriptHash, pin->Id, w);
    Fork(pin->Connections().size(), w, [&](std::size_t i) { Arrive(pin->Connections()[i], w); });
}

void ArticyFlowPlayer::Arrive(const OutgoingConnection& c, Walk& w) {
    if (c.TargetPin) {
        ArriveAt(c.TargetPin, w);
    } else {
        Enter(c.Target, w);
    }
}

void ArticyFlowPlayer::ArriveAt(Pin* pin, Walk& w) {
    if (w.stopped) return;
    // The 400th pin on a path is still accepted and the 401st stops the walk. This is what ends a
    // loop of hubs or jumps that holds no fragment.
    if (++w.steps > kMaxStepsBetweenPauses || ++w.totalSteps > kMaxStepsBetweenPauses * kMaxBranches) {
        LogError("[Dialogue] The flow from '{}' passes too many objects without reaching a dialogue fragment (a loop?)",
                 w.origin ? w.origin->TechnicalName : std::string("?"));
        w.stopped = true;
        return;
    }
    if (pin->Kind == PinKind::Output) {  // leaving a container through one of its outputs
        LeaveVia(pin, w);
        return;
    }
    FlowObject* node = pin->Owner;
    // A failed input condition marks the path but does not end it, so the fragment behind it is
    // still found and offered as invalid. A real walk does not evaluate these conditions; it
    // follows the fork choices it was given.
    if (w.forecast && !EvalCondition(pin->HasScript, pin->ScriptHash)) w.valid = false;
    switch (node->Kind()) {
        case ObjectKind::DialogueFragment:
            Reached(node, w);
            break;
        case ObjectKind::FlowFragment:
        case ObjectKind::Dialogue:
            // For a container, the connections of the input pin lead to the objects inside. The
            // way out is a connection to one of its output pins, handled above.
            if (pin->Connections().empty()) {
                Leave(node, w);  // an empty container passes straight through
            } else {
                Fork(pin->Connections().size(), w, [&](std::size_t i) { Arrive(pin->Connections()[i], w); });
            }
            break;
        case ObjectKind::Hub:
            Leave(node, w);
            break;
        case ObjectKind::Jump: {
            auto* jump = static_cast<Jump*>(node);
            ArticyObject* target = jump->Target.IsSet() ? database.FindObjectById(jump->Target.id) : nullptr;
            if (!target) break;
            // The pin is looked for among the inputs, then the outputs. If neither has the id, the
            // jump enters the target as if no pin had been named.
            if (jump->TargetPin) {
                auto* flow = static_cast<FlowObject*>(target);
                for (auto& p : flow->InputPins()) {
                    if (p.Id == jump->TargetPin) return ArriveAt(&p, w);
                }
                for (auto& p : flow->OutputPins()) {
                    if (p.Id == jump->TargetPin) return LeaveVia(&p, w);
                }
            }
            Enter(target, w);
            break;
        }
        case ObjectKind::Condition: {
            auto* cond = static_cast<Condition*>(node);
            // The choice depends on the variables and is not a Fork, so it leaves no number in the
            // path. A replay decides it again and may turn off differently from the forecast; Play
            // compares the targets for that reason.
            const bool holds = EvalCondition(cond->HasExpression, cond->Expression);
            const std::size_t out = holds ? 0 : 1;
            // Without a second output pin, a false condition ends the path here.
            if (out < cond->OutputPins().size()) LeaveVia(&cond->OutputPins()[out], w);
            break;
        }
        case ObjectKind::Instruction: {
            auto* ins = static_cast<Instruction*>(node);
            RunInstruction(ins->HasExpression, ins->Expression, ins->Id, w);
            Leave(node, w);
            break;
        }
        default:
            break;
    }
}

// Rebuilds the branch list from scratch, so pointers and references to earlier branches are
// invalid afterwards. BeginShadowState and EndShadowState must enclose the whole walk, since Fork
// rolls back within that state.
void ArticyFlowPlayer::Forecast(From from, FlowObject* origin, ArticyObject* enterObject) {
    branches.clear();
    VariableStore& store = database.GetGlobalVariables().Store();
    // Remembered so that Play and AvailableBranches can tell whether a real variable has changed
    // since and the list is out of date.
    forecastChangeCount = store.ChangeCount();
    Walk w;
    w.forecast = true;
    w.origin = origin ? origin : enterObject;
    store.BeginShadowState();
    if (from == From::Leave) {
        if (origin) Leave(origin, w);
    } else {
        Enter(enterObject, w);
    }
    // In a forecast only the two limits set stopped, so this means the list may be incomplete.
    // Continue then does not take an empty list for the end of the flow.
    forecastCutShort = w.stopped;
    store.EndShadowState();
}

// Walks once on the live variables and returns the fragment reached, or null when the flow ends or
// the step limit stops it. It does not pause; the caller decides whether to accept the target.
ArticyObject* ArticyFlowPlayer::Execute(From from, ArticyObject* origin, const std::vector<std::uint16_t>& forks,
                                        bool instructionsDone) {
    Walk w;
    w.forecast = false;
    w.instructionsDone = instructionsDone;
    w.forks = &forks;
    w.origin = origin;
    if (from == From::Leave) {
        if (auto* flow = origin ? origin->As<FlowObject>() : nullptr) Leave(flow, w);
    } else {
        Enter(origin, w);
    }
    // Ids not met on this walk are dropped, so they cannot suppress an instruction on a later one.
    alreadyDone.clear();
    return w.reached;
}

// Needs a dialogue fragment, as the cast below is unchecked. The pause number goes up before the
// forecast so that the new branches carry it and older ones are refused by Play.
void ArticyFlowPlayer::PauseOn(ArticyObject* fragment) {
    current = fragment;
    runSincePause.clear();
    ++pauseId;
    Forecast(From::Leave, static_cast<FlowObject*>(fragment), nullptr);
    ++callbackDepth;
    if (OnBranchesUpdated) OnBranchesUpdated(branches);
    if (OnFlowPlayerPaused) OnFlowPlayerPaused(fragment);
    --callbackDepth;
    // Queued calls run at depth 0 only. Each is removed before it runs, because it may pause again
    // and so enter this same loop from within; left at the front, it would be run a second time.
    while (callbackDepth == 0 && !pending.empty()) {
        auto action = std::move(pending.front());
        pending.pop_front();
        action();
    }
}

void ArticyFlowPlayer::StartOn(ArticyObject* object) {
    if (Deferred([this, object] { StartOn(object); })) return;
    if (!object) {
        LogWarning("[Dialogue] The flow player cannot start on a null object");
        return;
    }
    if (object->Kind() == ObjectKind::DialogueFragment) {
        PauseOn(object);
        return;
    }
    // Find the ways into the object as a forecast would, then take the first valid one for real.
    ++pauseId;
    // The pause number was raised first, so branches handed out earlier are refused from here on,
    // even if no fragment is found.
    Forecast(From::Enter, nullptr, object);
    std::vector<std::uint16_t> forks;
    bool found = false;
    for (const Branch& b : branches) {
        if (b.IsValid) {
            forks = b.forks;
            found = true;
            break;
        }
    }
    branches.clear();
    // This may be a container or another object that is no fragment, which is why Continue and
    // AvailableBranches check the kind of current before using it as a pause.
    current = object;
    if (!found) {
        LogWarning("[Dialogue] No dialogue fragment can be reached from '{}'", object->TechnicalName);
        return;
    }
    if (ArticyObject* target = Execute(From::Enter, object, forks)) PauseOn(target);
}

void ArticyFlowPlayer::Continue() {
    if (Deferred([this] { Continue(); })) return;
    AvailableBranches();
    for (const Branch& b : branches) {
        if (b.IsValid) {
            // Play replaces the list this loop runs over, so nothing may touch b or the iteration
            // afterwards.
            Play(Branch(b));
            return;
        }
    }
    // No fragment ahead: the flow ends after this pause. Its last instructions run once, for real.
    if (!branches.empty() || forecastCutShort || !current || current->Kind() != ObjectKind::DialogueFragment ||
        endWalkedFrom == pauseId)
        return;
    // Set before the walk, so a second Continue at this pause does not run the ending's
    // instructions again.
    endWalkedFrom = pauseId;
    static const std::vector<std::uint16_t> firstWays;
    // The live values may still lead to a fragment the forecast did not find; the player then
    // pauses there as usual.
    if (ArticyObject* target = Execute(From::Leave, current, firstWays)) PauseOn(target);
}

void ArticyFlowPlayer::ContinueWithInstructionsDone() {
    if (Deferred([this] { ContinueWithInstructionsDone(); })) return;
    if (!current || current->Kind() != ObjectKind::DialogueFragment) return;
    AvailableBranches();
    const Branch* first = nullptr;
    for (const Branch& b : branches) {
        if (b.IsValid) {
            first = &b;
            break;
        }
    }
    if (!first) return;
    // The forecast ran the instructions once more on its shadow values, so the live values may lead
    // elsewhere than it found: the walk goes where they lead (only its fork choices come from it).
    const std::vector<std::uint16_t> forks = first->forks;
    ArticyObject* forecastTarget = first->Target;
    ArticyObject* target = Execute(From::Leave, current, forks, true);
    if (target != forecastTarget)
        LogLine(LogLevel::Info,
                fmt::format("[Dialogue] Resuming without the instructions done before the save leads to '{}'",
                            target ? target->TechnicalName : std::string("(the end)")));
    if (!target) {
        branches.clear();
        return;
    }
    PauseOn(target);
}

// The list is refreshed before the index is used. If a variable has changed, the number refers to
// the new list, not the one the caller last saw.
bool ArticyFlowPlayer::Play(int branchIndex) {
    AvailableBranches();
    if (branchIndex < 0 || static_cast<std::size_t>(branchIndex) >= branches.size()) {
        LogWarning("[Dialogue] No branch {} to play", branchIndex);
        return false;
    }
    return Play(Branch(branches[branchIndex]));
}

bool ArticyFlowPlayer::Play(const Branch& branchRef) {
    Branch branch = branchRef;  // the list it came from is replaced by the next pause
    // The branch is captured by value since the list will have changed by the time the call runs.
    // True here means queued: the branch can still be refused later.
    if (Deferred([this, branch] { Play(branch); })) return true;
    if (branch.pauseId != pauseId || !current) {
        LogWarning("[Dialogue] A branch of an earlier pause cannot be played; ignored");
        return false;
    }
    const auto name = [](const ArticyObject* o) { return o ? o->TechnicalName : std::string("(the end)"); };
    const auto refuse = [&](const std::string& why) {
        LogWarning("[Dialogue] The branch to '{}' is not played: {}; the branches were forecast again",
                   name(branch.Target), why);
        // The new forecast starts from the values the walk left behind. Only the branch callback
        // follows, since the player is still on the same pause.
        Forecast(From::Leave, static_cast<FlowObject*>(current), nullptr);
        if (OnBranchesUpdated) OnBranchesUpdated(branches);
        return false;
    };
    // The fork numbers are only good for the values they were found with.
    if (current->Kind() == ObjectKind::DialogueFragment &&
        database.GetGlobalVariables().Store().ChangeCount() != forecastChangeCount) {
        Forecast(From::Leave, static_cast<FlowObject*>(current), nullptr);
        const Branch* same = nullptr;
        for (const Branch& b : branches) {
            if (!b.IsValid || b.Target != branch.Target) continue;
            // The first valid branch to the same target is taken, but one with the same forks
            // wins. If {0,1} and {2} both lead there and {2} was chosen, {0,1} is picked first and
            // then replaced by {2}.
            if (!same || b.forks == branch.forks) same = &b;
        }
        if (!same) {
            LogWarning("[Dialogue] The branch to '{}' is not played: it is no longer offered after a change of the "
                       "story's variables; the branches were forecast again",
                       name(branch.Target));
            if (OnBranchesUpdated) OnBranchesUpdated(branches);
            return false;
        }
        const std::uint64_t id = branch.pauseId;
        branch = *same;
        branch.pauseId = id;
    }
    ArticyObject* from = current;
    ArticyObject* target = Execute(From::Leave, from, branch.forks);
    if (branch.Target && target != branch.Target)
        return refuse("the walk on the live values led to '" + name(target) + "'");
    // Only a branch without a Target gets here with nothing reached; any other mismatch was
    // refused above.
    if (!target) {
        branches.clear();
        return true;  // a branch to the end of the flow
    }
    PauseOn(target);
    return true;
}

// Keeps the list while the change count is the same, so repeated calls cost no new walk. A refresh
// does not raise the pause number and calls no callback.
const std::vector<Branch>& ArticyFlowPlayer::AvailableBranches() {
    if (current && current->Kind() == ObjectKind::DialogueFragment &&
        database.GetGlobalVariables().Store().ChangeCount() != forecastChangeCount) {
        Forecast(From::Leave, static_cast<FlowObject*>(current), nullptr);
    }
    return branches;
}

}  // namespace dialogue
