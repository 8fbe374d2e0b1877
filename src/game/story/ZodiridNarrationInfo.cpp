/*
 * Turns a narration fragment into a delayed thread entry: it reads the seen and no-delay flags,
 * then hands them to the line routine shared with thoughts. `manager` must be set first, or the
 * message is dropped without a warning.
 */
#include "game/story/ZodiridNarrationInfo.h"

#include "engine/Log.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/ThoughtInfo.h"

namespace game {

void ZodiridNarrationInfo::ZodiridNarrationMessageReceived(NpcInfo* conversant, dialogue::DialogueFragment* fragment) {
    if (!conversant) {
        engine::Log::Warning("No conversant found for a ZodiridNarration message!");
        return;
    }
    if (!fragment || !manager) return;
    bool mustBeSeen = false, noDelay = false;
    // Fragments of another template keep both flags false and so appear after the normal delay.
    if (auto* line = fragment->As<dialogue::Template_Thought>()) {
        mustBeSeen = line->Template().Feature_Seen().Must_Be_Seen();
        noDelay = line->Template().Feature_No_Delay().No_Delay();
    }
    engine::RoutineHandle handle =
        StartRoutine(DelayedLineRoutine(manager, conversant, fragment->TechnicalName, MessageType::Zodirid, mustBeSeen,
                                        noDelay, narrationDelayToAppear));
    // A routine that has already ended, as one without delay may, does not overwrite the handle of
    // an earlier one.
    if (handle.IsRunning()) addingRoutine = handle;
}

void ZodiridNarrationInfo::InitEntityRef() {
    entity = entityRef.GetEntity(manager ? manager->Database() : nullptr);
}

}  // namespace game
