// SaveLoad's game side: gathering the save record from the managers and putting them back.
//
// Managers of later work that do not exist yet (ads, cloud, gallery, sign-in)
// leave their record fields as they are: a loaded value survives the next save unchanged.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "dialogue/Database.h"
#include "dialogue/FlowPlayer.h"
#include "dialogue/Localization.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "game/chapters/ChaptersManager.h"
#include "game/chapters/EndingsManager.h"
#include "game/economy/AdsManager.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/FirebaseAuthManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/persistence/SaveLoad.h"
#include "game/persistence/SaveNumbers.h"
#include "game/persistence/SaveMigration.h"
#include "game/services/LocalisationManager.h"
#include "game/services/SoundManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/PlayerInfo.h"
#include "game/story/Utilities.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/MediaContentManager.h"

namespace game {

using engine::Log;

namespace {

// This name is the key of a conversant's thread in the record. Save writes with it and the restore
// looks up with it, so both sides must go through here. A null conversant, or one without a node,
// gives an empty name.
std::string ObjectName(const NpcInfo* npc) {
    return npc && npc->GetNode() ? npc->GetNode()->Name() : std::string();
}

// The managers hold plain strings, while the record tells null from empty, so an empty string is
// written as null. The restore turns it back with value_or("").
NullableText NullIfEmpty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// Null while no database is set, so the caller has to test the result before writing a variable.
dialogue::VariableStore* Variables(GameManager& hub) {
    return hub.database ? &hub.database->GetGlobalVariables().Store() : nullptr;
}

}  // namespace

void SaveLoad::Save(const std::string& saveName) {
    GameManager* hub = GameManager::instance;
    if (!hub || !hub->gameLoadedAndStarted) {
        tryToSaveWhenGameLoaded = true;
        Log::Warning("Trying to save but game not loaded and started yet!");
        return;
    }
    Log::Info("Saving NSS");
    if (!hub->currentEntireSaveNSS) {
        Log::Warning("No current entire save object nss already created when creating a save!");
        hub->currentEntireSaveNSS = std::make_shared<EntireSaveStructureNSS>();
    }
    EntireSaveStructureNSS& save = *hub->currentEntireSaveNSS;
    ConversationManagerArticy* conversations = hub->conversationManager;
    ChaptersManager* chapters = hub->chaptersManager;
    if (conversations && conversations->currentLastDialogueLogged.empty()) {
        Report("currentLastDialogueLogged null when saving",
               fmt::format("highest chapter: {0} / current chapter: {1}", conversations->highestChapterReachedNumber,
                           conversations->currentChapterNumber));
    }

    if (conversations) save.LastPositionInFlow = NullIfEmpty(conversations->currentLastDialogueLogged);
    // A save from a script method between two lines: the instructions run since the last line are
    // in the variables below and must not run again when the game resumes on that line.
    save.InstructionsDoneAfterPosition.clear();
    if (hub->articyFlowPlayer)
        for (dialogue::ObjectId id : hub->articyFlowPlayer->InstructionsRunSincePause())
            save.InstructionsDoneAfterPosition.push_back(std::to_string(id));
    // A save on the next pause, after the flow went on from the position: all the instructions in
    // between are in the variables. Mid-way (from a script method) only the list above has run.
    save.FlowWentOnFromPosition =
        conversations && conversations->FlowWentOnFromLastLogged() && save.InstructionsDoneAfterPosition.empty();
    if (chapters) save.CurrentChapter = NullIfEmpty(chapters->currentChapter);
    if (hub->database) {
        save.LoadedChapters = hub->database->GetLoadedPackagesNames();
        save.LocLanguage = NullIfEmpty(hub->database->GetLocalization().CurrentLanguage());
    }
    save.HasAlreadyRated = hub->hasAlreadyRated;
    if (chapters) save.IsCurrentChapterFree = chapters->isCurrentChapterFree;
    if (hub->soundManager) save.MuteSound = hub->soundManager->muteSound;
    save.TotalGameTime = hub->gameTimeFromSaveLoaded + (engine::Time::RealtimeSinceStartup() - hub->sessionTimeToLoad);
    if (conversations) {
        save.CurrentChapterNumber = conversations->currentChapterNumber;
        save.HighestChapterReachedNumber = conversations->highestChapterReachedNumber;
        if (chapters) save.TimesJournalUsed = chapters->timesJournalUsed;
        if (conversations->playerInfo) save.PlayerName = conversations->playerInfo->playerName;
        save.FlowsAlreadySeen = conversations->flowsAlreadySeen;
        save.PaidChoicesTechNames = conversations->paidChoicesTechNames;
        save.ChapterHistory = conversations->chapterHistory;
    }
    if (hub->mediaContentManager) save.ImagesUnlockedNames = hub->mediaContentManager->imagesUnlockedNames;
    if (hub->endingsManager) {
        save.EndingsFound = hub->endingsManager->endingsFound;
        save.EndingPending = NullIfEmpty(hub->endingsManager->PendingKey());
    }
    if (hub->hardCurrencyManager) save.HardCurrency = hub->hardCurrencyManager->currentHardCurrency;
    if (hub->hardCurrencyManager) save.StoryGiftsGiven = hub->hardCurrencyManager->storyGiftsGiven;
    if (hub->adsManager) {
        save.TotalAdsComplete = hub->adsManager->totalAdsComplete;
        save.HasTimesTwoBonusReward = hub->adsManager->hasTimesTwoBonusReward;
    }
    if (chapters) save.DateChapterReachedForTimer = chapters->dateChapterBegun;
    if (chapters) save.DateChapterUnlockUTC = chapters->dateChapterUnlockUTC;
    if (SaveInCloudManager* cloud = hub->saveInCloudManager) {
        save.AuthFirebaseId = NullIfEmpty(cloud->authFirebaseIdIfSave);
        save.DateLastSaveUploadUTC = cloud->dateLastSaveUploadUTC;
    }
    if (FirebaseAuthManager::Instance) save.CloudAuthState = FirebaseAuthManager::Instance->GetCurrentState();
    // The saved-chapter stack, most recent chapter first. It changes only when a chapter is reached
    // or replayed: a copy of its snapshots is made only then, not on every line.
    if (chapters) {
        const auto& stack = chapters->chaptersStack;
        const bool same = save.ChaptersArray && save.ChaptersArray->size() == stack.size() &&
                          std::equal(save.ChaptersArray->begin(), save.ChaptersArray->end(), stack.rbegin());
        if (!same) save.ChaptersArray = std::vector<ChapterSavedInfo>(stack.rbegin(), stack.rend());
    }

    CurrentConversationsInfo& current = save.CurrentConversationsInfo;
    if (conversations) {
        current.Conversations.clear();
        for (NpcInfo* npc : conversations->npcsInfoArray) {
            ConversationStructure thread;
            thread.ChatLog = npc->chatLog;
            thread.MustBeSeen = npc->mustBeSeenBeforeContinue;
            thread.NotificationNewMessagesNotSeen = npc->notificationNewMessagesNotSeen;
            thread.ConversantButtonPosition = npc->ButtonSiblingIndex();
            thread.ConversantButtonVisibility = npc->isButtonCurrentlyVisible;
            thread.CurrentProfilePictureIndex = npc->profilePictures.currentIndex;
            current.Conversations.Set(ObjectName(npc), std::move(thread));
        }
    }
    if (hub->database) {
        current.CurrentArticyGlobalVariables.clear();
        current.CurrentArticyGlobalVariables = Utilities::SaveChangedArticyDefaultGlobalVariables();
    }
    if (conversations) {
        current.CurrentStoryDate = conversations->currentStoryDate;
        if (conversations->lastConversant) current.LastConversant = ObjectName(conversations->lastConversant);
    }
    if (hub->conversationDisplayManager) {
        NpcInfo* shown = hub->conversationDisplayManager->currentConversationDisplayed;
        current.LastConversationDisplayed = shown ? NullableText(ObjectName(shown)) : std::nullopt;
    }
    WriteSaveToDisk(saveName);
}

// Writes the hub's record as it stands and gathers nothing, so changes held only by the managers
// need Save first. Both branches get the same record and path.
void SaveLoad::WriteSaveToDisk(const std::string& saveName) {
    GameManager* hub = GameManager::instance;
    if (!hub || !hub->currentEntireSaveNSS) {
        Log::Warning("Trying to write save on disk but EntireSaveStructureNSS is null!");
        Report("writing save error", "EntireSaveStructureNSS null");
        return;
    }
    if (WritesOnWorker())
        SaveDataToJSONOnWorker(*hub->currentEntireSaveNSS, SaveFilePath(saveName));
    else
        SaveDataToJSON(*hub->currentEntireSaveNSS, SaveFilePath(saveName));
}

// Reads the record, places it in the hub and restores the game from it. The hub's record is
// replaced even when reading fails, and becomes null if nothing was read, so a later save cannot
// mix in fields of the previous game. On failure the managers are not touched.
bool SaveLoad::Load(const std::string& saveName) {
    std::optional<EntireSaveStructureNSS> record;
    const bool loaded = ReadLocalSaveForStart(record, saveName);
    if (GameManager* hub = GameManager::instance)
        hub->currentEntireSaveNSS = record ? std::make_shared<EntireSaveStructureNSS>(std::move(*record)) : nullptr;
    if (!loaded) return false;
    return LaunchFromLoadedSaveNSS();
}

bool SaveLoad::LaunchFromLoadedSaveNSS() {
    GameManager* hub = GameManager::instance;
    if (!hub || !hub->currentEntireSaveNSS) {
        Log::Warning("Trying to load from a SaveStructureNSS but is null!");
        Report("currentEntireSaveNSS null", "in LaunchFromLoadedSave");
        return false;
    }
    EntireSaveStructureNSS& save = *hub->currentEntireSaveNSS;
    ConversationManagerArticy* conversations = hub->conversationManager;
    ChaptersManager* chapters = hub->chaptersManager;
    dialogue::ArticyDatabase* database = hub->database;

    // 1. Stop and empty what runs now.
    if (conversations) {
        conversations->CleanFlowScreens();
        conversations->stopAnyFlowToContinue = true;
        conversations->StopAlreadyLaunchedFlows();
        conversations->ReinitConversationsState();
    }
    // A save made with an earlier version of the story: its names follow the story's renames, lines
    // that are gone leave the threads, a position that is gone moves to the nearest that is left.
    if (database) MigrateSaveToStory(save, *database);
    // The migration may rename or drop logged entries in place: the next save takes the lists whole.
    ForgetCapturedLists();

    // Numbers no story can hold (an edited or foreign file) come into range before anything uses them.
    // (An ending may carry a chapter number past the interludes': the bound is any story's.)
    for (const std::string& fix : ClampSaveNumbers(save, {})) Log::Warning("[Save] " + fix);

    // 2. Language, position, chapter and its packages.
    // A language asked for on the command line wins over the one the save was made in.
    const bool languageForced = hub->localisationManager && !hub->localisationManager->forcedLanguage.empty();
    // Through the localisation manager, so that the interface's labels follow the story's language (set on
    // the database alone, a French save came back with French lines under an English interface).
    if (save.LocLanguage && !languageForced) {
        if (hub->localisationManager)
            hub->localisationManager->ApplyLanguage(*save.LocLanguage);
        else if (database)
            database->GetLocalization().SetLanguage(*save.LocLanguage);
    }
    if (conversations) conversations->currentLastDialogueLogged = save.LastPositionInFlow.value_or("");
    if (chapters) {
        chapters->SetInfoCurrentChapter(save.CurrentChapter.value_or(""));
        for (const std::string& package : save.LoadedChapters) chapters->ArticyLoadPackageIfNotLoaded(package);
    }

    // 3. The restart point; a missing one is reported and the restore goes on.
    hub->loadedStartPoint = nullptr;
    if (IsNullOrEmpty(save.LastPositionInFlow)) {
        const std::string text = "currentLastDialogueLogged is null or empty in currentEntireSaveNSS";
        Log::Warning(text);
        Report(text, fmt::format("highest chapter: {0} / current chapter: {1}",
                                 conversations ? conversations->highestChapterReachedNumber : 0,
                                 conversations ? conversations->currentChapterNumber : 0));
    } else if (database) {
        const std::string& name = *save.LastPositionInFlow;
        hub->loadedStartPoint = database->GetObject(name);
        if (!hub->loadedStartPoint) {
            Log::Warning("Object to start conversation hasn't been found in loaded packages!!! NSS");
            std::string packages;
            for (const std::string& p : save.LoadedChapters) packages += (packages.empty() ? "" : ", ") + p;
            Report("currentLastDialogueLogged object not found in loaded packages NSS",
                   fmt::format("value: {0} / Loaded Packages: {1}", name, packages));
            if (chapters) chapters->TryToLoadCorrectChapterForTechName(name);
            hub->loadedStartPoint = database->GetObject(name);
            if (!hub->loadedStartPoint) {
                Log::Warning("Object to start conversation hasn't been found in any package!!!");
                Report("currentLastDialogueLogged object not found in LaunchFromLoadedSave NSS", "value: " + name);
            }
        }
    }

    // 4. Scalars and the shared lists.
    hub->hasAlreadyRated = save.HasAlreadyRated;
    if (chapters) chapters->isCurrentChapterFree = save.IsCurrentChapterFree;
    if (hub->soundManager) hub->soundManager->SetMuteButtonState(save.MuteSound);
    hub->gameTimeFromSaveLoaded = save.TotalGameTime;
    if (hub->adsManager) {
        hub->adsManager->totalAdsComplete = save.TotalAdsComplete;
        hub->adsManager->SetHasTimesTwoBonusReward(save.HasTimesTwoBonusReward);
    }
    hub->sessionTimeToLoad = static_cast<float>(engine::Time::RealtimeSinceStartup());
    if (conversations) {
        conversations->currentChapterNumber = save.CurrentChapterNumber;
        conversations->highestChapterReachedNumber = save.HighestChapterReachedNumber;
        if (chapters) chapters->timesJournalUsed = save.TimesJournalUsed;
        if (conversations->playerInfo) conversations->playerInfo->playerName = save.PlayerName.value_or("");
    }
    // Through SetHC: the counters show it, a running reward feedback stops counting, and a damaged
    // (negative) value becomes 0.
    if (hub->hardCurrencyManager) hub->hardCurrencyManager->SetHC(save.HardCurrency);
    if (chapters) chapters->dateChapterBegun = save.DateChapterReachedForTimer;
    if (chapters) chapters->dateChapterUnlockUTC = save.DateChapterUnlockUTC;
    if (SaveInCloudManager* cloud = hub->saveInCloudManager) {
        cloud->authFirebaseIdIfSave = save.AuthFirebaseId.value_or("");
        cloud->dateLastSaveUploadUTC = save.DateLastSaveUploadUTC;
    }
    if (FirebaseAuthManager::Instance) FirebaseAuthManager::Instance->SetCurrentState(save.CloudAuthState);
    // The stack comes back with the stored array's first element (the most recent chapter) on top.
    if (chapters) {
        chapters->chaptersStack.clear();
        if (save.ChaptersArray)
            chapters->chaptersStack.assign(save.ChaptersArray->rbegin(), save.ChaptersArray->rend());
    }
    if (!save.FlowsAlreadySeen) save.FlowsAlreadySeen = NewTextList();
    if (!save.PaidChoicesTechNames) save.PaidChoicesTechNames = NewTextList();
    if (!save.ImagesUnlockedNames) save.ImagesUnlockedNames = NewTextList();
    if (hub->mediaContentManager) hub->mediaContentManager->imagesUnlockedNames = save.ImagesUnlockedNames;
    if (!save.EndingsFound) save.EndingsFound = NewTextList();
    if (!save.StoryGiftsGiven) save.StoryGiftsGiven = NewTextList();
    if (hub->hardCurrencyManager) hub->hardCurrencyManager->storyGiftsGiven = save.StoryGiftsGiven;
    if (hub->endingsManager) {
        hub->endingsManager->endingsFound = save.EndingsFound;
        hub->endingsManager->CancelPendingEnding();
    }
    if (conversations) {
        conversations->flowsAlreadySeen = save.FlowsAlreadySeen;
        conversations->paidChoicesTechNames = save.PaidChoicesTechNames;
        conversations->chapterHistory = save.ChapterHistory;
    }

    // 5. Threads, the receiving conversant and the one on screen.
    const CurrentConversationsInfo& current = save.CurrentConversationsInfo;
    ConversationDisplayManager* display = hub->conversationDisplayManager;
    if (conversations) {
        // Buttons go to their saved places in increasing order, so that a move never shifts a button
        // placed before it.
        std::vector<std::pair<int32_t, NpcInfo*>> placements;
        for (NpcInfo* npc : conversations->npcsInfoArray) {
            const std::string name = ObjectName(npc);
            if (const ConversationStructure* thread = save.CurrentConversationsInfo.Conversations.Find(name)) {
                npc->chatLog = thread->ChatLog ? thread->ChatLog : NewChatLog();
                npc->mustBeSeenBeforeContinue = thread->MustBeSeen;
                npc->notificationNewMessagesNotSeen = std::max(0, thread->NotificationNewMessagesNotSeen);
                npc->SetButtonVisibleState(thread->ConversantButtonVisibility);
                if (npc->button) placements.emplace_back(thread->ConversantButtonPosition, npc);
                npc->profilePictures.currentIndex = thread->CurrentProfilePictureIndex;
            }
            if (current.LastConversant && *current.LastConversant == name) conversations->lastConversant = npc;
            if (display && current.LastConversationDisplayed && *current.LastConversationDisplayed == name)
                display->currentConversationDisplayed = npc;
        }
        std::stable_sort(placements.begin(), placements.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [position, npc] : placements) npc->button->SetSiblingIndex(position);
        if (!conversations->lastConversant) {
            Log::Warning("No Last Conversant Found When Loading!");
            for (NpcInfo* npc : conversations->npcsInfoArray) {
                if (npc->isButtonCurrentlyVisible) {
                    conversations->lastConversant = npc;
                    break;
                }
            }
        }
        if (display && !display->currentConversationDisplayed) {
            Log::Warning("No Current Conversant Displayed Found When Loading!");
            display->currentConversationDisplayed = conversations->lastConversant;
        }
    }

    // 6. Story variables, the rating flag over them, and the story clock.
    if (dialogue::VariableStore* variables = Variables(*hub)) {
        Utilities::SetArticyGlobalVariablesFromChangedSet(current.CurrentArticyGlobalVariables);
        variables->SetByFullName("player.rating", dialogue::Value(hub->hasAlreadyRated));
    }
    if (conversations) conversations->currentStoryDate = current.CurrentStoryDate;
    if (hub->articyFlowPlayer) {
        std::vector<dialogue::ObjectId> done;
        for (const std::string& text : save.InstructionsDoneAfterPosition) {
            dialogue::ObjectId id = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
            if (ec == std::errc() && end == text.data() + text.size()) done.push_back(id);
        }
        hub->articyFlowPlayer->SetInstructionsAlreadyDone(std::move(done));
    }
    if (conversations) conversations->RestoreFlowWentOn(save.FlowWentOnFromPosition);

    // 7. The screen, then let the flow go again.
    if (display) {
        display->DisplayConversation(nullptr);
        display->UpdateDisplayedProfilePictures();
    }
    if (conversations) conversations->stopAnyFlowToContinue = false;
    // An ending whose screen had not shown yet waits for its thread again.
    if (hub->endingsManager) hub->endingsManager->RestorePendingEnding(save.EndingPending.value_or(""));
    hub->hasJustLoaded = true;
    return true;
}

}  // namespace game
