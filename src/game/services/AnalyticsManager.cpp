// AnalyticsManager (see AnalyticsManager.h). Sections: sending, global parameters, frame rate and ids.
#include "game/services/AnalyticsManager.h"

#include "dialogue/FlowPlayer.h"
#include "dialogue/Objects.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "game/economy/AdsManager.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/FirebaseAuthManager.h"
#include "game/persistence/SaveRecords.h"
#include "game/services/PrivacyManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"

#include <fmt/format.h>

namespace game {

namespace {

// Can be null, so each caller checks it and falls back to a default of its own.
GameManager* Hub() {
    return GameManager::instance;
}

// The text is used for the log line. The test is constexpr so that fmt is never instantiated for
// monostate; an ordinary if would compile both branches for it.
std::string Describe(const AnalyticsValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return "null";
            else
                return fmt::format("{}", v);
        },
        value);
}

}  // namespace

// ---- sending ----

void AnalyticsManager::LogEventWithGlobalParameters(std::string_view eventName, const AnalyticsParameters& parameters) {
    std::string text;
    for (const auto& [key, value] : parameters) {
        if (!text.empty()) text += ", ";
        text += key + "=" + Describe(value);
    }
    // The doubled braces print as literal ones: menu_action with action_name "shop" logs as
    // "[Analytics] menu_action {action_name=shop}".
    engine::Log::Info("[Analytics] {0} {{{1}}}", eventName, text);
    // Logging and recording come before the consent check and the switches, so sentEvents also
    // holds events that no sink receives. The list only grows here.
    sentEvents.push_back({std::string(eventName), parameters});

    const GameManager* hub = Hub();
    if (hub && hub->privacyManager && !hub->privacyManager->CanCollectAnalytics()) return;  // the player said no
    const bool isError = eventName == "error_encountered";
    // With no hub, this and both service switches count as on, and the sinks alone decide what is
    // sent.
    const bool errorsAnyway = hub ? hub->stillSendErrorsEvents : true;
    // With the cloud switch off and stillSendErrorsEvents on, "error_encountered" gives true and
    // "menu_action" gives false. The engine line works the same way with its own switch.
    const bool toCloud = (hub ? hub->sendFirebaseAnalyticsEvents : true) || (errorsAnyway && isError);
    const bool toEngine = (hub ? hub->sendEngineAnalyticsEvents : true) || (errorsAnyway && isError);

    if (toCloud && cloudSink) {
        // The array is sized for the global parameters and the event's own together: an event with
        // 2 parameters gets 12 entries, and the loop fills slots 10 and 11.
        platform::AnalyticsParams array = GetFirebaseAnalyticsGlobalParameters(parameters.size());
        size_t slot = startIndexAfterGlobalParameters;
        for (const auto& [key, value] : parameters) {
            platform::AnalyticsParamValue converted;
            if (const auto* s = std::get_if<std::string>(&value)) {
                converted = *s;
            } else if (const auto* i = std::get_if<int32_t>(&value)) {
                converted = static_cast<int64_t>(*i);
            } else if (const auto* l = std::get_if<int64_t>(&value)) {
                converted = *l;
            } else if (const auto* f = std::get_if<float>(&value)) {
                converted = static_cast<double>(*f);
            } else if (const auto* d = std::get_if<double>(&value)) {
                converted = *d;
            } else if (std::holds_alternative<std::monostate>(value)) {
                engine::Log::Warning("Parameter is null.");
                converted = std::string("null");
            } else {
                // Of the alternatives in AnalyticsValue, only bool has no branch above and arrives
                // here.
                engine::Log::Warning("Parameter is not a valid type for firebase analytics.");
                converted = std::string("not a valid type");
            }
            // Every parameter takes exactly one slot, even a null or an unconverted one, which is
            // sent as a text. That keeps the slot count equal to the size asked for above, so the
            // unchecked index stays in range.
            array[slot++] = {key, std::move(converted)};
        }
        cloudSink->LogEvent(eventName, array);
    }
    if (toEngine && engineSink) {
        platform::AnalyticsParams dictionary = GetEngineAnalyticsGlobalParameters();
        for (const auto& parameter : parameters) {
            const std::string& key = parameter.first;  // a plain reference: lambdas may capture it
            bool clash = false;
            // The dictionary already holds the event's own entries added so far, so this scan also
            // catches a key given twice in one event: the first value stays and the later one is
            // skipped.
            for (const auto& entry : dictionary) clash = clash || entry.first == key;
            if (clash) {
                engine::Log::Warning("[Analytics] {0}: parameter \"{1}\" is already a global parameter.", eventName, key);
                continue;
            }
            // The visitor is compiled for every alternative of AnalyticsValue, so
            // platform::AnalyticsParamValue must be constructible from each of them, including a
            // type added later.
            std::visit([&](const auto& v) { dictionary.emplace_back(key, platform::AnalyticsParamValue(v)); },
                       parameter.second);
        }
        engineSink->LogEvent(eventName, dictionary);
    }
}

void AnalyticsManager::LogEventMenuActionFromInspector(const std::string& menu) {
    LogEventWithGlobalParameters("menu_action", {{"action_name", menu}});
}

// The views are copied into strings because the event outlives the call in sentEvents. The event
// name must stay equal to the literal that LogEventWithGlobalParameters compares for its error
// exception.
void AnalyticsManager::SendErrorEvent(std::string_view errorName, std::string_view errorDescription) {
    LogEventWithGlobalParameters("error_encountered", {{"error_name", std::string(errorName)},
                                                       {"error_description", std::string(errorDescription)}});
}

// The log line carries the number of parameters rather than their values, and the event is not
// added to sentEvents. Without a cloud sink the log line is all that happens.
void AnalyticsManager::LogCloudEventDirect(std::string_view eventName, const platform::AnalyticsParams& parameters) {
    engine::Log::Info("[Analytics] {0} (direct, {1} parameters)", eventName, parameters.size());
    if (cloudSink) cloudSink->LogEvent(eventName, parameters);
}

// ---- global parameters ----

platform::AnalyticsParams AnalyticsManager::GetFirebaseAnalyticsGlobalParameters(size_t additionalParamCount) const {
    platform::AnalyticsParams array(additionalParamCount + startIndexAfterGlobalParameters);
    const GameManager* hub = Hub();
    const ConversationManagerArticy* conversations = hub ? hub->conversationManager : nullptr;
    const EntireSaveStructureNSS* save = hub ? hub->currentEntireSaveNSS.get() : nullptr;
    // The integers are declared as int64_t on purpose: GetEngineAnalyticsGlobalParameters reads
    // them back with std::get<int64_t>, which throws if the slot holds another type. Missing
    // managers or a missing save give 0.
    const int64_t chapter = conversations ? conversations->currentChapterNumber : 0;
    const int64_t highest = conversations ? conversations->highestChapterReachedNumber : 0;
    const int64_t balance = hub && hub->hardCurrencyManager ? hub->hardCurrencyManager->currentHardCurrency : 0;
    const int64_t photos = save && save->ImagesUnlockedNames ? static_cast<int64_t>(save->ImagesUnlockedNames->size()) : 0;
    // The loaded play time plus this session's, less the time spent loading: 3600 loaded, 500
    // since start-up and 20 for loading give 4080 seconds.
    const double gameTime = hub ? hub->gameTimeFromSaveLoaded + engine::Time::RealtimeSinceStartup() - hub->sessionTimeToLoad
                                : engine::Time::RealtimeSinceStartup();
    const int64_t ads = hub && hub->adsManager ? hub->adsManager->totalAdsComplete : 0;
    // The text "null" is sent while the flow player has no current object, so the slot is never
    // left empty.
    std::string position = "null";
    if (hub && hub->articyFlowPlayer && hub->articyFlowPlayer->CurrentObject())
        position = hub->articyFlowPlayer->CurrentObject()->TechnicalName;
    // The account signed in now (the save's id is its last uploader's, which stays after a sign-out).
    std::string accountId;
    if (const FirebaseAuthManager* auth = FirebaseAuthManager::Instance; auth && auth->Status() == LoginStatus::LoggedIn)
        if (auto user = auth->CurrentUser()) accountId = user->userId;
    const int64_t journal = save ? save->TimesJournalUsed : 0;
    // The order is a contract: GetEngineAnalyticsGlobalParameters picks slots 0 to 6 by index and
    // expects doubles in 4 and 6 and 64-bit integers in the others. A new parameter also means
    // raising startIndexAfterGlobalParameters, or it would take the event's first slot.
    array[0] = {"current_chapter_number", chapter};
    array[1] = {"highest_chapter_reached_number", highest};
    array[2] = {"hard_currency_balance", balance};
    array[3] = {"photos_unlocked_total", photos};
    array[4] = {"game_time_total", gameTime};
    array[5] = {"ads_complete_total", ads};
    array[6] = {"game_framerate", static_cast<double>(GetFPS())};
    array[7] = {"current_flow_position", position};
    array[8] = {"facebook_id", accountId};
    array[9] = {"times_journal_used", journal};
    return array;
}

platform::AnalyticsParams AnalyticsManager::GetEngineAnalyticsGlobalParameters() const {
    platform::AnalyticsParams cloud = GetFirebaseAnalyticsGlobalParameters(0);
    platform::AnalyticsParams dictionary;
    // Slots 7 to 9, the flow position, the account id and the journal count, stay out of the
    // engine's dictionary.
    for (size_t i = 0; i < 7; ++i) {
        const auto& [name, value] = cloud[i];
        if (i == 4)
            dictionary.emplace_back(name, value);  // play time stays a double
        else if (i == 6)
            dictionary.emplace_back(name, static_cast<float>(std::get<double>(value)));
        else
            dictionary.emplace_back(name, static_cast<int32_t>(std::get<int64_t>(value)));
    }
    return dictionary;
}

// ---- frame rate and ids ----

float AnalyticsManager::GetFPS() const {
    // The divisor is the full ring size from the first frame on: after 3 frames at 60 the result
    // is 180 / 10 = 18, and it is right once 10 frames have passed.
    float sum = 0.0f;
    for (float f : previousFrames) sum += f;
    return sum / static_cast<float>(previousFrames.size());
}

void AnalyticsManager::Update() {
    // time scale / scaled frame duration = frames per real second
    const float frame = engine::Time::DeltaTime();
    // Dividing the time scale by the scaled duration cancels the scale: at half speed a 0.02 s
    // real frame lasts 0.01 s, and 0.5 / 0.01 is 50. A zero duration, as when time stands still,
    // stores 0 instead of dividing by it.
    previousFrames[static_cast<size_t>(indexFramesArray)] = frame > 0.0f ? engine::Time::TimeScale() / frame : 0.0f;
    // Wraps from 9 to 0, so the oldest sample is the next one overwritten and the index stays
    // valid for the array.
    indexFramesArray = (indexFramesArray + 1) % static_cast<int32_t>(previousFrames.size());
    const double now = engine::Time::RealtimeSinceStartup();
    if (cloudSink) cloudSink->Tick(now);
    // One sink may play both services; the comparison keeps it from being ticked twice in a frame.
    if (engineSink && engineSink != cloudSink) engineSink->Tick(now);
}

void AnalyticsManager::SetUserIds() {
    const std::string id = engine::Device::UniqueIdentifier();
    if (id.empty()) return;
    if (cloudSink) cloudSink->SetUserId(id);
}

void AnalyticsManager::FlushEngineAnalytics() {
    if (engineSink) engineSink->Flush();
    // Skipped when both pointers name the same sink, which the line above has already flushed.
    if (cloudSink && cloudSink != engineSink) cloudSink->Flush();
}

// Only going into the background flushes; coming back does nothing.
void AnalyticsManager::OnApplicationPause(bool paused) {
    if (paused) FlushEngineAnalytics();
}

void AnalyticsManager::OnApplicationQuit() {
    FlushEngineAnalytics();
}

// Covers a manager destroyed while the app goes on running, when neither the pause nor the quit
// hook is called.
void AnalyticsManager::OnDestroy() {
    FlushEngineAnalytics();
}

}  // namespace game
