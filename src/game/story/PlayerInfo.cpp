/*
 * Turns a player fragment into a chat entry on the conversant's thread. The fragment's date step
 * moves the story clock first; an unsent fragment then goes straight on, while any other starts a
 * routine that waits, adds the typing time and logs the entry.
 */
#include "game/story/PlayerInfo.h"

#include "engine/Log.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/Utilities.h"

namespace game {

void PlayerInfo::PCMessageReceived(NpcInfo* conversant, dialogue::DialogueFragment* fragment) {
    if (!conversant) {
        engine::Log::Warning("No conversant found for a PC message!");
        return;
    }
    if (!fragment || !manager) return;
    if (auto* pc = fragment->As<dialogue::Template_PC>()) {
        manager->currentStoryDate =
            Utilities::NewTimeForStory(manager->currentStoryDate, pc->Template().Feature_Date().Date_From_Last_Message());
        if (pc->Template().Feature_Sent().Never_Sent()) {
            manager->TryToGoToNextMessageOrResponse();
            return;
        }
    }
    // Counts only for the story clock: with the defaults, a draw of 0.5 and 40 characters it is
    // (0.1 + 0.025) * 40 = 5 s.
    float typingTime = (writingTimeMin + writingTimeAdd * Utilities::Random01()) *
                       static_cast<float>(Utilities::GetLengthCleanedMessage(fragment->Text()));
    engine::RoutineHandle handle = StartRoutine(AddingRoutine(conversant, fragment->TechnicalName, typingTime));
    // A routine that has already ended is not stored, as it may have let the flow start a newer
    // one.
    if (handle.IsRunning()) addingRoutine = handle;
}

engine::Routine PlayerInfo::AddingRoutine(NpcInfo* conversant, std::string techName, float typingTime) {
    // Uses up the load flag, so a later conversant message keeps its opening pause.
    if (GameManager* hub = GameManager::instance; hub && hub->hasJustLoaded) hub->hasJustLoaded = false;
    co_await engine::Seconds(pcMessageDelayToAppear);
    manager->AdvanceStoryClock(typingTime);
    // Cleared before logging, which can start the next player message and store a new handle.
    addingRoutine.Reset();
    manager->AddToChatLog(conversant, techName, MessageType::Player, false, manager->StoryTimeStamp());
}

void PlayerInfo::InitEntityRef() {
    entity = entityRef.GetEntity(manager ? manager->Database() : nullptr);
}

void PlayerInfo::ApplyName(const std::string& name) {
    playerName = name;
}

}  // namespace game
