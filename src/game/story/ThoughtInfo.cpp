/*
 * Adds a thought to the chat log after a typing-like wait. ThoughtMessageReceived reads the
 * fragment's flags and starts DelayedLineRoutine, which waits frame by frame and then hands the
 * line to the conversation manager. The two share the manager, whose waiting status is on during
 * the wait and whose skip flag can cut it short.
 */
#include "game/story/ThoughtInfo.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/ReadingComfort.h"

namespace game {

// The tech name is a copy, but `manager` and `conversant` are plain pointers and must outlive the
// wait.
engine::Routine DelayedLineRoutine(ConversationManagerArticy* manager, NpcInfo* conversant, std::string techName,
                                   MessageType type, bool mustBeSeen, bool noDelay, float delay) {
    if (GameManager* hub = GameManager::instance; hub && hub->hasJustLoaded) hub->hasJustLoaded = false;
    if (!noDelay) {
        manager->SetWaitingTimeStatus(true);
        // The factor is read once, so a speed change counts from the next line. A 2 s delay at
        // "brisk" (0.6) waits 1.2 s; at "instant" the timer starts at 0, which still passes the
        // test below and costs one frame.
        float timer = delay * ChatTimingFactor();
        while (timer >= 0.0f && !manager->skipCurrentWaitingTime) {
            co_await engine::NextFrame();
            timer -= engine::Time::DeltaTime();
        }
        manager->SetWaitingTimeStatus(false);
    }
    manager->AddToChatLog(conversant, techName, type, mustBeSeen, std::string());
}

namespace {

struct LineFlags {
    bool mustBeSeen = false;
    bool noDelay = false;
};

// A fragment that isn't a Template_Thought keeps both flags false, so it waits the normal delay.
LineFlags ReadThoughtFlags(dialogue::DialogueFragment* fragment) {
    LineFlags flags;
    if (auto* thought = fragment->As<dialogue::Template_Thought>()) {
        flags.mustBeSeen = thought->Template().Feature_Seen().Must_Be_Seen();
        flags.noDelay = thought->Template().Feature_No_Delay().No_Delay();
    }
    return flags;
}

}  // namespace

void ThoughtInfo::ThoughtMessageReceived(NpcInfo* conversant, dialogue::DialogueFragment* fragment) {
    if (!conversant) {
        engine::Log::Warning("No conversant found for a Thought message!");
        return;
    }
    if (!fragment || !manager) return;
    LineFlags flags = ReadThoughtFlags(fragment);
    engine::RoutineHandle handle =
        StartRoutine(DelayedLineRoutine(manager, conversant, fragment->TechnicalName, MessageType::Thought,
                                        flags.mustBeSeen, flags.noDelay, thoughtDelayToAppear));
    // With `noDelay` the routine never suspends and may already be over, so only a running one is
    // kept.
    if (handle.IsRunning()) addingRoutine = handle;
}

void ThoughtInfo::InitEntityRef() {
    entity = entityRef.GetEntity(manager ? manager->Database() : nullptr);
}

}  // namespace game
