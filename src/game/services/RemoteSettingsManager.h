// RemoteSettingsManager: remote settings that tune the live game (prices and rewards, interstitial
// frequencies, the menu video's extra reward, the special offer, the time-service address and the
// remotely switchable images). Every value has a built-in default, so the game behaves the same
// before the first fetch, offline, and when the remote side lacks a key.
//
//   InitRemoteSettings   (hub, once, when services start)  price table reference, SetValues(false),
//                        then a routine: wait (0.5 s real time) for the backend, fetch (2 h cache)
//   OnFetchComplete      logs the outcome, activates whatever the service holds, SetValues(true)
//   SetValues            pushes every value to its users, in a fixed order
//
// Getters answer from the remote side only after the first activation. A remote value of the wrong
// type or out of range (a negative price, a frequency or gap below 0, a time-service address that
// is not https) keeps the default, with a "[RemoteConfig]" warning. Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "platform/remoteconfig/RemoteConfig.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {
class Image;
class TextLabel;
}  // namespace engine

namespace game {

struct RemoteConfigConsts {
    struct Keys {
        static constexpr const char* additionalHCForLeftMenuAd = "additionalHCForLeftMenuAd";
        static constexpr const char* specialOffer1Active = "specialOffer1Active";
        static constexpr const char* specialOffer1Text1 = "specialOffer1Text1";
        static constexpr const char* utcTimeServer = "utcTimeServer";
        static constexpr const char* frequencyAnswerAd = "frequencyAnswerAd";
        static constexpr const char* interstitialPostChapter = "interstitialPostChapter";
        static constexpr const char* minSecondsBetweenInterstitials = "minSecondsBetweenInterstitials";
    };
    struct Values {
        static constexpr int32_t additionalHCForLeftMenuAd = 0;
        static constexpr bool specialOffer1Active = false;
        static constexpr const char* specialOffer1Text1 = "N/A";
        // The default time-service address: the first configured internet time service.
        static std::string utcTimeServer();
        static constexpr int32_t frequencyAnswerAd = 0;
        static constexpr bool interstitialPostChapter = true;
        static constexpr float minSecondsBetweenInterstitials = 30.0f;
    };
};

// A remotely switchable image (scene data): the remote key's integer picks a sprite of the list.
struct ImageForRemoteSettingsElement {
    std::string remoteSettingsKey;
    int32_t defaultImageIndex = 0;
    int32_t setImageIndex = 0;
    std::vector<std::string> spriteArray;
};

// Placed on an image: shows the sprite its key selects, or hides the image when none.
class RemoteSettingsForSprite : public engine::Behaviour {
public:
    std::string remoteSettingsKey;
    engine::Image* imageToChange = nullptr;
    void UpdateSpriteImageFromIndex();

protected:
    void Awake() override;
    void OnEnable() override;
};

class RemoteSettingsManager : public engine::Behaviour {
public:
    RemoteSettingsManager();
    virtual ~RemoteSettingsManager() = default;

    // ---- scene data ----
    std::vector<ImageForRemoteSettingsElement> imagesForRemoteSettingsArray;
    std::vector<engine::Node*> specialOffer1Objects;
    engine::Node* specialOffer1ObjectToRemove = nullptr;
    engine::TextLabel* specialOffer1TextDate = nullptr;

    // ---- state ----
    std::string utcTimeServerToUse;
    // The hard-currency manager's own table (not a copy), set at initialisation.
    std::map<std::string, int32_t, std::less<>>* HCPriceTableDicDefaultValues = nullptr;
    bool isRemoteValuesFetched = false;
    bool fetchTaskPending = false;

    // The remote configuration service (set by the scene builder; none: defaults only).
    std::shared_ptr<platform::IRemoteConfig> remoteConfig;

    // ---- operations ----
    virtual void Init() { InitRemoteSettings(); }
    void InitRemoteSettings();
    const std::set<std::string>& Keys();
    bool HasRemoteKey(const std::string& key);
    int32_t GetValueInt(const std::string& key, int32_t def);
    bool GetValueBool(const std::string& key, bool def);
    std::string GetValueString(const std::string& key, const std::string& def);
    float GetValueFloat(const std::string& key, float def);
    void SetValues(bool fromFetchedSettings);
    void UpdateAllRemoteSettingsForSprite();
    // The sprite the element of `keyImage` selects; empty when no element has that key or the
    // index lies outside its list.
    std::string GetSpriteImageForKey(const std::string& keyImage) const;
    void OnFetchComplete(platform::RemoteTaskState state);

    // Called after SetValues(true) has pushed the fetched values (QA runs hook in here).
    std::function<void()> onRemoteValuesApplied;

private:
    std::optional<nlohmann::json> RemoteValue(const std::string& key);
    std::set<std::string> cachedKeys;
    bool isKeysDirty = false;
};

}  // namespace game
