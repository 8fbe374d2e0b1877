// The cloud copy of the save (see SaveInCloudManager.h). Sections: helpers, start-up and the
// comparison, downloads, the player's choice, uploads, the screen, sign-out and deletion.
#include "game/persistence/SaveInCloudManager.h"

#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "game/chapters/ChaptersManager.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/FirebaseAuthManager.h"
#include "game/persistence/FirebaseManager.h"
#include "game/persistence/SaveLoad.h"
#include "game/services/AnalyticsManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/Utilities.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/UiTexts.h"

#include <fmt/format.h>

#include <utility>

namespace game {

using engine::Log;

// ---- helpers ----

namespace {

// A null node is skipped, so a screen or popup that lacks one of its parts can still be filled.
void Show(engine::Node* node, bool shown) {
    if (node) node->SetActive(shown);
}

// Dropped without a trace when there is no GameManager or analytics manager yet; the callers that
// also log do so separately.
void ReportError(const std::string& name, const std::string& description) {
    if (GameManager::instance && GameManager::instance->analyticsManager)
        GameManager::instance->analyticsManager->SendErrorEvent(name, description);
}

void SendEvent(std::string_view name, const AnalyticsParameters& parameters) {
    if (GameManager::instance && GameManager::instance->analyticsManager)
        GameManager::instance->analyticsManager->LogEventWithGlobalParameters(name, parameters);
}

// An answer can fail without carrying an error, hence the fallback text instead of reading an
// empty `error`.
std::string ErrorText(const platform::CloudAnswer& a) {
    return a.error ? a.error->ToString() : std::string("unknown error");
}

// Milliseconds since 1970 of an instant, whatever its kind: a save read back gives local values, the
// storage UTC ones, and both must compare as instants in every zone. The unset marks (the minimum and
// maximum values) stand for no instant and read the same in every zone.
int64_t UtcMs(const engine::DateTime& t) {
    // Only the ticks are compared, so the marks are recognised whatever kind the value has.
    // Converting them as local times would shift them by the zone's offset, and two devices would
    // read different numbers.
    if (t.Ticks() == engine::DateTime::MinValue().Ticks() || t.Ticks() == engine::DateTime::MaxValue().Ticks())
        return t.SpecifyKind(engine::DateTimeKind::Utc).ToUnixMilliseconds();
    return t.ToUnixMilliseconds();
}

// A cloud date that is an instant at all (a missing or garbage one reads as 1970 or earlier).
bool HasUsableDate(const engine::DateTime& t) {
    // Strictly above zero: a cloud date of 0 ms, and MinValue, which lies far below it, both count
    // as no date.
    return UtcMs(t) > 0;
}

// Strictly later than NoNetworkDateTime, so a date equal to that mark still counts as unset.
bool IsSet(const engine::DateTime& t) {
    return UtcMs(t) > UtcMs(Utilities::NoNetworkDateTime);
}

std::string LocalTimeText(const engine::DateTime& instant) {
    // In the order of the player's language (not the US order in French).
    return NumericDate(engine::DateTime::FromUnixMilliseconds(UtcMs(instant)).ToLocalTime(), true);
}

}  // namespace

SaveInCloudManager::~SaveInCloudManager() = default;

void SaveInCloudManager::Awake() {}

// The slot is emptied, not erased: erasing it would move the later entries and make any index kept
// for them wrong. Code that runs the list therefore has to pass over empty entries.
void SaveInCloudManager::OnDestroy() {
    if (subscribedToLogin && loginListener < FirebaseAuthManager::OnAuthLogin.size())
        FirebaseAuthManager::OnAuthLogin[loginListener] = nullptr;
    subscribedToLogin = false;
}

// `what` is the operation ("compare", "download", "choice", "upload" and so on) and `detail` its
// outcome. Without a listener nothing happens.
void SaveInCloudManager::Event(const std::string& what, const std::string& detail) {
    if (onCloudEvent) onCloudEvent(what, detail);
}

// Also false while the auth manager does not exist yet, so a true result means `Instance` may be
// used directly, as UpdateButtonText does.
bool SaveInCloudManager::LoggedIn() const {
    return FirebaseAuthManager::Instance && FirebaseAuthManager::Instance->Status() == LoginStatus::LoggedIn;
}

// Empty without an auth manager or without a current user.
std::string SaveInCloudManager::UserId() const {
    if (!FirebaseAuthManager::Instance) return {};
    auto user = FirebaseAuthManager::Instance->CurrentUser();
    return user ? user->userId : std::string();
}

std::string SaveInCloudManager::GetFirebaseAuthId() const {
    return UserId();
}

// The user id becomes part of a storage path, so one that IsSafeCloudName refuses gives an empty
// path. Callers treat an empty path like missing storage and must test for it before any request.
std::string SaveInCloudManager::CloudPathFor(const std::string& userId) {
    if (!platform::IsSafeCloudName(userId)) return {};
    return std::string(saveFolder) + userId + onlineSaveNSSSuffix;
}

// The common end of the start-up paths. It acts only while the game is starting and has not
// started yet, so a callback may call it at any time: during play, for example after a refresh of
// the cloud screen, it does nothing.
void SaveInCloudManager::StartGameIfStarting() {
    GameManager* hub = GameManager::instance;
    if (hub && hub->gameIsStartingAndTryingToLoad && !hub->gameLoadedAndStarted) hub->StartLoadedGameOrNewGame();
}

void SaveInCloudManager::StartGameFromLocalSave() {
    StartGameIfStarting();
}

// Compares the two records step by step, and the first difference decides. With highest chapter 4
// in the cloud and 3 here, the cloud wins even with 10 thread entries against 500. Without a
// readable local save the answer is true, without a downloaded one false.
bool SaveInCloudManager::CloudCopyHasMorePlay() const {
    if (!downloadedSaveToCompareNSS) return false;
    std::optional<EntireSaveStructureNSS> localRecord;
    if (!SaveLoad::TryLoadLocalSaveInStructureNSS(localRecord, "main") || !localRecord) return true;
    // Further in the story first (a new chapter starts with empty threads, so a chapter-1 save may
    // hold more entries than a chapter-4 one), then the entries in the threads, then play time.
    const EntireSaveStructureNSS& cloudRecord = *downloadedSaveToCompareNSS;
    if (cloudRecord.HighestChapterReachedNumber != localRecord->HighestChapterReachedNumber)
        return cloudRecord.HighestChapterReachedNumber > localRecord->HighestChapterReachedNumber;
    if (cloudRecord.CurrentChapterNumber != localRecord->CurrentChapterNumber)
        return cloudRecord.CurrentChapterNumber > localRecord->CurrentChapterNumber;
    // Adds up the entries of all conversations; a thread whose log is null counts as 0.
    const auto entries = [](const EntireSaveStructureNSS& r) {
        size_t n = 0;
        for (const auto& [name, thread] : r.CurrentConversationsInfo.Conversations)
            n += thread.ChatLog ? thread.ChatLog->size() : 0;
        return n;
    };
    const size_t cloudEntries = entries(cloudRecord), localEntries = entries(*localRecord);
    if (cloudEntries != localEntries) return cloudEntries > localEntries;
    // A complete tie gives false, in favour of the local save.
    return cloudRecord.TotalGameTime > localRecord->TotalGameTime;
}

// ---- start-up and the comparison ----

void SaveInCloudManager::InitSDKAndCloudSave() {
    DisableCloudSaveInfos("EmptyField");
    // The object is passed as a parameter and not captured: a coroutine copies its parameters into
    // its frame, while the captures of this temporary lambda would be gone after the first
    // suspension.
    StartRoutine([](SaveInCloudManager* self) -> engine::Routine {
        // Login needs Firebase ready and the auth manager in place, and both come up on their own
        // time, so they are polled every half second.
        while (!FirebaseManager::instance || !FirebaseManager::instance->isFirebaseReady || !FirebaseAuthManager::Instance)
            co_await engine::RealSeconds(0.5f);
        FirebaseAuthManager::Instance->Login();
        while (!FirebaseAuthManager::Instance->IsReady) co_await engine::RealSeconds(0.05f);
        if (self->LoggedIn())
            self->CheckCloudSave();
        else
            self->StartGameIfStarting();
        // Subscribed after the first sign-in has been settled and handled above, so the listener
        // is for sign-ins that come later. The flag keeps a second run of this routine from adding
        // a second listener.
        if (!self->subscribedToLogin) {
            self->subscribedToLogin = true;
            // The size before push_back is the index of the new entry: with two listeners already
            // there it is 2. OnDestroy uses it to empty that slot.
            self->loginListener = FirebaseAuthManager::OnAuthLogin.size();
            FirebaseAuthManager::OnAuthLogin.push_back([self] { self->OnLateCloudLogin(); });
        }
    }(this));
}

// Asks only for the file's metadata and downloads nothing yet. A file that exists goes on to
// CheckCloudSaveFoundCallback; a missing one is a normal first use and leads to an upload; any
// other failure starts the game without the cloud.
void SaveInCloudManager::CheckCloudSave() {
    Log::Info("[CloudSave] Checking cloud save");
    const std::string path = CloudPathFor(UserId());
    Log::Info("[CloudSave] Save path nss: {0}", path);
    auto storage = FirebaseManager::Storage();
    if (!storage || path.empty()) {
        Log::Warning("[CloudSave] Trying to load metadata but error:");
        Log::Warning("[CloudSave] no cloud storage or no usable user id");
        ReportError("CheckCloudSave metadata failed", "no cloud storage or no usable user id");
        Event("compare", "error no cloud storage");
        return StartGameIfStarting();
    }
    storage->GetMetadata(path, WhileAlive([this](const platform::CloudAnswer& a) {
        Log::Info("[CloudSave] Got meta data nss.");
        if (a.ok) return CheckCloudSaveFoundCallback(a.metadata);
        if (a.IsNotFound()) {
            Log::Info("[CloudSave] No Save Online for this user.");
            Log::Info("[CloudSave] " + ErrorText(a));
            Event("compare", "no cloud save");
            // While the game is still starting this only sets tryToUploadSaveWhenGameLoaded,
            // because TryToUploadSave refuses to send a save before the game is loaded.
            TryToUploadSave();
            return StartGameIfStarting();
        }
        // A failed answer without an error is not reported, but the game still has to start, so
        // the call below stands outside this block.
        if (a.error) {
            Log::Warning("[CloudSave] Trying to load metadata but error:");
            Log::Warning("[CloudSave] " + ErrorText(a));
            ReportError("CheckCloudSave metadata failed", ErrorText(a));
            Event("compare", "error " + ErrorText(a));
        }
        StartGameIfStarting();
    }));
}

// Decides whether the local save can be used without asking. That takes a past upload by this same
// user and a cloud date no later than that upload. With 5000 ms recorded, a cloud date of 5000 is
// this device's own copy, while 5001 means something else was written since, and the two are
// compared.
void SaveInCloudManager::CheckCloudSaveFoundCallback(const platform::CloudMetadata& metadata) {
    Log::Info("[CloudSave] Save Online for this user.");
    const std::string userId = UserId();
    // All three are needed: a recorded id, the same id as now, and a real upload date. An id alone
    // does not show which cloud version this device last knew.
    const bool uploadedByThisUser = !authFirebaseIdIfSave.empty() && authFirebaseIdIfSave == userId &&
                                    IsSet(dateLastSaveUploadUTC);
    if (!uploadedByThisUser) {
        Log::Info(
            "[CloudSave] Local save exists but is from different user or has never been uploaded, cloud save should "
            "be compared");
        Event("compare", "local save not uploaded by this user");
        return DownloadCloudSaveToCompare(true);
    }
    Log::Info("[CloudSave] Local Save has already been uploaded for this user in the past.");
    const engine::DateTime online = engine::DateTime::FromUnixMilliseconds(metadata.updatedMs);
    Log::Info("[CloudSave] Online Save Time is: {0}", online.ToIso8601());
    // No date at all cannot show that the cloud copy is older: compare rather than risk it.
    if (metadata.updatedMs <= 0 || metadata.updatedMs > UtcMs(dateLastSaveUploadUTC)) {
        Log::Info("[CloudSave] Online save is more recent than local save, cloud save should be compared");
        Event("compare", metadata.updatedMs <= 0 ? "cloud save without a date" : "cloud save is newer");
        return DownloadCloudSaveToCompare(true);
    }
    Log::Info("[CloudSave] Online save is not more recent than local save.");
    Event("compare", "local save is up to date");
    StartGameFromLocalSave();
}

// ---- downloads ----

void SaveInCloudManager::DownloadCloudSaveToCompare(bool showComparePanel) {
    // Fetches the date, then the bytes, then decodes them for DownloadedSaveCallback.
    // `showComparePanel` is true where the player may have to choose (start-up, late sign-in, a
    // held-back upload) and false for a mere refresh of the screen. Each ending calls
    // StartGameIfStarting, except when a choice is offered: then the player's answer goes on with
    // the start.
    if (!LoggedIn()) {
        Log::Warning("[CloudSave] Trying DownloadCloudSaveToCompare but not logged in.");
        DisableCloudSaveInfos("CloudSaveStateNotConnected");
        return StartGameIfStarting();
    }
    DisableCloudSaveInfos("CloudSaveStateLoading");
    Log::Info("[CloudSave] Downloading cloud save.");
    Log::Info("[CloudSave] Trying nss first");
    const std::string path = CloudPathFor(UserId());
    auto storage = FirebaseManager::Storage();
    if (!storage || path.empty()) {
        DisableCloudSaveInfos("CloudSaveStateError");
        Log::Info("[CloudSave] Couldn't download cloud save.");
        return StartGameIfStarting();
    }
    // The file's date first, so the copy shown and kept is dated by the storage itself.
    storage->GetMetadata(path, WhileAlive([this, storage, path, showComparePanel](const platform::CloudAnswer& meta) {
        // A failed metadata request does not stop the download. The copy is then dated MinValue,
        // which HasUsableDate rejects, and the undated rules apply to it.
        downloadedSaveUpdatedUTC =
            meta.ok ? engine::DateTime::FromUnixMilliseconds(meta.metadata.updatedMs) : engine::DateTime::MinValue();
        // The limit is the one CheckUploadBytes and PutSave apply to uploads, so a save this code
        // sends also fits when it is fetched again.
        storage->GetBytes(path, maxAllowedSize, WhileAlive([this, showComparePanel](const platform::CloudAnswer& a) {
            if (a.IsNotFound()) {
                Log::Info("[CloudSave] No Save Online for this user.");
                Log::Info("[CloudSave] " + ErrorText(a));
                DisableCloudSaveInfos("CloudSaveStateNotFound");
                Event("download", "no cloud save");
                TryToUploadSave();
                StartGameIfStarting();
                Log::Info("[CloudSave] Couldn't download cloud save.");
                return;
            }
            if (!a.ok) {
                if (a.error) {
                    DisableCloudSaveInfos("CloudSaveStateError");
                    Log::Warning("[CloudSave] Trying to download save but error:");
                    Log::Warning("[CloudSave] " + ErrorText(a));
                    ReportError("firebase downloading save failed",
                                "GetBytesAsync was canceled or encountered an error: " + ErrorText(a));
                    Event("download", "error " + ErrorText(a));
                }
                StartGameIfStarting();
                Log::Info("[CloudSave] Couldn't download cloud save.");
                return;
            }
            Log::Info("[CloudSave] Finished downloading!");
            // The previous download is dropped before the new answer is looked at, so an empty
            // file cannot leave an older copy behind for LoadCloudSave.
            downloadedSaveToCompareNSS.reset();
            if (a.bytes.empty()) return StartGameIfStarting();
            Log::Info("[CloudSave] Cloud Load save with new system 01");
            // Bytes from anywhere: the save file's own validation decides whether they are a save.
            downloadedSaveToCompareNSS = SaveLoad::LoadDataFromJSONBytes<EntireSaveStructureNSS>(&a.bytes);
            // Bytes that do not decode are held in memory, so that KeepUnusableCloudCopyAside can
            // store them under another name before the upload replaces them. A readable copy makes
            // them obsolete.
            if (downloadedSaveToCompareNSS)
                unusableCloudBytes.reset();
            else
                unusableCloudBytes = a.bytes;
            Log::Info("[CloudSave] Cloud Load save with new system 02");
            Event("download", downloadedSaveToCompareNSS ? fmt::format("ok {0} bytes", a.bytes.size())
                                                         : fmt::format("unusable {0} bytes", a.bytes.size()));
            DownloadedSaveCallback(showComparePanel);
        }));
    }));
}

// Takes the result of the decoding and ends in one of three ways: it offers the choice about an
// unreadable copy, it offers the choice between two readable saves, or it just lets a starting
// game start.
void SaveInCloudManager::DownloadedSaveCallback(bool showComparePanel) {
    if (!downloadedSaveToCompareNSS) {
        DisableCloudSaveInfos("CloudSaveStateError");
        Log::Warning("[CloudSave] Couldn't use the downloaded cloud save to compare!");
        ReportError("downloaded save not usable", "02");
        if (showComparePanel && unusableCloudBytes && !unusableCopyOffered) {
            // Told once: the panel says the cloud copy cannot be read, and this device's save may
            // replace it (the copy is kept aside in the cloud first). Asked again, it would loop.
            unusableCopyOffered = true;
            // The panel shows this device's save beside the unreadable copy, and the cancel button
            // appears only when there is a local save to keep.
            WriteLocalSaveInfos();
            choiceOffered = true;
            Event("choice", "offered: the cloud save cannot be read");
            if (saveChoicePanel) saveChoicePanel->SetActive();
            return;
        }
        return StartGameIfStarting();
    }
    // Asks the storage for the date once more, for display only. The summaries written below do
    // not depend on its answer.
    GetMetaDataCloudUploadDateNSS();
    WriteLocalSaveInfos();
    WriteCloudSaveInfosNSS();
    // Also without a local save: a new device offers the cloud save rather than starting afresh unasked.
    if (showComparePanel && infoCloudSaveLoaded) {
        choiceOffered = true;
        Event("choice", "offered");
        // From here until LoadCloudSave or ChooseLocalSave clears `choiceOffered`, TryToUploadSave
        // only notes the wish, so the cloud copy in question is not replaced while the player
        // decides.
        if (saveChoicePanel) saveChoicePanel->SetActive();
        return;
    }
    StartGameIfStarting();
}

// Fills the date line on the screen and the popup. It leaves downloadedSaveUpdatedUTC alone:
// decisions rest on the date fetched with the bytes, not on this one.
void SaveInCloudManager::GetMetaDataCloudUploadDateNSS() {
    cloud.retrievedStateText.SetLocaKey("CloudSaveStateLoading");
    cloudPopup.retrievedStateText.SetLocaKey("CloudSaveStateLoading");
    if (!LoggedIn()) {
        Log::Warning("[CloudSave] Trying to get metadata but not logged in.");
        cloud.retrievedStateText.SetLocaKey("CloudSaveStateNotConnected");
        cloudPopup.retrievedStateText.SetLocaKey("CloudSaveStateNotConnected");
        return;
    }
    Log::Info("[CloudSave] Getting metadata from cloud save.");
    auto storage = FirebaseManager::Storage();
    const std::string path = CloudPathFor(UserId());
    if (!storage || path.empty()) return;
    storage->GetMetadata(path, WhileAlive([this](const platform::CloudAnswer& a) {
        if (!a.ok || a.metadata.updatedMs <= 0) {
            cloud.retrievedStateText.SetLocaKey("CloudSaveStateError");
            cloudPopup.retrievedStateText.SetLocaKey("CloudSaveStateError");
            return;
        }
        const std::string when = LocalTimeText(engine::DateTime::FromUnixMilliseconds(a.metadata.updatedMs));
        cloud.retrievedStateText.SetLocaKey("CustomFieldOneElement", {when});
        cloudPopup.retrievedStateText.SetLocaKey("CustomFieldOneElement", {when});
    }));
}

// ---- the player's choice ----

void SaveInCloudManager::LoadCloudSave() {
    // Makes the downloaded copy this device's save and launches the game from it. The order
    // matters: record in memory, upload marks, disk, then the launch that reads the disk.
    GameManager* hub = GameManager::instance;
    // Read before it is cleared, since it tells an answer to the choice panel from a load started
    // on the cloud screen.
    const bool wasOffered = choiceOffered;
    choiceOffered = false;
    if (saveChoicePanel && saveChoicePanel->IsStateActive()) saveChoicePanel->SetInactive();
    if (!downloadedSaveToCompareNSS || !hub) {
        DisableCloudSaveInfos("CloudSaveStateError");
        return StartGameIfStarting();
    }
    Event("choice", wasOffered ? "cloud save" : "cloud save from the screen");
    // The sign-in of this run stays as it is, whatever the other device had recorded.
    const std::optional<AuthState> signIn =
        FirebaseAuthManager::Instance ? std::optional<AuthState>(FirebaseAuthManager::Instance->GetCurrentState())
                                      : std::nullopt;
    // A copy, so that play changes the hub's record while downloadedSaveToCompareNSS stays as it
    // came from the cloud.
    hub->currentEntireSaveNSS = std::make_shared<EntireSaveStructureNSS>(*downloadedSaveToCompareNSS);
    const bool applied = SaveLoad::LaunchFromLoadedSaveNSS();
    // `signIn` has a value only if `Instance` was there when it was read, so the pointer is not
    // tested again.
    if (signIn) FirebaseAuthManager::Instance->SetCurrentState(signIn);
    if (applied) {
        Log::Info("[CloudSave] Could load downloaded save nss.");
        // The local save is now the cloud copy: in step with it, as after an upload of this device.
        authFirebaseIdIfSave = UserId();
        // Without a real date the earlier value stays.
        if (IsSet(downloadedSaveUpdatedUTC)) dateLastSaveUploadUTC = downloadedSaveUpdatedUTC;
        // An undated copy cannot be recognised by its date later. The flag tells AskBeforeUpload
        // that this copy has already been dealt with, so the next upload is not held back because
        // of it.
        if (!HasUsableDate(downloadedSaveUpdatedUTC)) undatedCloudCopyChosenOver = true;
        // The record came with the values stored by whichever device uploaded it. They are
        // replaced before WriteSaveToDisk, so the local file names this user and this cloud
        // version.
        hub->currentEntireSaveNSS->AuthFirebaseId = authFirebaseIdIfSave;
        hub->currentEntireSaveNSS->DateLastSaveUploadUTC = dateLastSaveUploadUTC;
        if (signIn) hub->currentEntireSaveNSS->CloudAuthState = signIn;
        SaveLoad::WriteSaveToDisk("main");
        // Puts the hub back into its starting state, in which StartGameIfStarting acts. The launch
        // then goes from the local file written just above, which now holds the cloud copy.
        hub->gameIsStartingAndTryingToLoad = true;
        hub->TryToLoadLaunchFromLocalSave();
        WriteLocalSaveInfos();
    } else {
        Log::Warning("[CloudSave] Couldn't use the downloaded cloud save nss, trying to current memory save!");
        ReportError("downloaded save nss not usable", "02");
        // This path writes nothing to disk itself, so the launch goes back to the local save.
        hub->gameIsStartingAndTryingToLoad = true;
        hub->TryToLoadLaunchFromLocalSave();
    }
}

// Keeps this device's save, starts the game if it was waiting, and only then turns to uploads,
// because TryToUploadSave needs a loaded game. An unreadable cloud copy is first stored under
// another name.
void SaveInCloudManager::ChooseLocalSave() {
    // The exchange stands first so that it runs whatever the other tests say: the flag is cleared,
    // and an unreadable copy found later can be offered again.
    const bool aboutUnusable = std::exchange(unusableCopyOffered, false) && choiceOffered && unusableCloudBytes;
    if (choiceOffered) {
        // The player keeps this device's save: the next upload may replace the copy they saw.
        cloudVersionSetAsideUTC = downloadedSaveUpdatedUTC;
        // With no date to set aside, the flag takes its place in AskBeforeUpload.
        if (!HasUsableDate(downloadedSaveUpdatedUTC)) undatedCloudCopyChosenOver = true;
        Event("choice", "local save");
    }
    // Has to be cleared before the uploads below, which would otherwise only be noted for later.
    choiceOffered = false;
    if (saveChoicePanel && saveChoicePanel->IsStateActive()) saveChoicePanel->SetInactive();
    StartGameFromLocalSave();
    if (aboutUnusable) {
        // The noted wish is dropped because KeepUnusableCloudCopyAside asks for an upload itself
        // once the copy is stored.
        uploadAgainAfterThis = false;
        return KeepUnusableCloudCopyAside();
    }
    // Set when an upload was held back for this choice or asked for while it was open; several
    // such requests lead to one upload.
    if (uploadAgainAfterThis) {
        uploadAgainAfterThis = false;
        TryToUploadSave();
    }
}

// Stores the unreadable bytes beside the save and asks for the normal upload only after that has
// succeeded. The replacement then passes AskBeforeUpload, since ChooseLocalSave has just set this
// version aside.
void SaveInCloudManager::KeepUnusableCloudCopyAside() {
    auto storage = FirebaseManager::Storage();
    const std::string path = CloudPathFor(UserId());
    if (!storage || path.empty() || !unusableCloudBytes) return;
    // The path a/b.save gives the stem a/b, and the copy becomes a/b.unreadable-, the UTC time and
    // .save. The time, down to the second, keeps a later copy from overwriting an earlier one. A
    // path without that ending is used whole.
    const std::string stem = path.size() > 5 && path.ends_with(".save") ? path.substr(0, path.size() - 5) : path;
    const std::string aside = stem + ".unreadable-" + engine::DateTime::UtcNow().Format("yyyyMMdd-HHmmss") + ".save";
    // Moving from an optional leaves it engaged with an emptied vector. The reset makes later
    // tests of unusableCloudBytes false, so the same bytes are not stored twice.
    std::vector<uint8_t> bytes = std::move(*unusableCloudBytes);
    unusableCloudBytes.reset();
    storage->PutBytes(aside, std::move(bytes), {{"reason", "unreadable"}}, WhileAlive([this, aside](const platform::CloudAnswer& a) {
        if (!a.ok) {
            // Not replaced without its copy kept: the next comparison tells the player again.
            Log::Warning("[CloudSave] The unreadable cloud save could not be kept aside: " + ErrorText(a));
            Event("upload", "error keeping the unreadable cloud save aside: " + ErrorText(a));
            return;
        }
        Log::Info("[CloudSave] The unreadable cloud save is kept as " + aside);
        Event("upload", "unreadable cloud save kept as " + aside);
        TryToUploadSave();
    }));
}

void SaveInCloudManager::TryingToContinueToLaunchGame() {
    StartGameFromLocalSave();
}

// ---- uploads ----

void SaveInCloudManager::TryToUploadSave() {
    // The gate for uploads: the game must be loaded, the player signed in, and no upload or choice
    // pending. A request made too early is remembered for the loaded game; one made while signed
    // out is simply dropped.
    GameManager* hub = GameManager::instance;
    if (!hub || !hub->gameLoadedAndStarted) {
        tryToUploadSaveWhenGameLoaded = true;
        Log::Warning("[CloudSave] Trying to upload save but game not loaded and started yet!");
        return;
    }
    if (!LoggedIn()) {
        Log::Info("[CloudSave] Trying to upload save but not logged in.");
        return;
    }
    // Requests are folded into one flag: three calls during a running upload lead to one more
    // upload, started by UploadFinished, or by ChooseLocalSave when a choice was open.
    if (uploadInFlight || choiceOffered) {
        // One at a time; while the player chooses, nothing goes up.
        uploadAgainAfterThis = true;
        return;
    }
    UploadSaveNSS();
}

// `leaving` is true only for the length of this call and makes WithSaveBytes ask for bytes that do
// not wait for frames. The later steps run from storage answers, when it is false again, so
// uploadWhileLeaving carries the same wish through the whole upload.
void SaveInCloudManager::UploadBeforeLeaving() {
    GameManager* hub = GameManager::instance;
    if (!hub || !hub->gameLoadedAndStarted || !LoggedIn() || choiceOffered) return;
    Log::Info("[CloudSave] Uploading before the app leaves.");
    leaving = true;
    // An upload already on its way finishes without frames too (its bytes made at once).
    if (uploadInFlight) uploadWhileLeaving = true;
    // With an upload on its way this only notes the wish; UploadFinished then starts the next one,
    // again without waiting for frames.
    TryToUploadSave();
    leaving = false;
}

// Only reports. It neither clears uploadInFlight nor plans a retry, so a caller that has set
// uploadInFlight calls UploadFinished first.
void SaveInCloudManager::UploadFailed() {
    SendEvent("upload_save", {{"success", std::string("false")}, {"cloud_id", UserId()}});
    Event("upload", "failed");
}

// Starts the chain WithSaveBytes, CheckUploadBytes, AskBeforeUpload, PutSave, PutBytes.
// uploadInFlight stays set along the way, and each ending has to clear it, or later requests would
// only ever be noted.
void SaveInCloudManager::UploadSaveNSS() {
    Log::Info("[CloudSave] Uploading save NSS");
    GameManager* hub = GameManager::instance;
    if (!hub || !hub->currentEntireSaveNSS) {
        Log::Warning("[CloudSave] Trying to upload but currentEntireSaveNSS is null.");
        return UploadFailed();
    }
    // The cloud gets what the local file holds: the bytes are made after the save on its way.
    Log::Info("[CloudSave] before SaveDataToJSONBytes in UploadSave");
    uploadInFlight = true;
    // Set before WithSaveBytes, which reads it and may call back before it returns.
    uploadWhileLeaving = leaving;
    // These bytes only show that the save can be encoded and fits. They are not passed on: PutSave
    // encodes again after the storage has answered, so the cloud gets the state of that later
    // moment.
    WithSaveBytes([this](std::optional<std::vector<uint8_t>> bytes, const std::string& error) {
        Log::Info("[CloudSave] after SaveDataToJSONBytes in UploadSave");
        if (!CheckUploadBytes(bytes, error)) {
            // Finished, not just cleared: an upload asked for while the bytes were being made goes up now.
            UploadFinished();
            return UploadFailed();
        }
        AskBeforeUpload();
    });
}

// A save of exactly maxAllowedSize still passes. Only the size case is sent to analytics; an
// encoding failure is logged.
bool SaveInCloudManager::CheckUploadBytes(const std::optional<std::vector<uint8_t>>& bytes, const std::string& error) {
    if (!bytes) {
        Log::Warning("[CloudSave] Trying to upload but the save could not be encoded: " + error);
        return false;
    }
    if (bytes->size() > maxAllowedSize) {
        Log::Warning("[CloudSave] Trying to upload but save nss is too big.");
        ReportError("firebase save nss to big for upload",
                    fmt::format("Trying to upload but save too big: {0}", bytes->size()));
        return false;
    }
    return true;
}

// Looks at the cloud copy's date and goes on to PutSave only if replacing it loses nothing the
// player has not seen. The user is read again because sign-in may have changed while the bytes
// were made.
void SaveInCloudManager::AskBeforeUpload() {
    const std::string userId = UserId();
    if (!FirebaseAuthManager::Instance || userId.empty()) {
        Log::Warning("[CloudSave] Trying to upload save nss but currentUser is null.");
        UploadFinished();
        return UploadFailed();
    }
    auto storage = FirebaseManager::Storage();
    const std::string path = CloudPathFor(userId);
    if (!storage || path.empty()) {
        Log::Warning("[CloudSave] Trying to upload save nss but there is no cloud storage.");
        UploadFinished();
        return UploadFailed();
    }
    // Before replacing the cloud copy: has another device put a newer one there?
    storage->GetMetadata(path, WhileAlive([this, storage, path, userId](const platform::CloudAnswer& a) {
        // A missing file is no failure here: there is nothing to lose, and the upload creates it.
        // Other failures leave the state of the cloud unknown, so nothing is sent and a retry is
        // planned.
        if (!a.ok && !a.IsNotFound()) {
            Log::Warning("[CloudSave] Uploaded save nss failed.");
            Log::Warning("[CloudSave] " + ErrorText(a));
            ReportError("firebase uploading save nss failed",
                        "PutBytesAsync was canceled or encountered an error: " + ErrorText(a));
            Event("upload", "error " + ErrorText(a));
            UploadFinished();
            return PlanUploadRetry();
        }
        if (a.ok) {
            const int64_t cloudMs = a.metadata.updatedMs;
            // With the last upload at 5000 ms, a cloud date of 5000 is ours and is replaced, while
            // 5001 is held back. If the player then keeps the local save, 5001 is set aside: that
            // version may be replaced, but one dated 5002 leads to the question again.
            const bool ours = authFirebaseIdIfSave == userId && IsSet(dateLastSaveUploadUTC) && cloudMs > 0 &&
                              cloudMs <= UtcMs(dateLastSaveUploadUTC);
            // A copy without a usable date is the one the player already chose over, or unknown.
            const bool setAside = cloudMs <= 0 ? undatedCloudCopyChosenOver
                                               : IsSet(cloudVersionSetAsideUTC) && cloudMs <= UtcMs(cloudVersionSetAsideUTC);
            if (!ours && !setAside) {
                Log::Warning(
                    "[CloudSave] The cloud save changed since this device's last upload: it is not replaced, the "
                    "player chooses.");
                Event("upload", "held back: the cloud save is newer");
                // Cleared by hand and not through UploadFinished, which would take the noted wish
                // and start the same upload again before the choice is offered. The wish set below
                // waits for ChooseLocalSave.
                uploadInFlight = false;
                uploadAgainAfterThis = true;
                return DownloadCloudSaveToCompare(true);
            }
        }
        PutSave(storage, path, userId);
    }));
}

// Gathers the descriptive metadata and encodes the record that is actually sent.
void SaveInCloudManager::PutSave(std::shared_ptr<platform::ICloudStorage> storage, std::string path,
                                 std::string userId) {
    // Tested again because the storage's answer may come much later than the test in
    // UploadSaveNSS.
    GameManager* hub = GameManager::instance;
    if (!hub || !hub->currentEntireSaveNSS) {
        UploadFinished();
        return UploadFailed();
    }
    // The metadata is read in the frame the record is captured, so that both tell of the same moment.
    std::map<std::string, std::string> custom;
    // The live managers are preferred, as the record may lag behind play; the record's own value
    // serves when there is no currency manager.
    custom["hc"] = std::to_string(hub->hardCurrencyManager ? hub->hardCurrencyManager->currentHardCurrency
                                                            : hub->currentEntireSaveNSS->HardCurrency);
    const std::string chapter = hub->chaptersManager ? hub->chaptersManager->currentChapter : std::string();
    custom["chapter"] = chapter.empty() ? "error" : chapter;
    const std::string dialogue =
        hub->conversationManager ? hub->conversationManager->currentLastDialogueLogged : std::string();
    custom["dialogue"] = dialogue.empty() ? "error" : dialogue;
    custom["tovik"] = engine::Device::UniqueIdentifier();
    // `mutable` allows `custom` to be moved out. That is sound because WithSaveBytes calls its
    // function once at most.
    WithSaveBytes([this, storage, path, userId, custom = std::move(custom)](
                      std::optional<std::vector<uint8_t>> bytes, const std::string&) mutable {
        // The limit is checked again because this is a new encoding, and the save may have grown
        // since the first.
        if (!bytes || bytes->size() > maxAllowedSize) {
            UploadFinished();
            return UploadFailed();
        }
        PutBytes(storage, path, userId, std::move(*bytes), std::move(custom));
    });
}

// Sends the bytes and, on success, records the new cloud version as this device's own. A failure
// leaves the earlier marks as they were and plans a retry.
void SaveInCloudManager::PutBytes(std::shared_ptr<platform::ICloudStorage> storage, const std::string& path,
                                  const std::string& userId, std::vector<uint8_t> bytes,
                                  std::map<std::string, std::string> custom) {
    // Read before the move, after which the vector's size can no longer be relied on.
    const size_t size = bytes.size();
    storage->PutBytes(path, std::move(bytes), std::move(custom), WhileAlive([this, userId, size](const platform::CloudAnswer& a) {
        if (!a.ok) {
            ReportError("firebase uploading save nss failed",
                        "PutBytesAsync was canceled or encountered an error: " + ErrorText(a));
            Log::Warning("[CloudSave] Uploaded save nss failed.");
            Log::Warning("[CloudSave] " + ErrorText(a));
            Event("upload", "error " + ErrorText(a));
            UploadFinished();
            return PlanUploadRetry();
        }
        // The storage's date, not this device's clock. Later comparisons set one storage date
        // against another, so a wrong clock on the device does not disturb them.
        dateLastSaveUploadUTC = engine::DateTime::FromUnixMilliseconds(a.metadata.updatedMs);
        authFirebaseIdIfSave = userId;
        // Both marks spoke of the copy just replaced. If the undated flag stayed set, an undated
        // copy written later by another device would be replaced without asking.
        cloudVersionSetAsideUTC = engine::DateTime::MinValue();
        undatedCloudCopyChosenOver = false;
        Log::Info("[CloudSave] Finished uploading...");
        Log::Info("[CloudSave] Online Save nss Uploaded Time is: {0}", dateLastSaveUploadUTC.ToIso8601());
        // Follows the new marks so that they are in place when the game saves. uploadInFlight is
        // still set, so an upload asked for during this save waits for UploadFinished.
        if (GameManager::instance) GameManager::instance->SaveGame();
        if (cloudSaveScreen && cloudSaveScreen->IsStateActive()) {
            WriteLocalSaveInfos();
            // Refreshes the open screen from the storage; false, since the two sides have just
            // been brought into step and there is nothing to choose.
            DownloadCloudSaveToCompare(false);
        }
        SendEvent("upload_save", {{"success", std::string("true")}, {"cloud_id", userId}});
        Event("upload", fmt::format("ok {0} bytes", size));
        // Last, because it may start the next upload at once.
        UploadFinished();
    }));
}

namespace {
// Both parameters are taken by value so that they live in the coroutine's frame; references would
// dangle once WithSaveBytes has returned. If the routine is stopped while waiting, `then` is not
// called.
engine::Routine WhenEncoded(std::shared_ptr<EncodedSave> job, std::function<void()> then) {
    // The wait holds a plain pointer (the frame keeps `job`): an awaiter's captured copies are not
    // released safely by every compiler.
    co_await engine::Until([j = job.get()] { return j->Ready(); });
    then();
}
}  // namespace

// Hands the encoded record, or nothing and a message, to `then`. This can happen before the call
// returns (no record, bytes ready at once, or no routine) or in a later frame, so callers must set
// their state beforehand.
void SaveInCloudManager::WithSaveBytes(SaveBytesFunction then) {
    GameManager* hub = GameManager::instance;
    if (!hub || !hub->currentEntireSaveNSS) return then(std::nullopt, "there is no save record");
    std::shared_ptr<EncodedSave> encoded =
        SaveLoad::EncodeForUpload(*hub->currentEntireSaveNSS, leaving || uploadWhileLeaving);
    if (encoded->Ready()) return then(std::move(encoded->Bytes()), encoded->Error());
    // Looked at in each frame's routine phase: the routine ends with this component, and `then` with it.
    auto delivered = std::make_shared<bool>(false);
    // This function is copied into the routine and also kept here. The copies share `delivered`,
    // so `then` runs once whichever gets there first, and they share `encoded`, which keeps the
    // bytes alive until then.
    auto deliver = [encoded, delivered, then = std::move(then)]() mutable {
        if (*delivered) return;
        *delivered = true;
        then(std::move(encoded->Bytes()), encoded->Error());
    };
    engine::RoutineHandle routine = StartRoutine(WhenEncoded(encoded, deliver));
    // A routine that is not running has either finished already or never started. `delivered`
    // tells the two apart, and only the second needs the wait.
    if (!routine.IsRunning() && !*delivered) {
        // No routine here (an inactive component): the frame waits for the worker instead.
        encoded->Wait();
        deliver();
    }
}

// Ends an upload, successful or not, and starts the one noted meanwhile. With a choice open the
// wish stays noted for ChooseLocalSave.
void SaveInCloudManager::UploadFinished() {
    uploadInFlight = false;
    // Reset before the next upload starts, since that one sets the flag for itself.
    const bool wasLeaving = std::exchange(uploadWhileLeaving, false);
    if (uploadAgainAfterThis && !choiceOffered) {
        uploadAgainAfterThis = false;
        // The one asked for while leaving goes up as that one did: without frames.
        const bool before = std::exchange(leaving, leaving || wasLeaving);
        TryToUploadSave();
        leaving = before;
    }
}

// One timer at a time: several failures during the wait lead to a single new attempt.
void SaveInCloudManager::PlanUploadRetry() {
    if (uploadRetryPlanned) return;
    uploadRetryPlanned = true;
    StartRoutine([](SaveInCloudManager* self) -> engine::Routine {
        co_await engine::RealSeconds(uploadRetrySeconds);
        // Cleared before the attempt, so that if it fails too, it can plan the next one.
        self->uploadRetryPlanned = false;
        Log::Info("[CloudSave] Trying the failed upload again.");
        self->TryToUploadSave();
    }(this));
}

// ---- the screen ----

void SaveInCloudManager::OpenCloudSaveScreen() {
    // Without a screen object the contents are still refreshed directly; a screen that is already
    // open is left as it is.
    if (cloudSaveScreen) {
        if (!cloudSaveScreen->IsStateActive()) cloudSaveScreen->SetActive();  // its intro calls CloudSavedMenuOpened
    } else {
        CloudSavedMenuOpened();
    }
}

// A handler, when set, takes the place of the direct login.
void SaveInCloudManager::SignInWithWebDav() {
    if (askWebDavAccount) return askWebDavAccount();
    if (FirebaseManager::instance) FirebaseManager::instance->LoginWebDav();
}

// Passes false, so opening the screen shows the cloud copy without offering the choice panel. The
// download also renews the copy that LoadCloudSave uses.
void SaveInCloudManager::CloudSavedMenuOpened() {
    UpdateButtonText();
    WriteLocalSaveInfos();
    if (LoggedIn())
        DownloadCloudSaveToCompare(false);
    else
        DisableCloudSaveInfos("CloudSaveStateNotConnected");
}

void SaveInCloudManager::UpdateButtonText() {
    Log::Info("[CloudSave] Updating button text");
    if (LoggedIn()) {
        Show(buttonsProvidersContainer, false);
        Show(signedInContainer, true);
        // The account's own name is what the player knows it by (the provider only without one).
        std::string account = FirebaseAuthManager::Instance->CurrentUserName();
        // The provider's name is only a fallback; for a type not listed the account stays blank.
        if (account.empty()) {
            switch (FirebaseAuthManager::Instance->CurrentLogType()) {
                case AuthCredentialType::Apple: account = "Apple"; break;
                case AuthCredentialType::Facebook: account = "Facebook"; break;
                case AuthCredentialType::GooglePlayGames: account = "Google Play Games"; break;
                case AuthCredentialType::WebDav: account = "WebDAV"; break;
                default: break;
            }
        }
        buttonAuthStatusText.SetLocaKey("SettingsMenuCloudSaveStatusSignedIn", {account});
        cloudIdDisplayed.SetLocaKey("SaveMenuCloudId", {UserId()});
        Show(cloudIdLine, !UserId().empty());
    } else {
        Show(buttonsProvidersContainer, true);
        Show(signedInContainer, false);
        buttonAuthStatusText.SetLocaKey("SettingsMenuCloudSaveStatusNotConnected");
        cloudIdDisplayed.SetLocaKey("SaveMenuCloudId", {""});
        Show(cloudIdLine, false);
    }
}

// Used for the local and the cloud side alike, so the player compares the same four facts. A
// missing name or photo list shows as blank or 0, and a chapter title that cannot be looked up as
// the empty field.
void SaveInCloudManager::FillSummary(Summary& s, const EntireSaveStructureNSS& record) {
    s.playerNameText.SetLocaKey("CustomFieldOneElement", {record.PlayerName.value_or("")});
    std::string titleKey;
    GameManager* hub = GameManager::instance;
    if (hub && hub->chaptersManager && record.CurrentChapter)
        titleKey = hub->chaptersManager->GetCurrentChapterTitleLocaKey(*record.CurrentChapter);
    s.chapterText.SetLocaKey(titleKey.empty() ? "EmptyField" : titleKey);
    s.photosText.SetLocaKey("CustomFieldOneElement",
                            {std::to_string(record.ImagesUnlockedNames ? record.ImagesUnlockedNames->size() : 0)});
    s.coinsText.SetLocaKey("CustomFieldOneElement", {std::to_string(record.HardCurrency)});
}

// Reads the save from disk, not the running record, so the player sees what is really stored.
// CancelButton is hidden when there is no local save to go back to.
void SaveInCloudManager::WriteLocalSaveInfos() {
    std::optional<EntireSaveStructureNSS> record;
    if (SaveLoad::TryLoadLocalSaveInStructureNSS(record, "main") && record) {
        infoLocalSaveLoaded = true;
        Show(local.retrievedStateParent, false);
        Show(localPopup.retrievedStateParent, false);
        FillSummary(local, *record);
        FillSummary(localPopup, *record);
        Show(local.infosContainer, true);
        Show(localPopup.infosContainer, true);
        Show(CancelButton, true);
    } else {
        infoLocalSaveLoaded = false;
        Show(local.infosContainer, false);
        Show(localPopup.infosContainer, false);
        Show(CancelButton, false);
        Show(local.retrievedStateParent, true);
        Show(localPopup.retrievedStateParent, true);
    }
}

void SaveInCloudManager::WriteCloudSaveInfosNSS() {
    if (!downloadedSaveToCompareNSS) return DisableCloudSaveInfos("CloudSaveStateError");
    // DownloadedSaveCallback tests this flag right after the call to decide whether there is a
    // cloud save to offer.
    infoCloudSaveLoaded = true;
    Show(bottomSpaceCloudUI, false);
    FillSummary(cloud, *downloadedSaveToCompareNSS);
    FillSummary(cloudPopup, *downloadedSaveToCompareNSS);
    Show(cloud.infosContainer, true);
    Show(cloudPopup.infosContainer, true);
    Show(LoadButton, true);
}

// Hides the cloud side on both the screen and the popup and gives the reason as a text key. It
// changes only the display and infoCloudSaveLoaded; a downloaded copy stays in memory.
void SaveInCloudManager::DisableCloudSaveInfos(const std::string& locaKeyReason) {
    infoCloudSaveLoaded = false;
    Show(cloud.infosContainer, false);
    Show(cloudPopup.infosContainer, false);
    Show(LoadButton, false);
    Show(bottomSpaceCloudUI, true);
    cloud.retrievedStateText.SetLocaKey(locaKeyReason);
    cloudPopup.retrievedStateText.SetLocaKey(locaKeyReason);
}

void SaveInCloudManager::LoginFailed() {
    cloud.retrievedStateText.SetLocaKey("CloudSaveStateError");
    cloudPopup.retrievedStateText.SetLocaKey("CloudSaveStateError");
    Event("sign-in", "failed");
    UpdateButtonText();
}

// Goes straight to the download without the date test of CheckCloudSaveFoundCallback, so the
// player is offered the choice whenever a usable cloud save exists. If the game already runs, the
// start-up calls along the way do nothing.
void SaveInCloudManager::OnLateCloudLogin() {
    Event("sign-in", UserId());
    DownloadCloudSaveToCompare(true);
}

// ---- sign-out and deletion ----

void SaveInCloudManager::SignOut() {
    if (FirebaseAuthManager::Instance) FirebaseAuthManager::Instance->SignOut();
}

// Polls until the auth manager no longer reports a signed-in user, and only then changes the
// screen, so the signed-in view stays up while the sign-out is still under way.
void SaveInCloudManager::CheckForSuccessfullLogout() {
    StartRoutine([](SaveInCloudManager* self) -> engine::Routine {
        while (self->LoggedIn()) co_await engine::RealSeconds(0.5f);
        self->DisableCloudSaveInfos("CloudSaveStateNotConnected");
        self->UpdateButtonText();
        Log::Info("[CloudSave] Signed out successfully!");
    }(this));
}

// Deletes the cloud file and reports through `done`: an empty text means success, anything else is
// the reason for the failure. `done` itself may be empty.
void SaveInCloudManager::DeleteAllDatas(std::function<void(std::string error)> done) {
    auto storage = FirebaseManager::Storage();
    const std::string path = CloudPathFor(UserId());
    if (!storage || path.empty()) {
        if (done) done("There is no cloud storage for this account.");
        return;
    }
    storage->Delete(path, WhileAlive([done = std::move(done), this](const platform::CloudAnswer& a) {
        // A file that is not there is as good as deleted: the account can still go.
        if (a.ok || a.IsNotFound()) {
            Log::Info("[CloudSave] File deleted successfully.");
            // Dropped from memory too, otherwise LoadCloudSave could bring back the save that was
            // just deleted.
            downloadedSaveToCompareNSS.reset();
            Event("delete", "cloud save");
            if (done) done("");
            return;
        }
        if (done) done(ErrorText(a));
    }));
}

void SaveInCloudManager::DeleteAccountConfirmation() {
    if (deleteCloudConfirmationPanel) deleteCloudConfirmationPanel->SetActive();
}

// Only starts the deletion. The loading text stays until AccountDeletionFinished replaces it with
// the result.
void SaveInCloudManager::DeleteAccount() {
    if (deleteCloudConfirmationPanel && deleteCloudConfirmationPanel->IsStateActive())
        deleteCloudConfirmationPanel->SetInactive();
    accountOperationText.SetLocaKey("CloudSaveStateLoading");
    if (FirebaseAuthManager::Instance) FirebaseAuthManager::Instance->DeleteCloudAccount();
}

// A failure without an error text is recorded as not confirmed. The buttons are rebuilt in both
// cases, since the player may or may not still be signed in.
void SaveInCloudManager::AccountDeletionFinished(bool deleted, const std::string& error) {
    accountOperationText.SetLocaKey(deleted ? "CloudAccountDeleted" : "CloudAccountNotDeleted");
    Event("delete", deleted ? "account" : "account kept: " + (error.empty() ? std::string("not confirmed") : error));
    UpdateButtonText();
}

}  // namespace game
