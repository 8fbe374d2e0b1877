// StoryReload; see StoryReload.h.
#include "game/shell/StoryReload.h"

#include "dialogue/Database.h"
#include "dialogue/FlowPlayer.h"
#include "engine/Log.h"
#include "game/chapters/ChaptersManager.h"
#include "game/persistence/SaveLoad.h"
#include "game/services/LocalisationManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ArticyMethodsManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/PlayerInfo.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace game {
namespace {

using dialogue::ArticyDatabase;
using dialogue::ArticyObject;
using dialogue::DialogueFragment;
using dialogue::FlowObject;
using dialogue::Pin;
using dialogue::PinKind;

// How far the walks look before they give up (a story's flows are far shorter).
constexpr int kMaxVisits = 2000;

// The flow objects a walk goes on to from `pin`, through the pins of the containers it enters or
// leaves: inner objects from a container's input pin, what follows from an output pin.
void Successors(const Pin& pin, std::deque<const FlowObject*>& objects, std::deque<const Pin*>& pins) {
    for (const dialogue::OutgoingConnection& c : pin.Connections()) {
        if (!c.Target) continue;
        const bool entersContainer = c.TargetPin && c.TargetPin->Kind == PinKind::Input &&
                                     (c.Target->As<dialogue::Dialogue>() || c.Target->As<dialogue::FlowFragment>());
        if (c.TargetPin && (c.TargetPin->Kind == PinKind::Output || entersContainer))
            pins.push_back(c.TargetPin);
        else
            objects.push_back(c.Target);
    }
}

// The container whose input pin leads (through the objects before it) to `fragment`.
const FlowObject* FlowOf(const ArticyDatabase& db, const FlowObject& fragment) {
    std::deque<const FlowObject*> todo{&fragment};
    std::unordered_set<const FlowObject*> seen;
    for (int visits = 0; !todo.empty() && visits < kMaxVisits; ++visits) {
        const FlowObject* object = todo.front();
        todo.pop_front();
        if (!seen.insert(object).second) continue;
        for (const dialogue::InputPin& in : object->InputPins())
            for (const dialogue::IncomingConnection& c : db.IncomingConnections(in)) {
                if (!c.Source) continue;
                if (c.SourcePin && c.SourcePin->Kind == PinKind::Input) return c.Source;
                todo.push_back(c.Source);
            }
    }
    return nullptr;
}

}  // namespace

int CountChangedLines(const ArticyDatabase& old, const ArticyDatabase& fresh) {
    int changed = 0;
    std::size_t common = 0;
    for (const dialogue::ObjectPtr& object : fresh.Objects()) {
        const auto* now = object->As<DialogueFragment>();
        if (!now) continue;
        const ArticyObject* before = old.FindObject(now->TechnicalName.view());
        const auto* was = before ? before->As<DialogueFragment>() : nullptr;
        if (!was) {
            ++changed;
            continue;
        }
        ++common;
        if (was->Unresolved_Text() != now->Unresolved_Text() || was->Unresolved_MenuText() != now->Unresolved_MenuText())
            ++changed;
    }
    std::size_t oldLines = 0;
    for (const dialogue::ObjectPtr& object : old.Objects())
        if (object->As<DialogueFragment>()) ++oldLines;
    return changed + static_cast<int>(oldLines - common);
}

std::string NextSurvivingLine(const ArticyDatabase& old, const ArticyDatabase& fresh, const std::string& position,
                              const ArticyObject* playerEntity) {
    const ArticyObject* gone = old.FindObject(position);
    const auto* start = gone ? gone->As<FlowObject>() : nullptr;
    if (!start) return {};
    std::deque<const FlowObject*> objects;
    std::deque<const Pin*> pins;
    for (const dialogue::OutputPin& out : start->OutputPins()) Successors(out, objects, pins);
    std::unordered_set<const void*> seen{start};
    for (int visits = 0; (!objects.empty() || !pins.empty()) && visits < kMaxVisits; ++visits) {
        if (!pins.empty()) {
            const Pin* pin = pins.front();
            pins.pop_front();
            if (seen.insert(pin).second) Successors(*pin, objects, pins);
            continue;
        }
        const FlowObject* object = objects.front();
        objects.pop_front();
        if (!seen.insert(object).second) continue;
        if (const auto* line = object->As<DialogueFragment>()) {
            const ArticyObject* kept = fresh.FindObject(line->TechnicalName.view());
            if (kept && kept->As<DialogueFragment>()) {
                // A response of the player: the flow must offer it, not send it.
                const auto* speaker = kept->As<DialogueFragment>()->Speaker();
                if (playerEntity && speaker && speaker->TechnicalName.view() == playerEntity->TechnicalName.view())
                    return {};
                return std::string(line->TechnicalName.view());
            }
        }
        if (const auto* jump = object->As<dialogue::Jump>()) {
            if (ArticyObject* target = old.FindObjectById(jump->Target.id))
                if (auto* flow = target->As<FlowObject>()) objects.push_back(flow);
            continue;
        }
        for (const dialogue::OutputPin& out : object->OutputPins()) Successors(out, objects, pins);
    }
    // Nothing after it is left: the flow it lies in, from its start.
    if (const FlowObject* flow = FlowOf(old, *start))
        if (fresh.FindObject(flow->TechnicalName.view())) return std::string(flow->TechnicalName.view());
    return {};
}

StoryReloadOutcome ReloadStoryInPlace(GameManager& hub, ArticyDatabase& fresh, dialogue::ArticyFlowPlayer& freshPlayer,
                                      const ArticyDatabase& old) {
    StoryReloadOutcome outcome;
    ConversationManagerArticy* conversations = hub.conversationManager;
    // The save holds everything the game has to keep, as of now.
    SaveLoad::Save("main");
    const std::string position = hub.currentEntireSaveNSS ? hub.currentEntireSaveNSS->LastPositionInFlow.value_or("")
                                                          : std::string();
    const std::string language = old.GetLocalization().CurrentLanguage();
    const std::vector<std::string> packages = old.GetLoadedPackagesNames();

    // The new story in place of the old, wherever the game reaches it.
    hub.database = &fresh;
    hub.articyFlowPlayer = &freshPlayer;
    dialogue::Localization::SetDefault(&fresh.GetLocalization());
    dialogue::ArticyGlobalVariables::SetDefault(&fresh.GetGlobalVariables());
    const std::vector<std::string> loaded = fresh.GetLoadedPackagesNames();
    for (const std::string& package : packages)
        if (std::find(loaded.begin(), loaded.end(), package) == loaded.end()) fresh.LoadPackage(package);
    if (hub.localisationManager)
        hub.localisationManager->ApplyLanguage(language);
    else
        fresh.GetLocalization().SetLanguage(language);
    // The conversants are found by their entities' ids, which a new build may give out anew.
    if (conversations) conversations->npcsInfoArticy.clear();
    hub.InitAllArticyRefs();
    if (auto* methods = dynamic_cast<ArticyMethodsManager*>(freshPlayer.MethodProvider())) methods->WatchRating();
    outcome.linesChanged = CountChangedLines(old, fresh);

    // Where the flow goes on: the line it was on, else the nearest one left.
    std::string nextLine;
    if (!position.empty() && !fresh.FindObject(position)) {
        outcome.removedLine = position;
        const ArticyObject* player =
            conversations && conversations->playerInfo ? conversations->playerInfo->entity : nullptr;
        nextLine = NextSurvivingLine(old, fresh, position, player);
    }

    // The save, restored on the new story as a loaded game is (it drops what the story no longer has).
    hub.gameIsStartingAndTryingToLoad = false;
    if (!hub.currentEntireSaveNSS || !SaveLoad::LaunchFromLoadedSaveNSS()) {
        engine::Log::Warning("[Story] The reloaded story starts anew: there was no save to keep.");
        hub.StartNewGame();
        freshPlayer.StartOn(hub.startOnPoint);
        outcome.resumedAt = hub.startOnPoint ? std::string(hub.startOnPoint->TechnicalName.view()) : std::string();
        return outcome;
    }
    if (!nextLine.empty()) {
        // Shown as a new line: it had not been shown yet.
        if (ArticyObject* next = fresh.FindObject(nextLine)) {
            if (hub.chaptersManager) hub.chaptersManager->TryToLoadCorrectChapterForTechName(nextLine);
            hub.loadedStartPoint = next;
            freshPlayer.SetInstructionsAlreadyDone({});
            if (conversations) conversations->RestoreFlowWentOn(false);
        }
    }
    if (!hub.loadedStartPoint) {
        hub.StartLoadedGame();  // a new game, as for a save whose position is nowhere
        freshPlayer.StartOn(hub.startOnPoint);
        outcome.resumedAt = hub.startOnPoint ? std::string(hub.startOnPoint->TechnicalName.view()) : std::string();
        return outcome;
    }
    if (hub.chaptersManager) hub.chaptersManager->CheckWaitingTimeChapter(false);
    hub.startOnPoint = hub.loadedStartPoint;
    outcome.resumedAt = std::string(hub.startOnPoint->TechnicalName.view());
    freshPlayer.StartOn(hub.startOnPoint);
    // The save on disk as the new story has it (lines gone from the threads, the position moved).
    SaveLoad::Save("main");
    return outcome;
}

}  // namespace game
