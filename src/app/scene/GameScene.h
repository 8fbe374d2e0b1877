// The game scene built in code from the scene configuration: the hub and every manager, the
// conversants and handlers, the flow player bound to the conversation manager, and the loader.
//
//     app::GameScene scene = app::BuildGameScene(loop.GetScene(), config, database);
//     scene.root->SetActive(true);   // Awake of every manager, the hub first
//
// The main scene is built inactive under its own root; activating the root starts it (the hub's
// Awake runs first because it is the first node). Raw pointers stay valid while the scene lives.
#pragma once

#include "app/SceneConfig.h"
#include "app/ServicesConfig.h"
#include "platform/consent/ConsentService.h"
#include "dialogue/Database.h"
#include "dialogue/FlowPlayer.h"
#include "engine/Scene.h"
#include "platform/auth/LocalAccounts.h"

#include <functional>
#include <optional>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Button;
}
namespace game {
class GameManager;
class ConversationManagerArticy;
class ConversationDisplayManager;
class NpcInfo;
class PlayerInfo;
class ThoughtInfo;
class ZodiridNarrationInfo;
class ChaptersManager;
class InterludeTemplate;
class ArticyMethodsManager;
class AnalyticsManager;
class HardCurrencyManager;
class ZodiridFSManager;
class ZodiridPopupManager;
class AdsManager;
class RemoteSettingsManager;
class SelfVoicing;
}  // namespace game

namespace app {

struct GameScene {
    engine::Node* root = nullptr;
    game::GameManager* hub = nullptr;
    game::ConversationManagerArticy* conversations = nullptr;
    game::ConversationDisplayManager* screen = nullptr;
    std::vector<game::NpcInfo*> conversants;
    game::PlayerInfo* player = nullptr;
    game::ThoughtInfo* thought = nullptr;
    game::ZodiridNarrationInfo* narration = nullptr;
    game::ChaptersManager* chapters = nullptr;
    game::InterludeTemplate* interlude = nullptr;
    game::ArticyMethodsManager* scriptMethods = nullptr;
    game::AnalyticsManager* analytics = nullptr;
    game::HardCurrencyManager* hardCurrency = nullptr;
    game::ZodiridFSManager* zodiridPages = nullptr;
    game::ZodiridPopupManager* zodiridPopups = nullptr;
    // The thread header's back arrow to the list (shown on narrow screens).
    engine::Button* backToList = nullptr;
    std::unique_ptr<dialogue::ArticyFlowPlayer> flowPlayer;
    // Opens the local sign-in sheet (null when the scene has none): `done` gets the account picked or
    // made, or nothing when the player closes it.
    std::function<void(std::function<void(std::optional<platform::LocalAccount>)> done)> openAccountSheet;
    game::AdsManager* ads = nullptr;
    game::RemoteSettingsManager* remoteSettings = nullptr;
    // What the game says for a player who cannot see the screen (the speech log, reading aloud).
    game::SelfVoicing* selfVoicing = nullptr;
    // The house ad panels (null without visuals or without house ads).
    class HouseAdView* houseAds = nullptr;
    // Shows a one-line notice over every screen for a few seconds (empty without `storyNotice`).
    std::function<void(const std::string& text)> showNotice;

    game::NpcInfo* Conversant(std::string_view objectName) const;
};

struct SceneOptions {
    // Sounds are loaded from this folder (empty: no sounds, no audio device).
    std::string soundsFolder;
    OutsidePagesConfig outsidePages;
    // Build the visible parts (the start cover); off for tests and headless runs without pictures.
    bool withVisuals = false;
    // Local notifications: logged only (headless runs, tests) or the desktop's service over D-Bus.
    enum class Notifications { Logged, Desktop };
    Notifications notifications = Notifications::Logged;
    // The session bus of the desktop service (empty: the user's).
    std::string notificationBusAddress;
    // Wall-clock seconds since the epoch for notification times (empty: the system clock).
    std::function<double()> wallClock;
    // Push messages: a drop folder and an inbox address (either may be empty).
    std::string pushInboxDir;
    std::string pushInboxUrl;
    // Consent: how a stored answer is treated, and whether the consent sheet may be shown (a window;
    // off for tests and headless runs unless the sheet is asked for).
    platform::ConsentMode consentMode = platform::ConsentMode::Stored;
    bool consentSheet = false;
    // A story language that wins over the device and the save (empty: none).
    std::string language;
    // A chat speed for this run over the stored reading settings (empty: the stored one).
    std::string chatSpeed;
    // Reduced motion ("on"/"off") and a text size ("small" ... "largest") for this run (empty: stored).
    std::string reducedMotion;
    std::string textSize;
    // Reduced motion follows the desktop's preference until the player chooses (off for tests), and
    // so does reading aloud follow the desktop's screen reader.
    bool desktopMotion = false;
    // "Read aloud" may speak through the desktop's speech service (a window; off for tests and
    // headless runs, whose speech goes only to the speech log).
    bool speech = false;
    // The achievements table and language identifiers (scene data) and the services' addresses.
    ServicesConfig services;
    // The share button's frame grabber (empty: nothing to capture).
    std::function<bool(const std::string& path)> captureScreen;
    // Puts a text on the clipboard (empty: no clipboard).
    std::function<bool(const std::string& text)> copyToClipboard;
    // A bot plays: the consent sheet is accepted by itself.
    bool autoplay = false;
    // The notice that says the story was reloaded (--watch-story).
    bool storyNotice = false;
    // The live services (remote settings, analytics, ads); none: the managers run on their defaults.
    const struct LiveOpsServices* liveOps = nullptr;
};

// Builds the main scene (inactive) under `parent`. The database must outlive the scene.
GameScene BuildGameScene(engine::Node* parent, const SceneConfig& config, dialogue::ArticyDatabase& database,
                         const SceneOptions& options = {});

}  // namespace app
