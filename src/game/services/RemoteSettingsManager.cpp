// RemoteSettingsManager (see RemoteSettingsManager.h). Sections: defaults and switchable images,
// start and fetch, getters, pushing the values.
#include "game/services/RemoteSettingsManager.h"
#include "platform/web/WebRequests.h"

#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/chapters/InterludeManager.h"
#include "game/chapters/UTime.h"
#include "game/economy/AdsManager.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/FirebaseManager.h"
#include "game/shell/GameManager.h"

#include <cmath>
#include <limits>

namespace game {

namespace {

// Applies built-in settings at once and replaces them with remote ones when a fetch has been
// activated. InitRemoteSettings pushes the defaults through SetValues and starts a routine that
// waits for the backend; its fetch ends in OnFetchComplete, which activates the data and calls
// SetValues again. The getters share one lookup that finds nothing until isRemoteValuesFetched is
// set, so the same code serves both passes. Values that are missing or of the wrong form keep the
// default. SetValues passes the results to the ads, scene objects, switchable pictures and the
// price table.
GameManager* Hub() {
    return GameManager::instance;
}

// Strings are taken out directly because dump() would put quotes around them in the log.
std::string ValueText(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string TimeText(const engine::DateTime& time) {
    return time.ToLocalTime().Format("MM/dd/yyyy HH:mm:ss");
}

}  // namespace

// ---- defaults and switchable images ----

std::string RemoteConfigConsts::Values::utcTimeServer() {
    return UTime::DefaultTimeServer();
}

void RemoteSettingsForSprite::Awake() {
    if (imageToChange && imageToChange->GetNode())
        imageToChange->GetNode()->SetActive(!imageToChange->SpriteName().empty());
}

// Catches up on changes made while the object was inactive, since UpdateAllRemoteSettingsForSprite
// skips such objects.
void RemoteSettingsForSprite::OnEnable() {
    UpdateSpriteImageFromIndex();
}

void RemoteSettingsForSprite::UpdateSpriteImageFromIndex() {
    GameManager* hub = Hub();
    // Without a hub or settings manager the image stays as Awake left it.
    if (!hub || !hub->remoteSettingsManager || !imageToChange) return;
    const std::string sprite = hub->remoteSettingsManager->GetSpriteImageForKey(remoteSettingsKey);
    if (!sprite.empty()) {
        imageToChange->SetSprite(sprite);
        if (imageToChange->GetNode()) imageToChange->GetNode()->SetActive(true);
    } else if (imageToChange->GetNode()) {
        // An empty name means no valid picture is selected, so the node is hidden rather than
        // showing a stale sprite.
        imageToChange->GetNode()->SetActive(false);
    }
}

RemoteSettingsManager::RemoteSettingsManager() {
    utcTimeServerToUse = RemoteConfigConsts::Values::utcTimeServer();
    for (auto& element : imagesForRemoteSettingsArray) element.setImageIndex = element.defaultImageIndex;
}

std::string RemoteSettingsManager::GetSpriteImageForKey(const std::string& keyImage) const {
    for (const auto& element : imagesForRemoteSettingsArray) {
        if (element.remoteSettingsKey != keyImage) continue;
        // The first element with the key decides, and later ones with the same key are not looked
        // at. An index outside its pictures gives an empty name, which UpdateSpriteImageFromIndex
        // turns into a hidden image.
        if (element.setImageIndex < 0 || static_cast<size_t>(element.setImageIndex) >= element.spriteArray.size())
            return {};
        return element.spriteArray[static_cast<size_t>(element.setImageIndex)];
    }
    return {};
}

void RemoteSettingsManager::UpdateAllRemoteSettingsForSprite() {
    if (!GetNode() || !GetNode()->GetScene()) return;
    for (auto* sprite : GetNode()->GetScene()->Root()->GetComponentsInChildren<RemoteSettingsForSprite>(false))
        if (sprite->IsActiveAndEnabled()) sprite->UpdateSpriteImageFromIndex();
}

// ---- start and fetch ----

namespace {

engine::Routine FetchWhenBackendReady(RemoteSettingsManager* manager) {
    // Polls twice a second in real time and has no time limit. The built-in values pushed by
    // InitRemoteSettings stay in use meanwhile.
    while (!FirebaseManager::instance || !FirebaseManager::instance->isFirebaseReady)
        co_await engine::RealSeconds(0.5f);
    engine::Log::Info("[RemoteConfig] Remote config fetch engaged");
    if (!manager->remoteConfig) {
        manager->OnFetchComplete(platform::RemoteTaskState::Faulted);
        co_return;
    }
    // Set before the call, so a callback that runs immediately still leaves the flag false.
    manager->fetchTaskPending = true;
    // The fetch may finish after the manager is destroyed; the handle lets the callback notice
    // this before it touches the raw pointer.
    engine::Handle<RemoteSettingsManager> alive = manager;
    manager->remoteConfig->FetchAsync(2.0 * 3600.0, [manager, alive](platform::RemoteTaskState state) {
        if (!alive.Get()) return;
        manager->fetchTaskPending = false;
        manager->OnFetchComplete(state);
    });
}

}  // namespace

void RemoteSettingsManager::InitRemoteSettings() {
    // Points at the live price table, not a copy, so what SetValues writes later changes the
    // prices held by the hard-currency manager. If that manager is not on the hub yet, the pointer
    // is not set here.
    if (GameManager* hub = Hub(); hub && hub->hardCurrencyManager)
        HCPriceTableDicDefaultValues = &hub->hardCurrencyManager->HCPriceTableDic;
    // Nothing waits for the network: the first pass puts the defaults in place before the fetch
    // begins.
    SetValues(false);
    if (GetNode() && GetNode()->ActiveInHierarchy()) StartRoutine(FetchWhenBackendReady(this));
}

void RemoteSettingsManager::OnFetchComplete(platform::RemoteTaskState state) {
    engine::Log::Info("[RemoteConfig] Remote config fetch complete !");
    switch (state) {
        case platform::RemoteTaskState::Canceled: engine::Log::Info("[RemoteConfig] Fetch canceled."); break;
        case platform::RemoteTaskState::Faulted: engine::Log::Info("[RemoteConfig] Fetch encountered an error."); break;
        case platform::RemoteTaskState::Completed: engine::Log::Info("[RemoteConfig] Fetch completed successfully!"); break;
    }
    // Also reached when the routine found no service and reported Faulted.
    if (!remoteConfig) {
        engine::Log::Warning("[RemoteConfig] No remote configuration service: the built-in values stay.");
        return;
    }
    const platform::RemoteConfigInfo info = remoteConfig->Info();
    // The status only chooses what is logged; no case stops the activation below.
    switch (info.lastFetchStatus) {
        case platform::RemoteFetchStatus::Pending: engine::Log::Info("[RemoteConfig] Latest Fetch call still pending."); break;
        case platform::RemoteFetchStatus::Failure:
            if (info.lastFetchFailureReason == platform::RemoteFetchFailureReason::Throttled)
                engine::Log::Info("[RemoteConfig] Fetch throttled until {0}", TimeText(info.throttledEndTime));
            else
                engine::Log::Info("[RemoteConfig] Fetch failed for unknown reason");
            break;
        case platform::RemoteFetchStatus::Success:
            engine::Log::Info("[RemoteConfig] Remote data loaded and ready (last fetch time {0}).", TimeText(info.fetchTime));
            break;
    }
    // Activation runs whatever the fetch gave: values an earlier run fetched become active too.
    engine::Handle<RemoteSettingsManager> alive = this;
    remoteConfig->ActivateAsync([this, alive] {
        if (!alive.Get()) return;
        engine::Log::Info("[RemoteConfig] Activating: latest remote data activated (latest fetch time {0}).",
                          TimeText(remoteConfig->Info().fetchTime));
        // Both flags must be set before the loop and SetValues: Keys() returns its old set and
        // HasRemoteKey answers false until the values count as fetched. The dirty flag forces the
        // key set to be rebuilt from the newly activated data.
        isRemoteValuesFetched = true;
        isKeysDirty = true;
        for (const std::string& key : Keys())
            if (auto value = remoteConfig->GetValue(key))
                engine::Log::Info("[RemoteConfig] {0} : {1}", key, ValueText(*value));
        SetValues(true);
        // Called after SetValues, so the listener finds the new values already in place.
        if (onRemoteValuesApplied) onRemoteValuesApplied();
    });
}

// ---- getters ----

const std::set<std::string>& RemoteSettingsManager::Keys() {
    // Rebuilds the set once after each activation and reuses it until the next one. Before the
    // first activation the set is empty.
    if (isKeysDirty && isRemoteValuesFetched) {
        cachedKeys.clear();
        if (remoteConfig)
            for (const std::string& key : remoteConfig->AllKeys()) cachedKeys.insert(key);
        isKeysDirty = false;
    }
    return cachedKeys;
}

bool RemoteSettingsManager::HasRemoteKey(const std::string& key) {
    if (!isRemoteValuesFetched) return false;
    return Keys().count(key) != 0;
}

std::optional<nlohmann::json> RemoteSettingsManager::RemoteValue(const std::string& key) {
    if (!HasRemoteKey(key) || !remoteConfig) return std::nullopt;
    return remoteConfig->GetValue(key);
}

int32_t RemoteSettingsManager::GetValueInt(const std::string& key, int32_t def) {
    auto value = RemoteValue(key);
    if (!value) return def;
    // Collected in 64 bits so the range can be checked before narrowing to int32_t. Left empty, it
    // means the value had no usable form.
    std::optional<int64_t> number;
    if (value->is_number_integer()) {
        number = value->get<int64_t>();
    } else if (value->is_number_float()) {
        const double d = value->get<double>();
        // Accepts a float that holds a whole number: 3.0 gives 3, while 3.5 keeps the default. The
        // limit of 9.0e18 lies below the int64_t maximum of about 9.22e18, since casting a double
        // outside that range is undefined.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e18) number = static_cast<int64_t>(d);
    } else if (value->is_string()) {
        const std::string text = value->get<std::string>();
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it, so an earlier error would
        // otherwise reject a good number.
        errno = 0;
        const long long parsed = std::strtoll(text.c_str(), &end, 10);
        // The whole text must be used up: "12" is accepted, "12px" is not.
        if (!text.empty() && end && *end == '\0' && errno == 0) number = parsed;
    }
    // 3000000000 fits in 64 bits but exceeds 2147483647, so the default is kept instead of a
    // wrapped value.
    if (!number || *number < std::numeric_limits<int32_t>::min() || *number > std::numeric_limits<int32_t>::max()) {
        engine::Log::Warning("[RemoteConfig] {0} : {1} is not a whole number: keeping {2}", key, ValueText(*value), def);
        return def;
    }
    return static_cast<int32_t>(*number);
}

bool RemoteSettingsManager::GetValueBool(const std::string& key, bool def) {
    auto value = RemoteValue(key);
    if (!value) return def;
    if (value->is_boolean()) return value->get<bool>();
    // Text must match exactly, so "True" or "yes" falls through to the warning and the default.
    // Whole numbers other than 0 and 1 do the same.
    if (value->is_string()) {
        const std::string text = value->get<std::string>();
        if (text == "true" || text == "1") return true;
        if (text == "false" || text == "0") return false;
    }
    if (value->is_number_integer() && (value->get<int64_t>() == 0 || value->get<int64_t>() == 1))
        return value->get<int64_t>() == 1;
    engine::Log::Warning("[RemoteConfig] {0} : {1} is not true or false: keeping {2}", key, ValueText(*value), def);
    return def;
}

std::string RemoteSettingsManager::GetValueString(const std::string& key, const std::string& def) {
    auto value = RemoteValue(key);
    if (!value) return def;
    if (value->is_string()) return value->get<std::string>();
    // Numbers and booleans become their JSON text, such as 5 to "5" and true to "true". Null,
    // arrays and objects keep the default.
    if (value->is_number() || value->is_boolean()) return value->dump();
    engine::Log::Warning("[RemoteConfig] {0} : {1} is not a text: keeping \"{2}\"", key, ValueText(*value), def);
    return def;
}

float RemoteSettingsManager::GetValueFloat(const std::string& key, float def) {
    auto value = RemoteValue(key);
    if (!value) return def;
    std::optional<double> number;
    if (value->is_number()) {
        number = value->get<double>();
    } else if (value->is_string()) {
        const std::string text = value->get<std::string>();
        char* end = nullptr;
        const double parsed = std::strtod(text.c_str(), &end);
        if (!text.empty() && end && *end == '\0') number = parsed;
    }
    // strtod also reads "inf" and "nan", which the finite check refuses. 1e39 is a valid double
    // but lies above the float maximum of about 3.4e38, so it keeps the default too.
    if (!number || !std::isfinite(*number) || std::fabs(*number) > std::numeric_limits<float>::max()) {
        engine::Log::Warning("[RemoteConfig] {0} : {1} is not a number: keeping {2}", key, ValueText(*value), def);
        return def;
    }
    return static_cast<float>(*number);
}

// ---- pushing the values ----

namespace {

// A value that must not be negative: the default, with a warning, when it is.
template <class T>
T NotNegative(const std::string& key, T value, T def) {
    if (value >= T{0}) return value;
    engine::Log::Warning("[RemoteConfig] {0} : {1} is below 0: keeping {2}", key, value, def);
    return def;
}

bool IsHttpsAddress(const std::string& url) {
    std::string lower = url.substr(0, 8);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold for non-ASCII bytes.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "https://" && !platform::WebAddressHost(url).empty() &&
           url.find_first_of(" \t\r\n") == std::string::npos;
}

}  // namespace

void RemoteSettingsManager::SetValues(bool fromFetchedSettings) {
    using Keys_ = RemoteConfigConsts::Keys;
    using Values = RemoteConfigConsts::Values;
    GameManager* hub = Hub();
    AdsManager* ads = hub ? hub->adsManager : nullptr;

    for (auto& element : imagesForRemoteSettingsArray) {
        // An element without a key cannot be switched remotely and keeps the index it has.
        if (element.remoteSettingsKey.empty()) continue;
        const int32_t index = GetValueInt(element.remoteSettingsKey, element.defaultImageIndex);
        // With 3 pictures and a default of -1, a remote 2 selects the last picture, while 3 is
        // logged and returns to -1. A default that is itself out of range is not logged, because
        // then no remote value was refused.
        if (index < 0 || static_cast<size_t>(index) >= element.spriteArray.size()) {
            if (index != element.defaultImageIndex)
                engine::Log::Warning("[RemoteConfig] {0} : {1} is not an index of its {2} pictures: keeping {3}",
                                     element.remoteSettingsKey, index, element.spriteArray.size(),
                                     element.defaultImageIndex);
            element.setImageIndex = element.defaultImageIndex;
        } else {
            element.setImageIndex = index;
        }
    }
    // Runs after the loop because the sprites read setImageIndex back through
    // GetSpriteImageForKey.
    UpdateAllRemoteSettingsForSprite();

    if (ads) {
        ads->additionalRewardRemoteSettings =
            NotNegative(Keys_::additionalHCForLeftMenuAd,
                        GetValueInt(Keys_::additionalHCForLeftMenuAd, Values::additionalHCForLeftMenuAd),
                        Values::additionalHCForLeftMenuAd);
        ads->UpdateAdditionalRewardRemoteSettings();
    }

    const bool active = GetValueBool(Keys_::specialOffer1Active, Values::specialOffer1Active);
    for (engine::Node* object : specialOffer1Objects)
        if (object) object->SetActive(active);
    // Shown exactly when the offer is not active, the opposite of the objects above.
    if (specialOffer1ObjectToRemove) specialOffer1ObjectToRemove->SetActive(!active);
    const std::string offerText = GetValueString(Keys_::specialOffer1Text1, Values::specialOffer1Text1);
    if (specialOffer1TextDate) specialOffer1TextDate->SetText(offerText);

    const std::string defaultServer = Values::utcTimeServer();
    std::string server = GetValueString(Keys_::utcTimeServer, defaultServer);
    // An empty text skips the check and is stored as it is; a non-empty one that fails is replaced
    // by the default.
    if (!server.empty() && !IsHttpsAddress(server)) {
        engine::Log::Warning("[RemoteConfig] {0} : \"{1}\" is not an https address: keeping \"{2}\"",
                             Keys_::utcTimeServer, server, defaultServer);
        server = defaultServer;
    }
    utcTimeServerToUse = server;

    if (ads) {
        ads->frequencyAnswerAd = NotNegative(Keys_::frequencyAnswerAd,
                                             GetValueInt(Keys_::frequencyAnswerAd, Values::frequencyAnswerAd),
                                             Values::frequencyAnswerAd);
        ads->interstitialPostChapter = GetValueBool(Keys_::interstitialPostChapter, Values::interstitialPostChapter);
        ads->minSecondsBetweenInterstitials =
            NotNegative(Keys_::minSecondsBetweenInterstitials,
                        GetValueFloat(Keys_::minSecondsBetweenInterstitials, Values::minSecondsBetweenInterstitials),
                        Values::minSecondsBetweenInterstitials);
        // Held back on the defaults pass, and placed after the ad settings so that the request
        // follows the fetched values.
        if (fromFetchedSettings) ads->RequestAdsIFN();
    }

    // The defaults pass stops here: the table already holds its own prices, and the labels at the
    // end are not refreshed either.
    if (!HCPriceTableDicDefaultValues || !isRemoteValuesFetched) return;

    // Two passes, so the table is not changed while it is walked; the table never grows.
    std::vector<std::pair<std::string, int32_t>> found;
    for (const auto& [key, amount] : *HCPriceTableDicDefaultValues) {
        if (!Keys().count(key)) continue;
        engine::Log::Info("[RemoteConfig] Found key in remote settings for HC Price Table: {0}", key);
        // The amount now in the table serves as the default, so after a second activation an
        // unusable value keeps the price set by the first.
        const int32_t value = GetValueInt(key, amount);
        if (value < 0) {
            engine::Log::Warning("[RemoteConfig] {0} : {1} is below 0: keeping {2}", key, value, amount);
            found.emplace_back(key, amount);
        } else {
            found.emplace_back(key, value);
        }
    }
    // The keys were collected from the table itself, so operator[] finds an existing entry and
    // never inserts one.
    for (const auto& [key, value] : found) {
        (*HCPriceTableDicDefaultValues)[key] = value;
        engine::Log::Info("[RemoteConfig] HCPriceTableDic key: {0} / value: {1}", key, value);
    }

    engine::Log::Info("[RemoteConfig] Updating price texts.");
    // The texts are refreshed last, once the table holds the final prices.
    if (ads) ads->SetLeftMenuRVRewardText();
    if (hub && hub->interludeManager) hub->interludeManager->UpdatePriceLabels();
}

}  // namespace game
