// The scene configuration: what a designer sets for the game scene (content/game.json): the
// conversants, the player, thought and narration handlers, the Zodirid and chapters entities, the
// beginning of the story and the chapters. Read at start; a wrong or missing entry is an error that
// names the entry ("content/game.json: conversants[1].entity: missing").
//
// Format (every key not marked optional is required):
//   {
//     "buildWithDebugLogs": true,                  optional, default true
//     "playerTag": "<Player>",                     optional
//     "diegeticTimeMultiplier": 1.0,               optional
//     "conversants": [ { "objectName": "Maya", "entity": "Maya",
//                        "grouped": false, "buttonVisible": true, "buttonPosition": 0,   optional
//                        "messagePrefab": "", "threadBackground": "",                     optional
//                        "profilePictures": ["portraits/maya"], "profilePictureAtStart": 0, optional
//                          (each portrait a small sprite, or { "name": "maya_lake", "little": SPRITE,
//                          "full": SPRITE }; a plain sprite "portraits/x_small" has the full size
//                          "portraits/x_large" and the name "x_small")
//                        "timing": { "writingTimeMin": 0.1, "writingTimeAdd": 0.05,     optional, each
//                                    "timeBeforeWritingMin": 0.5, "timeBeforeWritingAdd": 0.5,
//                                    "readingTimeMin": 0.1, "readingTimeAdd": 0.05 } } ],
//     "player":    { "entity": "Me", "pcMessageDelayToAppear": 1.0, "writingTimeMin": 0.1,
//                    "writingTimeAdd": 0.05, "messagePrefab": "", "profilePictures": [] },
//     "thought":   { "entity": "Thought", "thoughtDelayToAppear": 1.0, "messagePrefab": "" },
//     "narration": { "entity": "Zodirid", "narrationDelayToAppear": 1.0, "messagePrefab": "" },
//     "zodirid":   { "pageEntity": "ZodiridPage", "popupEntity": "ZodiridPopup" },
//     "pcResponseToZodiridEntity": "MeToZodirid",
//     "chaptersEntity": "Chapters",
//     "beginning": { "startingPoint": "Beginning", "package": "Beginning",
//                    "conversation": "Maya", "date": "2016-11-17T22:14:00",
//                    "galleryTitle": "Gallery.Beginning", "images": [PICTURE...] },        optional: the last two
//     "chapters":  [ { "interlude": "Interlude_01", "package": "Chapter_01", "savedChapter": true,
//                      "images": [PICTURE...] } ]                                          optional: images
//     "Endings":   [ { "Key": "lights", "TitleKey": "EndingLightsTitle", "Picture": "lake_lights",
//                      "Chapter": 5 } ]                                                   optional
//   PICTURE: { "sprite": "lake_photo", "gallery": true, "tag": "" } (a photo name of
//   content/sprites/photos/; gallery and tag optional)
//   }
// An ending's key is what the story's ReachEnding names; its title a localisation key; its picture a
// photo name of content/sprites/photos/ or a sprite name; its chapter the chapter number the
// journal replays to try another ending (0 the beginning, 1 the first chapter after it, ...).
// Entities and objects are story tech names; "conversation" names a conversant's objectName.
#pragma once

#include "engine/DateTime.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dialogue {
class ArticyDatabase;
}

namespace app {

struct ConversantTiming {
    float writingTimeMin = 0.1f, writingTimeAdd = 0.05f;
    float timeBeforeWritingMin = 0.5f, timeBeforeWritingAdd = 0.5f;
    float readingTimeMin = 0.1f, readingTimeAdd = 0.05f;
};

// A picture of the chapters' catalogue (the gallery).
struct PictureConfig {
    std::string sprite;
    bool gallery = true;
    std::string tag;
};

// Portraits: small sprites, with names and full-size sprites at the same index.
struct PortraitsConfig {
    std::vector<std::string> little, names, full;
};

struct ConversantConfig {
    std::string objectName;
    std::string entity;
    bool grouped = false;
    bool buttonVisible = true;
    int buttonPosition = -1;  // -1: the order of the list
    std::string messagePrefab;
    std::string threadBackground;
    std::vector<std::string> profilePictures;
    std::vector<std::string> profilePictureNames, profilePicturesFull;
    int profilePictureAtStart = 0;
    ConversantTiming timing;
};

struct SceneConfig {
    bool buildWithDebugLogs = true;
    std::string playerTag = "<Player>";
    float diegeticTimeMultiplier = 1.0f;
    std::vector<ConversantConfig> conversants;

    std::string playerEntity;
    float pcMessageDelayToAppear = 1.0f;
    float playerWritingTimeMin = 0.1f, playerWritingTimeAdd = 0.05f;
    std::string playerMessagePrefab;
    std::vector<std::string> playerProfilePictures;
    std::vector<std::string> playerProfilePictureNames, playerProfilePicturesFull;

    std::string thoughtEntity;
    float thoughtDelayToAppear = 1.0f;
    std::string thoughtMessagePrefab;
    std::string narrationEntity;
    float narrationDelayToAppear = 1.0f;
    std::string narrationMessagePrefab;

    std::string zodiridPageEntity;
    std::string zodiridPopupEntity;
    std::string pcResponseToZodiridEntity;
    std::string chaptersEntity;

    std::string beginningStartingPoint;
    std::string beginningPackage;
    std::string beginningConversation;
    engine::DateTime beginningDate{2016, 11, 17, 22, 14, 0};
    std::string beginningGalleryTitle;
    std::vector<PictureConfig> beginningImages;

    struct Chapter {
        std::string interlude;
        std::string package;
        bool savedChapter = true;
        std::vector<PictureConfig> images;
    };
    std::vector<Chapter> chapters;

    struct Ending {
        std::string key;
        std::string titleKey;
        std::string picture;
        int chapter = 0;
    };
    std::vector<Ending> endings;
};

struct SceneConfigResult {
    std::optional<SceneConfig> config;
    std::string error;  // "<source>: <entry>: <problem>" when config is empty
};

SceneConfigResult ParseSceneConfig(std::string_view json, std::string_view sourceName);
SceneConfigResult LoadSceneConfig(const std::string& path);

// Checks the configuration against the story: every entity names an entity of the story, the
// beginning and the chapters name objects and packages it has. Returns the first problem ("" when
// none), naming the entry.
std::string CheckSceneConfigAgainstStory(const SceneConfig& config, const dialogue::ArticyDatabase& story,
                                         std::string_view sourceName);

// Outside page addresses (config/pages.json): key -> address.
struct OutsidePagesConfig {
    std::string storeQVA, storeQV2, storeQV3, developerPage, facebookPage, instagramPage, supportPage, termsOfUsePage;
};
// Missing file or keys leave the pages without an address (a warning); never fails the start.
OutsidePagesConfig LoadOutsidePages(const std::string& path);

}  // namespace app
