// Photos, the gallery and portraits on the whole game, headless on the manual clock: a photo unlocks
// once when its bubble shows (and stays unlocked, once, across a reload), a missing or unsafe photo
// name never breaks the thread, the gallery groups by chapter with locked placeholders, the photo
// counts report their achievements, and a portrait change reaches every view and is saved.
#include "ScenarioHarness.h"

#include "engine/ui/Image.h"
#include "game/story/ArticyMethodsManager.h"
#include "game/persistence/SaveLoad.h"
#include "game/services/SocialServicesManager.h"
#include "game/ui/ActiveConversantTemplate.h"
#include "game/ui/ConversationButtonTemplate.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/MediaContentManager.h"
#include "game/ui/TextingLineTemplate.h"

#include <gtest/gtest.h>

namespace apptest {
namespace {

// An empty tag leaves a picture on its own, while pictures sharing a tag count as one photo
// moment. With gallery false the picture is in the catalogue but gets no gallery element and is
// not counted.
nlohmann::json Picture(const std::string& sprite, const std::string& tag = "", bool gallery = true) {
    return {{"sprite", sprite}, {"tag", tag}, {"gallery", gallery}};
}

// The Photos flow with a catalogue: the opening holds the story's photo, a tag group of two and a
// picture kept out of the gallery; one chapter holds two more; a second chapter has none for it.
void PhotoScenes(nlohmann::json& config) {
    config["beginning"]["package"] = "ZodiridScenes";
    config["beginning"]["galleryTitle"] = "Gallery.Beginning";
    // The list becomes a JSON array because its elements are objects, not name and value pairs.
    // For the gallery it holds two moments: lake_photo alone, and the window pair as one.
    config["beginning"]["images"] = {Picture("lake_photo"), Picture("window_closeup", "window"),
                                     Picture("lake_house_fog", "window"), Picture("road_dawn", "", false)};
    // The first chapter adds two untagged pictures, which brings the catalogue to four photo
    // moments (1 + 1 + 2). The second has only a picture kept out of the gallery, so it must get
    // no section.
    config["chapters"] = {
        {{"interlude", "E_Interlude"}, {"package", "Scenes"}, {"images", {Picture("lake_house_day"), Picture("lake_house_night")}}},
        {{"interlude", "E_Interlude"}, {"package", "Scenes"}, {"images", {Picture("road_dawn", "", false)}}}};
    nlohmann::json& ana = config["conversants"][0];
    // The order matters to the portrait test: the plain string is index 0 and the portrait at the
    // start, the named entry with a small and a full size is index 1.
    ana["profilePictures"] = {"portraits/maya_small",
                              {{"name", "maya_lake"}, {"little", "portraits/maya_lake_small"}, {"full", "portraits/maya_lake_large"}}};
}

// Looks the manager up at each call, so a test can go on using it after Reopen without keeping a
// reference from before.
game::MediaContentManager& Media(Scenario& s) {
    return *s.Hub().mediaContentManager;
}

// Returns a copy of the list, so a later unlock does not change a result already taken.
std::vector<std::string> Unlocked(Scenario& s) {
    return *Media(s).imagesUnlockedNames;
}


TEST(Photos, APhotoUnlocksOnceWhenItsBubbleShowsAndStaysUnlockedAfterAReload) {
    engine::LogCapture log;
    Scenario s("Photos", PhotoScenes);
    std::vector<std::string> events;
    // Added before the wait, so the unlock that comes with the thread's entries is not missed.
    Media(s).onPhotoUnlocked.AddListener([&](const std::string& name) { events.push_back(name); });
    ASSERT_TRUE(s.WaitForEntries("AnaThread", 4));
    EXPECT_EQ(events, (std::vector<std::string>{"lake_photo"}));
    EXPECT_EQ(Unlocked(s), (std::vector<std::string>{"lake_photo"})) << "only the catalogue's photo unlocks";
    // The refused name leaves no element at all: one photo, one placeholder for the missing
    // picture, nothing for the unsafe path.
    EXPECT_EQ(Media(s).instantiatedPhotos.size(), 2u) << "the photo and the missing one's placeholder";
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "[Photos] Missing photo: no_such_photo"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "[Photos] Refused photo name: ../../secret"), 1);

    // Showing the thread again attaches the photos again and unlocks nothing new.
    s.Scene().screen->DisplayConversation(&s.Thread("AnaThread"));
    // Old elements have to be dropped when the thread is rebuilt; if they were kept, the count
    // would be 4.
    EXPECT_EQ(Media(s).instantiatedPhotos.size(), 2u) << "the rebuilt thread's photos, not one more";
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "[Photos] Missing photo: no_such_photo"), 1) << "warned once";

    std::optional<game::EntireSaveStructureNSS> saved;
    // Read from disk before Reopen, so the list must have been saved during play and not by the
    // closing of the game.
    ASSERT_TRUE(game::SaveLoad::TryLoadDataFromJSON(game::SaveLoad::SaveFilePath("main"), saved));
    EXPECT_EQ(*saved->ImagesUnlockedNames, (std::vector<std::string>{"lake_photo"})) << "the save holds it";

    s.Reopen();
    // A fresh list with its own listener on the reopened game: whatever lands in it would be a
    // second unlock.
    std::vector<std::string> after;
    Media(s).onPhotoUnlocked.AddListener([&](const std::string& name) { after.push_back(name); });
    s.Scene().screen->DisplayConversation(&s.Thread("AnaThread"));
    s.RunFor(2.0);
    EXPECT_EQ(Unlocked(s), (std::vector<std::string>{"lake_photo"})) << "loaded, and not added twice";
    EXPECT_TRUE(after.empty()) << "nothing unlocks again";
    // Compares the two pointers, not the names behind them. Two equal copies would fail here,
    // since a photo added to one would not reach the save.
    EXPECT_EQ(Media(s).imagesUnlockedNames, s.Hub().currentEntireSaveNSS->ImagesUnlockedNames)
        << "the manager and the save record share one list";
}

TEST(Photos, TheGalleryGroupsByChapterWithOnePlaceholderPerTagGroup) {
    Scenario s("Photos", PhotoScenes);
    ASSERT_TRUE(s.WaitForEntries("AnaThread", 1));
    game::MediaContentManager& media = Media(s);
    media.InitGalleryElements();
    ASSERT_EQ(media.instantiatedGalleryCategories.size(), 2u) << "a chapter without gallery pictures has no section";
    // Counts what a player would see in one section: active children with a PhotoContainer are
    // photos, other active children are locked placeholders. Without a Grid node both counts stay
    // 0 and the comparison fails instead of crashing.
    auto counts = [&](size_t section) {
        engine::Node* grid = media.instantiatedGalleryCategories[section]->FindChild("Grid");
        size_t photos = 0, locked = 0;
        for (size_t i = 0; grid && i < grid->ChildCount(); ++i) {
            engine::Node* n = grid->Child(i);
            // Hidden children stay in the grid, so they are left out here.
            if (!n->ActiveSelf()) continue;
            (n->GetComponent<game::PhotoContainer>() ? photos : locked)++;
        }
        return std::pair<size_t, size_t>{photos, locked};
    };
    // lake_photo unlocked with the first entry, window_closeup and lake_house_fog share one
    // placeholder, and road_dawn is out of the gallery: 1 photo, 1 locked.
    EXPECT_EQ(counts(0), (std::pair<size_t, size_t>{1, 1})) << "the photo seen, one placeholder for the tag group";
    EXPECT_EQ(counts(1), (std::pair<size_t, size_t>{0, 2})) << "a chapter not reached: all locked";

    // Unlocks the picture directly, without a bubble. The gallery is then built again before it is
    // counted.
    media.CheckIfNewImageForGallery("window_closeup");
    media.InitGalleryElements();
    EXPECT_EQ(counts(0), (std::pair<size_t, size_t>{2, 0})) << "an unlocked picture of the group hides its placeholder";
    // Two photos in the first section and two placeholders in the second make 4. Elements left
    // from the first build, one photo and three placeholders, would make it 8.
    EXPECT_EQ(media.instantiatedGalleryPhotos.size() + media.instantiatedGalleryLockedPhotos.size(), 4u)
        << "a rebuild replaces the elements";
}

// Stands in for the social services on the hub and keeps the names it is given, in order, so a
// test can compare exactly what was reported.
class RecordingAchievements : public game::SocialServicesManager {
public:
    std::vector<std::string> unlocked;
    void UnlockAchievement(std::string_view name) override { unlocked.emplace_back(name); }
};

TEST(Photos, PhotoCountsReportTheirAchievementsOnEveryCheck) {
    Scenario s("Photos", PhotoScenes);
    auto* achievements = s.Hub().GetNode()->AddComponent<RecordingAchievements>();
    // The hub's pointer has to be switched before the first check, or the reports would not reach
    // the recorder.
    s.Hub().socialServicesManager = achievements;
    game::MediaContentManager& media = Media(s);
    // The thresholds follow the catalogue, which has four photo moments here (the window's two
    // alternatives count once, a picture kept out of the gallery not at all): no achievement asks
    // for more photos than the story has.
    ASSERT_EQ(media.CataloguePhotoCount(), 4u);
    const struct {
        size_t count;
        std::vector<std::string> reported;
    } cases[] = {
        {3, {}},
        {4, {"photos08", "photos16", "photosall"}},
    };
    // Each case fills the list with count - 1 invented names and lets "last" be the one that
    // reaches the count. For 3 that is p0, p1 and last, which reports nothing; for 4 it is p0 to
    // p2 and last, which reports all three names at once.
    for (const auto& c : cases) {
        // Also removes "last" from the case before; if it stayed, the check would take it as
        // already unlocked and report nothing.
        media.imagesUnlockedNames->clear();
        for (size_t i = 0; i + 1 < c.count; ++i) media.imagesUnlockedNames->push_back("p" + std::to_string(i));
        achievements->unlocked.clear();
        media.CheckIfNewImageForGallery("last");
        EXPECT_EQ(achievements->unlocked, c.reported) << c.count << " photos";
        achievements->unlocked.clear();
        media.CheckIfNewImageForGallery("last");
        EXPECT_TRUE(achievements->unlocked.empty()) << c.count << ": a photo already unlocked checks nothing";
    }
}

TEST(Portraits, AChangeReachesTheButtonTheHeaderAndTheBubblesAndIsSaved) {
    engine::LogCapture log;
    Scenario s("Photos", PhotoScenes);
    ASSERT_TRUE(s.WaitForEntries("AnaThread", 1));
    game::NpcInfo& ana = s.Thread("AnaThread");
    // Collects the sprite names from the views themselves, in the order button, header, bubbles.
    // Lines that are null or have no TextingLineTemplate are passed over.
    auto shown = [&] {
        std::vector<std::string> sprites;
        sprites.push_back(ana.button->GetComponent<game::ConversationButtonTemplate>()->profilePicture->SpriteName());
        sprites.push_back(s.Scene().screen->activeConversantZone->conversantPicture->SpriteName());
        for (engine::Node* line : s.Scene().screen->instantiatedLines)
            if (auto* t = line ? line->GetComponent<game::TextingLineTemplate>() : nullptr)
                sprites.push_back(t->portraitImage->SpriteName());
        return sprites;
    };
    // The size is fixed first, so the comparisons with three equal names below cover each view
    // once.
    ASSERT_EQ(shown().size(), 3u) << "button, header, one bubble";
    EXPECT_EQ(shown(), std::vector<std::string>(3, "portraits/maya_small"));

    s.Scene().scriptMethods->SetProfilePicture("AnaThread", "maya_lake");  // the story's call
    EXPECT_EQ(ana.profilePictures.currentIndex, 1);
    EXPECT_EQ(shown(), std::vector<std::string>(3, "portraits/maya_lake_small")) << "all three at once";
    EXPECT_EQ(ana.profilePictures.CurrentFullSize(), "portraits/maya_lake_large");
    // Two ways to change nothing: maya_lake is already the current portrait and nobody is not in
    // the list. Both return false and log the warning, hence the count of 2 below.
    for (const char* name : {"maya_lake", "nobody"}) {
        EXPECT_FALSE(ana.profilePictures.SetCurrentIndex(name)) << name;
        EXPECT_EQ(shown(), std::vector<std::string>(3, "portraits/maya_lake_small")) << name << ": nothing changes";
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Profile picture tried to change but didn't for character: AnaThread"),
              2);

    ASSERT_TRUE(s.WaitForEntries("AnaThread", 2)) << "the next entry saves the game";
    s.Reopen();
    // The thread is fetched again, because the reference taken before Reopen belongs to the
    // earlier game.
    EXPECT_EQ(s.Thread("AnaThread").profilePictures.currentIndex, 1) << "restored from the save";
    s.Scene().screen->DisplayConversation(&s.Thread("AnaThread"));
    s.RunFor(1.0);
    EXPECT_EQ(s.Scene().screen->activeConversantZone->conversantPicture->SpriteName(), "portraits/maya_lake_small");
}

}  // namespace
}  // namespace apptest
