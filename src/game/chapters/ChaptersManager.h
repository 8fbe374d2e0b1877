// ChaptersManager: chapter progression, the story's beginning and chapter markers.
//
// Interim form: it holds the beginning (starting point, package, conversation, date) and the chapter
// list from the scene configuration, puts the story in its new-game state and guards package
// loading. A chapter marker is recorded (`interludesReached`) and logged, and the flow stays there:
// the interlude screen, the saved-chapter stack and the journal come with the chapters work.
#pragma once

#include "engine/Behaviour.h"
#include "engine/DateTime.h"
#include "game/chapters/ImageElement.h"
#include "game/story/ArticyRef.h"

#include <functional>
#include <string>
#include <vector>

namespace game {

class NpcInfo;

struct ChapterInfo {
    ArticyRef interludeRef;
    std::string packageName;
    bool isSavedChapter = true;
    // The chapter's pictures (gallery section titled by the interlude's menu text).
    std::vector<ImageElement> imagesInChapter;
};

class ChaptersManager : public engine::Behaviour {
public:
    static constexpr const char* beginningCurrentChapterName = "0BEGINNING0";

    ArticyRef entityRef;
    dialogue::Entity* entity = nullptr;
    ArticyRef beginningStartingPoint;
    std::string beginningStartingPackage;
    NpcInfo* beginningConversationToDisplay = nullptr;
    engine::DateTime beginningDate{2016, 11, 17, 22, 14, 0};
    std::vector<ChapterInfo> chaptersInfos;
    // The opening's pictures and the title key of their gallery section.
    std::vector<ImageElement> beginningImagesInChapter;
    std::string beginningChapterTitleKey;
    std::string currentChapter;
    engine::DateTime dateChapterBegun;

    // Tech names of the chapter markers reached in this run, in order.
    std::vector<std::string> interludesReached;
    std::vector<std::function<void(dialogue::DialogueFragment& marker, int chapterNumber)>> interludeListeners;

    void InitEntityRef();
    // A fragment spoken by `entity`.
    void InterludeMessageReceived(dialogue::DialogueFragment* fragment);
    void CheckWaitingTimeChapter(bool dateChapterBegunJustSet);
    void SetInfoCurrentChapter(const std::string& techName);
    // The story state of the beginning: clock, variables ("player.rating" from the hub), conversants.
    void InitNewGameState();
    bool ArticyLoadPackageIfNotLoaded(const std::string& name);
    bool ArticyUnloadPackageIfLoaded(const std::string& name);
    void UnloadAllChapterPackages();
    // Reports a chapter reached by a Zodirid page's chapter marker to analytics.
    void AnalyticsChapterReached(int32_t chapterNumber) { (void)chapterNumber; }
    // Finds and loads the package that holds the object named `techName` (the save loader's fallback
    // for a position outside the saved packages): tries each package of the story in order, keeps the
    // one in which the object is found loaded and unloads the others it tried.
    void TryToLoadCorrectChapterForTechName(const std::string& techName);
    // A chapter's title localisation key (the cloud-save screen's summaries); empty when unknown.
    virtual std::string GetCurrentChapterTitleLocaKey(const std::string& techName) {
        (void)techName;
        return {};
    }
};

}  // namespace game
