#include "game/chapters/ChaptersManager.h"

#include "engine/Log.h"
#include "game/economy/AdsManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/ui/ConversationDisplayManager.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
dialogue::ArticyDatabase* Db() {
    return GameManager::instance ? GameManager::instance->Database() : nullptr;
}
}  // namespace

void ChaptersManager::InitEntityRef() {
    entity = entityRef.GetEntity(Db());
}

void ChaptersManager::InterludeMessageReceived(dialogue::DialogueFragment* fragment) {
    if (!fragment) return;
    int number = 0;
    if (auto* interlude = fragment->As<dialogue::Template_Interlude>())
        number = static_cast<int>(std::trunc(interlude->Template.Feature_Chapter_Reached.Number_Chapter_Reached()));
    GameManager* hub = GameManager::instance;
    if (hub && hub->conversationManager && number != 0) hub->conversationManager->currentChapterNumber = number;
    interludesReached.push_back(fragment->TechnicalName);
    engine::Log::Info("[Chapters] Interlude reached: {0} (chapter {1})", fragment->TechnicalName, number);
    for (const auto& listener : interludeListeners) listener(*fragment, number);
    if (hub && hub->adsManager) hub->adsManager->ShowAdChapterReached();
}

void ChaptersManager::CheckWaitingTimeChapter(bool) {}

void ChaptersManager::SetInfoCurrentChapter(const std::string& techName) {
    currentChapter = techName;
}

void ChaptersManager::InitNewGameState() {
    GameManager* hub = GameManager::instance;
    ConversationManagerArticy* conversations = hub ? hub->conversationManager : nullptr;
    if (conversations) conversations->currentLastDialogueLogged.clear();
    SetInfoCurrentChapter(beginningCurrentChapterName);
    if (conversations) conversations->currentStoryDate = beginningDate;
    if (dialogue::ArticyDatabase* db = Db()) {
        db->GetGlobalVariables().ResetToDefaults();
        if (db->GetGlobalVariables().Store().Find("player.rating"))
            db->GetGlobalVariables().SetByFullName("player.rating", dialogue::Value(hub && hub->hasAlreadyRated));
    }
    if (conversations)
        for (NpcInfo* npc : conversations->npcsInfoArray) npc->InitNPC();
    if (hub && hub->conversationDisplayManager) {
        hub->conversationDisplayManager->UpdateDisplayedProfilePictures();
        hub->conversationDisplayManager->ShowActiveConversantZone(true);
        hub->conversationDisplayManager->ShowTotalNotificationsZone(true);
    }
}

bool ChaptersManager::ArticyLoadPackageIfNotLoaded(const std::string& name) {
    dialogue::ArticyDatabase* db = Db();
    if (!db || name.empty()) return false;
    auto loaded = db->GetLoadedPackagesNames();
    if (std::find(loaded.begin(), loaded.end(), name) != loaded.end()) return true;
    return db->LoadPackage(name);
}

bool ChaptersManager::ArticyUnloadPackageIfLoaded(const std::string& name) {
    dialogue::ArticyDatabase* db = Db();
    if (!db || name.empty()) return false;
    auto loaded = db->GetLoadedPackagesNames();
    if (std::find(loaded.begin(), loaded.end(), name) == loaded.end()) return false;
    return db->UnloadPackage(name);
}

void ChaptersManager::UnloadAllChapterPackages() {
    for (const ChapterInfo& chapter : chaptersInfos) ArticyUnloadPackageIfLoaded(chapter.packageName);
}

void ChaptersManager::TryToLoadCorrectChapterForTechName(const std::string& techName) {
    dialogue::ArticyDatabase* db = Db();
    if (!db) return;
    if (db->GetObject(techName)) {
        engine::Log::Info("Trying to find correct package to load but package already loaded for this tech name: {0}",
                          techName);
        return;
    }
    for (const std::string& package : db->GetPackagesNames()) {
        engine::Log::Info("Trying to find correct package with package: {0}", package);
        auto loaded = db->GetLoadedPackagesNames();
        if (std::find(loaded.begin(), loaded.end(), package) != loaded.end()) continue;
        db->LoadPackage(package);
        if (db->GetObject(techName)) {
            engine::Log::Info("Obj loaded for this tech name: {0}", techName);
            return;
        }
        db->UnloadPackage(package);
    }
}

}  // namespace game
