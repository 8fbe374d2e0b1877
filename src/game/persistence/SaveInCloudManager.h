// SaveInCloudManager: the cloud copy of the save, one file per backend user
// ("saves/<user id>_nss.save", the local save's exact bytes, with the metadata "hc", "chapter",
// "dialogue" and "tovik").
//
//   start-up        after the local save was read: wait for the backend, sign in again, compare the
//                   two copies (metadata first, download when they may differ), then start the game
//                   from the local save, or let the player choose on the save-choice panel
//   after sign-in   download and compare, with the panel when there is a local save
//   uploads         after the important saves and when the app goes to the background or quits, while
//                   signed in; one at a time (a request during an upload is carried out after it); a
//                   failed one leaves both copies and is retried
//   the screen      account status, both saves' summaries (player name, chapter, photos, currency),
//                   download, sign-out, account deletion behind its confirmation panel
//
// Newer progress is never overwritten without the player: an upload first checks the cloud copy, and
// when it changed since this device's last upload (and the player did not choose to replace it) the
// upload waits and the save-choice panel is offered instead. Downloaded bytes go through the save
// file's validation; a copy that does not load is never put in place.
//
// Texts are localised labels; containers are nodes shown or hidden (all optional, set by the scene
// builder). Main thread only.
#pragma once

#include "dialogue/Localization.h"
#include "engine/Behaviour.h"
#include "engine/DateTime.h"
#include "game/persistence/SaveRecords.h"
#include "platform/cloud/CloudStorage.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace game {

class PanelTweener;

class SaveInCloudManager : public engine::Behaviour {
public:
    static constexpr const char* onlineSaveNSSSuffix = "_nss.save";
    static constexpr const char* saveFolder = "saves/";
    static constexpr size_t maxAllowedSize = 1048576;
    // A failed upload is tried again after this many seconds of real time.
    static constexpr float uploadRetrySeconds = 60.0f;

    ~SaveInCloudManager() override;

    // ---- state ----
    bool consentForFBAdvertiserTracking = false;
    std::string authFirebaseIdIfSave;
    engine::DateTime dateLastSaveUploadUTC = engine::DateTime::MinValue();
    bool uploadNextChatLogSave = false;
    std::optional<EntireSaveStructureNSS> downloadedSaveToCompareNSS;
    // The downloaded copy's updated time (UTC), from the metadata read before or after the download.
    engine::DateTime downloadedSaveUpdatedUTC = engine::DateTime::MinValue();
    bool tryToUploadSaveWhenGameLoaded = false;
    bool infoLocalSaveLoaded = false;
    bool infoCloudSaveLoaded = false;
    // The save-choice panel waits for the player.
    bool choiceOffered = false;
    // The cloud copy (its updated time, UTC) the player chose to replace with the local save.
    engine::DateTime cloudVersionSetAsideUTC = engine::DateTime::MinValue();
    // The player chose (either save) over a cloud copy without a usable date: the next upload may
    // replace that copy instead of holding back and asking again. Cleared by an upload.
    bool undatedCloudCopyChosenOver = false;
    // The downloaded cloud copy's bytes when they are no save (kept aside in the cloud, under
    // "<name>.unreadable-<date>.save", before this device's save replaces them).
    std::optional<std::vector<uint8_t>> unusableCloudBytes;
    // The choice offered is about an unusable cloud copy (only this device's save can be kept).
    bool unusableCopyOffered = false;
    // Uploads: one in flight; another asked for meanwhile; a retry is planned.
    bool uploadInFlight = false;
    bool uploadAgainAfterThis = false;
    bool uploadRetryPlanned = false;

    // ---- screen references (scene data; any may be missing) ----
    engine::Node* buttonsProvidersContainer = nullptr;
    engine::Node* signedInContainer = nullptr;
    // The cloud id's line: shown only while signed in (it has nothing to say otherwise).
    engine::Node* cloudIdLine = nullptr;
    dialogue::LocalizedLabel buttonAuthStatusText, cloudIdDisplayed;
    struct Summary {
        dialogue::LocalizedLabel retrievedStateText, playerNameText, chapterText, photosText, coinsText;
        engine::Node* retrievedStateParent = nullptr;
        engine::Node* infosContainer = nullptr;
    };
    // On the screen and, the second copy, on the save-choice panel.
    Summary local, localPopup, cloud, cloudPopup;
    engine::Node* CancelButton = nullptr;
    engine::Node* LoadButton = nullptr;
    engine::Node* bottomSpaceCloudUI = nullptr;
    PanelTweener* cloudSaveScreen = nullptr;
    PanelTweener* saveChoicePanel = nullptr;
    PanelTweener* deleteCloudConfirmationPanel = nullptr;
    // What the screen's last account operation came to, for its status line (localisation key).
    dialogue::LocalizedLabel accountOperationText;

    // Opens the WebDAV account form (scene data); none: the WebDAV button signs in with the known account.
    std::function<void()> askWebDavAccount;

    // Cloud events for QA transcripts: (what, detail), what = "upload", "compare", "choice", "download",
    // "sign-in", "delete".
    std::function<void(const std::string& what, const std::string& detail)> onCloudEvent;

    // ---- operations ----
    // The hub's cloud-save step (after the local save was read).
    virtual void StartCloudSaveStep() { InitSDKAndCloudSave(); }
    void InitSDKAndCloudSave();
    virtual void TryToUploadSave();
    // The app goes to the background or quits: the progress since the last upload goes up too, so the
    // player's other device finds it.
    void UploadBeforeLeaving();
    void UploadSaveNSS();
    void UploadFailed();
    void CheckCloudSave();
    void CheckCloudSaveFoundCallback(const platform::CloudMetadata& metadata);
    void DownloadCloudSaveToCompare(bool showComparePanel);
    void DownloadedSaveCallback(bool showComparePanel);
    void GetMetaDataCloudUploadDateNSS();
    void WriteLocalSaveInfos();
    void WriteCloudSaveInfosNSS();
    void DisableCloudSaveInfos(const std::string& locaKeyReason);
    void UpdateButtonText();
    void LoginFailed();
    void OnLateCloudLogin();
    void CheckForSuccessfullLogout();
    std::string GetFirebaseAuthId() const;
    // Deletes the user's cloud file; `done` gets "" on success (a file that is already gone counts),
    // else the error.
    void DeleteAllDatas(std::function<void(std::string error)> done);
    void ApplyDefaultTrackingConsentFB() {}
    void AccountDeletionFinished(bool deleted, const std::string& error);

    // Opens the cloud-save screen (the left menu's entry does the same through the hub's panel).
    void OpenCloudSaveScreen();
    // The WebDAV button: the account form when the scene has one, else a sign-in with the known account.
    void SignInWithWebDav();

    // Bound to the screens.
    void CloudSavedMenuOpened();
    void SignOut();
    void LoadCloudSave();
    void ChooseLocalSave();
    void TryingToContinueToLaunchGame();
    void DeleteAccountConfirmation();
    void DeleteAccount();
    void ApplyTrackingConsentForFB(bool consent) { consentForFBAdvertiserTracking = consent; }

    // The cloud path of the signed-in user ("saves/<id>_nss.save"); empty when signed out or unusable.
    static std::string CloudPathFor(const std::string& userId);
    // The save further in the story (the later chapter reached, then the later current chapter, then
    // more entries in its threads, then more play time) is the one the QA bot keeps: true for the cloud
    // copy.
    bool CloudCopyHasMorePlay() const;
    // Puts the unusable cloud copy's bytes under a name that says so, then uploads this device's save.
    void KeepUnusableCloudCopyAside();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Event(const std::string& what, const std::string& detail);
    void StartGameIfStarting();
    void StartGameFromLocalSave();
    void PutSave(std::shared_ptr<platform::ICloudStorage> storage, std::string path, std::string userId);
    // Hands the bytes of the hub's record (or nothing and the reason) to `then`: encoded on the save
    // worker and delivered in a later frame when saves are written there, else (and while the app is
    // leaving) at once. Nothing happens once this manager is gone.
    using SaveBytesFunction = std::function<void(std::optional<std::vector<uint8_t>> bytes, const std::string& error)>;
    void WithSaveBytes(SaveBytesFunction then);
    // The bytes may go up (logged and reported when not).
    bool CheckUploadBytes(const std::optional<std::vector<uint8_t>>& bytes, const std::string& error);
    // Checks the account and the storage, then whether the cloud copy is still this device's, then puts.
    void AskBeforeUpload();
    void PutBytes(std::shared_ptr<platform::ICloudStorage> storage, const std::string& path, const std::string& userId,
                  std::vector<uint8_t> bytes, std::map<std::string, std::string> custom);
    bool leaving = false;  // UploadBeforeLeaving is under way: no frame may follow
    // The upload in flight was started or caught by UploadBeforeLeaving: each of its steps makes its
    // bytes at once (the app may quit before the next frame, and a quit runs no routine).
    bool uploadWhileLeaving = false;
    void UploadFinished();
    void PlanUploadRetry();
    static void FillSummary(Summary& s, const EntireSaveStructureNSS& record);
    bool LoggedIn() const;
    std::string UserId() const;
    // Wraps a storage completion so that it does nothing once this manager is gone.
    template <class F>
    auto WhileAlive(F f) {
        return [alive = std::weak_ptr<int>(lifeToken), f = std::move(f)](const platform::CloudAnswer& a) mutable {
            if (alive.lock()) f(a);
        };
    }
    std::shared_ptr<int> lifeToken = std::make_shared<int>(0);
    bool subscribedToLogin = false;
    size_t loginListener = 0;
};

}  // namespace game
