// What the cloud save does with a misbehaving cloud (a scripted one): every failure leaves the local
// save as it was and the game starts from it; an unusable or missing date never lets an upload replace
// the cloud copy unasked; a failed upload is tried again; an oversized save is never sent.
#include <gtest/gtest.h>

#include <thread>

#include <filesystem>

#include "StarterSession.h"
#include "app/GameSession.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "game/persistence/FirebaseAuthManager.h"
#include "game/persistence/FirebaseManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/persistence/SaveLoad.h"
#include "game/shell/GameManager.h"
#include "platform/auth/AuthBackend.h"
#include "platform/cloud/FakeCloudStorage.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using platform::CloudError;
using platform::CloudErrorCode;

// The user id local-alex comes from the local sign-in of the account alex. The tests reach into
// the fake cloud's files under this key, so it has to match the path the game uploads to.
const char* kPath = "saves/local-alex_nss.save";

// One device on a scripted cloud; the cloud's files outlive the device.
struct Device {
    std::shared_ptr<platform::FakeCloudStorage> cloud;
    std::unique_ptr<app::GameSession> session;

    Device(std::shared_ptr<platform::FakeCloudStorage> storage, const std::string& dataDir,
           const std::string& accountsDir, const std::function<void(game::CloudServices&)>& tweak = {})
        : cloud(std::move(storage)) {
        engine::Files::SetPersistentDataPath(dataDir);
        app::SessionSettings s = apptest::StarterSettings();
        s.backgroundLoad = false;
        session = std::make_unique<app::GameSession>(s);
        engine::FrameLoop* loop = &session->Loop();
        platform::CloudPoster post = [loop](std::function<void()> a) { loop->Queue().Post(std::move(a)); };
        cloud->SetPoster(post);
        auto services = std::make_shared<game::CloudServices>();
        services->dataDirectory = dataDir;
        services->auth = std::make_shared<platform::LocalAuthBackend>(dataDir + "/CloudAuth/session.json", accountsDir, post);
        services->localStorage = cloud;
        services->accounts = std::make_shared<platform::LocalAccounts>(accountsDir);
        services->signInAtStart = game::AuthCredentialType::GooglePlayGames;
        services->accountAtStart = "alex";
        auto accounts = services->accounts;
        services->pickAccount = [accounts](auto done) { done(accounts->FindOrCreate("alex")); };
        if (tweak) tweak(*services);
        session->SetCloudServices(services);
        EXPECT_TRUE(session->Begin()) << session->Error();
    }
    game::SaveInCloudManager& Cloud() { return *session->Scene()->hub->saveInCloudManager; }
    bool Started() { return session->Scene() && session->Scene()->hub->gameLoadedAndStarted; }
    bool Offered() { return session->Scene() && Cloud().choiceOffered; }
    // Frames until `done` (at most 30 s of game time).
    bool Until(const std::function<bool()>& done) {
        for (int i = 0; i < 900 && !done(); ++i) session->Step();
        return done();
    }
    // As Until, for what waits on the save worker: bounded by a minute of real time instead.
    bool UntilWorkerDone(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) {
            session->Step();
            std::this_thread::yield();
        }
        return done();
    }
};

// The two folders and the cloud stay for the whole test while Devices come and go, so building
// another Device acts as closing the app and starting it again.
class CloudSaveFaults : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir = apptest::FreshDataDir("cloudfault_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        accountsDir = dataDir + "_accounts";
        // The accounts lie beside the data folder, not in it, so clearing that one leaves them;
        // without this line an earlier run's accounts would still be there.
        fs::remove_all(accountsDir);
        cloud = std::make_shared<platform::FakeCloudStorage>();
        // The fake cloud answers by itself; no test here completes a request by hand.
        cloud->autoComplete = true;
    }
    // The path would otherwise carry over to the next test in the process.
    void TearDown() override { engine::Files::SetPersistentDataPath(""); }

    // A first run: signed in, the game started, its save uploaded; the local save now counts as this
    // user's, uploaded at the cloud file's time.
    void PlayOnce() {
        Device d(cloud, dataDir, accountsDir);
        ASSERT_TRUE(d.Until([&] { return d.Started(); }));
        d.session->RunFor(60);
        // No upload is in flight before the first one begins either, so the recorded user id is
        // asked for as well.
        ASSERT_TRUE(d.Until([&] { return !d.Cloud().authFirebaseIdIfSave.empty() && !d.Cloud().uploadInFlight; }));
        ASSERT_TRUE(cloud->files.count(kPath));
        // Kept so that a test can date the cloud copy later than this device's own upload.
        uploadedMs = cloud->files[kPath].metadata.updatedMs;
    }
    // Sets the path again, so it also works when no Device is open. A missing file gives an empty
    // string.
    std::string LocalSaveBytes() {
        engine::Files::SetPersistentDataPath(dataDir);
        auto bytes = engine::Files::ReadAllBytes(game::SaveLoad::SaveFilePath("main"));
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }

    std::string dataDir, accountsDir;
    std::shared_ptr<platform::FakeCloudStorage> cloud;
    int64_t uploadedMs = 0;
};

}  // namespace

TEST_F(CloudSaveFaults, ABadCloudCopyAtStartLeavesTheLocalSaveAndStartsFromIt) {
    PlayOnce();
    const std::string goodCloud(cloud->files[kPath].bytes.begin(), cloud->files[kPath].bytes.end());
    struct Case {
        const char* what;
        std::function<void()> spoil;  // makes the cloud copy newer, then breaks it
        const char* report;           // the error report expected, or nothing
    } cases[] = {
        {"server error on download",
         [&] { cloud->FailNextOf("get", CloudError{CloudErrorCode::Server, "HTTP status 503"}); },
         "firebase downloading save failed"},
        {"too large", [&] { cloud->files[kPath].bytes.assign(game::SaveInCloudManager::maxAllowedSize + 1, 0); },
         "firebase downloading save failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cloud->files[kPath].bytes.assign(goodCloud.begin(), goodCloud.end());
        cloud->files[kPath].metadata.updatedMs = ++uploadedMs + 1000;  // another device uploaded since
        c.spoil();
        const std::string before = LocalSaveBytes();
        engine::LogCapture log;
        Device d(cloud, dataDir, accountsDir);
        ASSERT_TRUE(d.Until([&] { return d.Started(); })) << "a failure never blocks the start";
        EXPECT_TRUE(log.Contains("Start local loaded game.")) << "from the local save";
        EXPECT_FALSE(d.Cloud().choiceOffered);
        EXPECT_EQ(d.Cloud().cloud.retrievedStateText.LocaKey, "CloudSaveStateError");
        EXPECT_TRUE(log.Contains(c.report)) << "reported as " << c.report;
        EXPECT_FALSE(d.Cloud().downloadedSaveToCompareNSS.has_value());
        d.session.reset();
        EXPECT_EQ(LocalSaveBytes().size(), before.size()) << "the local save is what it was";
    }
}

// A newer cloud copy that is no save is told once: this device's save replaces it after the copy is
// kept aside in the cloud under a name that says so, and no later upload downloads it again.
TEST_F(CloudSaveFaults, AnUnusableNewerCloudCopyIsToldOnceThenKeptAsideAndReplaced) {
    PlayOnce();
    const std::vector<uint8_t> goodCloud = cloud->files[kPath].bytes;
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"not a save", std::vector<uint8_t>(200, 'x')},
        {"truncated save", std::vector<uint8_t>(goodCloud.begin(), goodCloud.begin() + goodCloud.size() / 2)},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        for (auto it = cloud->files.begin(); it != cloud->files.end();)
            it = it->first == kPath ? std::next(it) : cloud->files.erase(it);
        cloud->files[kPath].bytes = bytes;
        cloud->files[kPath].metadata.updatedMs = ++uploadedMs + 1000;  // another device uploaded since
        engine::LogCapture log;
        Device d(cloud, dataDir, accountsDir);
        ASSERT_TRUE(d.Until([&] { return d.Offered(); })) << "the player is told";
        EXPECT_EQ(d.Cloud().cloud.retrievedStateText.LocaKey, "CloudSaveStateError") << "what is wrong";
        EXPECT_FALSE(d.Cloud().CloudCopyHasMorePlay()) << "the cloud side cannot be taken";
        d.Cloud().ChooseLocalSave();
        ASSERT_TRUE(d.Until([&] { return d.Started() && !d.Cloud().uploadInFlight && !cloud->files[kPath].bytes.empty() &&
                                         cloud->files[kPath].bytes != bytes; }))
            << "this device's save replaces it";
        auto uploaded = game::SaveLoad::LoadDataFromJSONBytes<game::EntireSaveStructureNSS>(&cloud->files[kPath].bytes);
        EXPECT_TRUE(uploaded.has_value()) << "a save in the cloud again";
        size_t aside = 0;
        for (const auto& [name, file] : cloud->files)
            aside += name.rfind("saves/local-alex_nss.unreadable-", 0) == 0 && file.bytes == bytes;
        EXPECT_EQ(aside, 1u) << "the unusable copy is kept aside, byte for byte";
        // Later uploads go up without a download or a question.
        const size_t gets = std::count(cloud->requested.begin(), cloud->requested.end(), std::string("get ") + kPath);
        for (int i = 0; i < 3; ++i) {
            d.Cloud().TryToUploadSave();
            ASSERT_TRUE(d.Until([&] { return !d.Cloud().uploadInFlight; }));
        }
        EXPECT_FALSE(d.Cloud().choiceOffered);
        EXPECT_EQ(std::count(cloud->requested.begin(), cloud->requested.end(), std::string("get ") + kPath), gets);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, "[CloudSave] Couldn't use the downloaded cloud save to compare!"),
                  1)
            << "downloaded once";
    }
}

// A cloud copy without a usable date is offered once; whichever save the player keeps, the next
// uploads go up instead of holding back and asking again.
TEST_F(CloudSaveFaults, ACloudCopyWithoutADateIsOfferedOnceWhateverThePlayerKeeps) {
    for (bool keepCloud : {false, true}) {
        SCOPED_TRACE(keepCloud ? "the cloud save kept" : "this device's save kept");
        PlayOnce();
        cloud->files[kPath].metadata.updatedMs = 0;  // no date
        int offered = 0, heldBack = 0;
        Device d(cloud, dataDir, accountsDir);
        ASSERT_TRUE(d.Until([&] { return d.session->Scene() != nullptr; }));
        d.Cloud().onCloudEvent = [&](const std::string& what, const std::string& detail) {
            offered += what == "choice" && detail.rfind("offered", 0) == 0;
            heldBack += what == "upload" && detail.rfind("held back", 0) == 0;
        };
        ASSERT_TRUE(d.Until([&] { return d.Offered(); }));
        if (keepCloud)
            d.Cloud().LoadCloudSave();
        else
            d.Cloud().ChooseLocalSave();
        ASSERT_TRUE(d.Until([&] { return d.Started() && !d.Cloud().uploadInFlight; }));
        for (int i = 0; i < 3; ++i) {
            d.Cloud().TryToUploadSave();
            ASSERT_TRUE(d.Until([&] { return !d.Cloud().uploadInFlight; }));
        }
        EXPECT_EQ(offered, 1) << "asked once";
        EXPECT_EQ(heldBack, 0) << "never held back for the copy already chosen over";
        EXPECT_GT(cloud->files[kPath].metadata.updatedMs, 0) << "the upload dated the cloud copy";
    }
}

TEST_F(CloudSaveFaults, ACloudCopyWithoutADateIsComparedNotOverwritten) {
    PlayOnce();
    // Read as a plain time, zero would be older than any upload and the local save would go up
    // over the cloud copy. It has to count as unknown instead.
    cloud->files[kPath].metadata.updatedMs = 0;  // metadata lost
    Device d(cloud, dataDir, accountsDir);
    ASSERT_TRUE(d.Until([&] { return d.Offered(); })) << "the player is asked";
    EXPECT_FALSE(d.Started());
    // Counts the requests that begin with put. The list belongs to the cloud and not to the
    // device, so the upload of PlayOnce is in it and the expected count is one, not zero.
    const size_t puts = std::count_if(cloud->requested.begin(), cloud->requested.end(),
                                      [](const std::string& r) { return r.rfind("put", 0) == 0; });
    EXPECT_EQ(puts, 1u) << "only the first run's upload: nothing replaced the cloud copy";
}

// One session goes through three stages in order: a failed upload that is repeated, a cloud copy
// changed elsewhere, and a save too large to send. Each stage builds on the upload state the one
// before left behind.
TEST_F(CloudSaveFaults, UploadsThatFailAreTriedAgainAndChangesElsewhereAreNeverOverwritten) {
    PlayOnce();
    Device d(cloud, dataDir, accountsDir);
    ASSERT_TRUE(d.Until([&] { return d.Started(); }));
    game::SaveInCloudManager& c = d.Cloud();
    const std::string cloudBefore(cloud->files[kPath].bytes.begin(), cloud->files[kPath].bytes.end());

    // 507 on the upload: both copies stay, and a minute later it goes up.
    cloud->FailNextOf("put", CloudError{CloudErrorCode::QuotaExceeded, "507 Insufficient Storage"});
    engine::LogCapture log;
    c.TryToUploadSave();
    ASSERT_TRUE(d.Until([&] { return !c.uploadInFlight; }));
    EXPECT_TRUE(log.Contains("[CloudSave] Uploaded save nss failed."));
    EXPECT_TRUE(c.uploadRetryPlanned);
    EXPECT_EQ(std::string(cloud->files[kPath].bytes.begin(), cloud->files[kPath].bytes.end()), cloudBefore);
    // The date is that of the last upload that succeeded, so a later value afterwards proves that
    // the retry did.
    const int64_t dateBefore = c.dateLastSaveUploadUTC.ToUnixMilliseconds();
    // The two extra seconds leave the retry frames in which to finish.
    d.session->RunFor(game::SaveInCloudManager::uploadRetrySeconds + 2);
    EXPECT_TRUE(log.Contains("[CloudSave] Trying the failed upload again."));
    EXPECT_GT(c.dateLastSaveUploadUTC.ToUnixMilliseconds(), dateBefore) << "the retry went up";

    // Another device uploads: this one's next upload is held back and the player chooses.
    cloud->files[kPath].metadata.updatedMs += 5000;
    const auto othersCopy = cloud->files[kPath].bytes;
    c.TryToUploadSave();
    ASSERT_TRUE(d.Until([&] { return c.choiceOffered; })) << "offered instead of overwriting";
    EXPECT_EQ(cloud->files[kPath].bytes, othersCopy) << "the other device's copy is still there";
    c.ChooseLocalSave();
    // Both parts are needed: nothing is in flight before the upload starts, and the changed bytes
    // show that it arrived.
    ASSERT_TRUE(d.Until([&] { return !c.uploadInFlight && cloud->files[kPath].bytes != othersCopy; }))
        << "the player chose this device's save: it goes up now";

    // A save over 1 MiB is never sent.
    d.session->Scene()->hub->currentEntireSaveNSS->PlayerName = std::string(game::SaveInCloudManager::maxAllowedSize, 'x');
    // Taken just before the attempt, so even a question about the file's date would show as one
    // request more.
    const size_t requests = cloud->requested.size();
    c.TryToUploadSave();
    EXPECT_TRUE(log.Contains("firebase save nss to big for upload"));
    // The result is not used: this only gives a request that might be under way the time to show
    // up in the count.
    d.Until([&] { return !c.uploadInFlight; });
    EXPECT_EQ(cloud->requested.size(), requests) << "nothing asked of the cloud";
}

// With saves on the worker (as the game runs): starting an upload neither waits for the save on its
// way nor encodes on the frame, and the copy that goes up is the record with that save in it.
TEST_F(CloudSaveFaults, AnUploadStartedWhileASaveIsOnItsWayCarriesItAndLeavesTheFrameAlone) {
    PlayOnce();
    game::SaveLoad::SetWriteOnWorker(true);
    struct Off {
        ~Off() {
            game::SaveLoad::SetWriteStepHook({});
            game::SaveLoad::SetWriteOnWorker(false);
            game::SaveLoad::StopWorker();
        }
    } off;
    Device d(cloud, dataDir, accountsDir);
    ASSERT_TRUE(d.Until([&] { return d.Started() && !d.Cloud().uploadInFlight; }));
    game::SaveInCloudManager& c = d.Cloud();
    game::GameManager& hub = *d.session->Scene()->hub;

    // The next write stops at its first step; a helper lets it go after a while, so that an upload
    // that waited for it shows as `helperReleased` instead of hanging the test.
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false, helperReleased = false;
    game::SaveLoad::SetWriteStepHook([&](engine::SafeWriteStep step) {
        if (step != engine::SafeWriteStep::TempOpened) return;
        std::unique_lock lock(m);
        if (held) return;
        held = true;
        cv.notify_all();
        if (!cv.wait_for(lock, std::chrono::seconds(2), [&] { return release; })) helperReleased = true;
    });
    hub.hasAlreadyRated = !hub.hasAlreadyRated;
    const bool marker = hub.hasAlreadyRated;
    game::SaveLoad::Save("main");
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return held; }));
    }
    const auto puts = [&] { return std::count(cloud->requested.begin(), cloud->requested.end(), std::string("put ") + kPath); };
    const auto putsBefore = puts();
    const size_t requests = cloud->requested.size();
    c.TryToUploadSave();
    EXPECT_TRUE(c.uploadInFlight);
    EXPECT_EQ(cloud->requested.size(), requests) << "nothing asked of the cloud before the bytes are made";
    {
        std::lock_guard lock(m);
        EXPECT_FALSE(helperReleased) << "the upload's start did not wait for the write";
        release = true;
    }
    cv.notify_all();
    // The worker writes, then encodes the upload's bytes: the frames run until that has happened, however
    // long a loaded machine takes (a count of frames is no measure of the worker's time).
    ASSERT_TRUE(d.UntilWorkerDone([&] { return !c.uploadInFlight && puts() > putsBefore; }));
    ASSERT_TRUE(cloud->files.count(kPath));
    auto uploaded = game::SaveLoad::LoadDataFromJSONBytes<game::EntireSaveStructureNSS>(&cloud->files[kPath].bytes);
    ASSERT_TRUE(uploaded.has_value());
    EXPECT_EQ(uploaded->HasAlreadyRated, marker) << "the save that was on its way went up";
    EXPECT_GT(c.dateLastSaveUploadUTC.ToUnixMilliseconds(), uploadedMs) << "and counts as this device's upload";
}

// Going to the background and quitting at once, with saves on their worker: the upload before leaving
// reaches the cloud without a frame in between (its later steps make their bytes at once too).
TEST_F(CloudSaveFaults, TheUploadBeforeLeavingGoesUpWhenTheAppQuitsRightAfter) {
    PlayOnce();
    game::SaveLoad::SetWriteOnWorker(true);
    struct Off {
        ~Off() {
            game::SaveLoad::SetWriteOnWorker(false);
            game::SaveLoad::StopWorker();
        }
    } off;
    Device d(cloud, dataDir, accountsDir);
    ASSERT_TRUE(d.Until([&] { return d.Started() && !d.Cloud().uploadInFlight; }));
    d.session->RunFor(20);
    ASSERT_TRUE(d.Until([&] { return !d.Cloud().uploadInFlight; }));
    const int64_t before = cloud->files[kPath].metadata.updatedMs;
    d.session->Pause();
    d.session->Quit();
    EXPECT_GT(cloud->files[kPath].metadata.updatedMs, before) << "the upload went up before the app ended";
    EXPECT_FALSE(d.Cloud().uploadInFlight);
}

// ---- sign-in ----

TEST_F(CloudSaveFaults, SignInStatesAtStartAndFromTheScreen) {
    // Counts over all the runs, which is why the second run still expects 1.
    int sheetsShown = 0;
    // Replaces the account sheet with one that counts its openings and still answers alex. The
    // accounts are held by a shared pointer copied into it, the counter by reference.
    const auto counting = [&](game::CloudServices& s) {
        auto accounts = s.accounts;
        s.pickAccount = [&sheetsShown, accounts](auto done) {
            ++sheetsShown;
            done(accounts->FindOrCreate("alex"));
        };
    };
    {
        // Never signed in: no sheet, "NOT logged in", ready, and the screen says so.
        engine::LogCapture log;
        Device d(cloud, dataDir, accountsDir, [&](game::CloudServices& s) {
            counting(s);
            // With no kind to sign in with at the start, only what the folders hold can sign the
            // user in.
            s.signInAtStart.reset();
        });
        ASSERT_TRUE(d.Until([&] { return d.Started(); }));
        EXPECT_TRUE(log.Contains("[Auth] NOT logged in."));
        EXPECT_TRUE(game::FirebaseAuthManager::Instance->IsReady);
        EXPECT_EQ(sheetsShown, 0) << "no provider interface at a first start";
        d.Cloud().CloudSavedMenuOpened();
        EXPECT_EQ(d.Cloud().cloud.retrievedStateText.LocaKey, "CloudSaveStateNotConnected");
        EXPECT_EQ(d.Cloud().buttonAuthStatusText.LocaKey, "SettingsMenuCloudSaveStatusNotConnected");

        // Apple has no provider here: nothing is recorded.
        log.Clear();
        game::FirebaseManager::instance->LoginApple();
        ASSERT_TRUE(d.Until([&] { return log.Contains("[Auth] NOT logged in."); }));
        EXPECT_EQ(game::FirebaseAuthManager::Instance->CurrentLogType(), game::AuthCredentialType::None);

        // The account button: the sheet, the backend sign-in, and the comparison that follows it.
        log.Clear();
        game::FirebaseManager::instance->LoginGoogle();
        ASSERT_TRUE(d.Until([&] { return log.Contains("[Auth] User signed in successfully: alex (local-alex)"); }));
        EXPECT_EQ(sheetsShown, 1);
        ASSERT_TRUE(d.Until([&] { return log.Contains("[CloudSave] Downloading cloud save."); }))
            << "a sign-in downloads and compares";
        // Lets the comparison after the download run on before the session closes, as the next run
        // starts from what this one leaves on disk.
        d.session->RunFor(2);
    }
    {
        // The backend user is still signed in and a kind is recorded: no sheet, signed in at once.
        engine::LogCapture log;
        Device d(cloud, dataDir, accountsDir, [&](game::CloudServices& s) {
            counting(s);
            s.signInAtStart.reset();
        });
        ASSERT_TRUE(d.Until([&] { return d.Started(); }));
        EXPECT_TRUE(log.Contains("[Auth] Status is LoggedIn already"));
        EXPECT_EQ(sheetsShown, 1) << "no second sheet";
        EXPECT_EQ(game::FirebaseAuthManager::Instance->CurrentUserName(), "alex") << "the name from the save";
    }
    {
        // A signed-in backend user but a save that records no kind: signed out.
        engine::Files::SetPersistentDataPath(dataDir);
        std::optional<game::EntireSaveStructureNSS> record;
        ASSERT_TRUE(game::SaveLoad::TryLoadLocalSaveInStructureNSS(record, "main"));
        // An empty state records no sign-in kind, while the backend's session file stays as it is.
        // The two now disagree, and the start has to settle that.
        record->CloudAuthState = game::AuthState{};
        game::SaveLoad::SaveDataToJSON(*record, game::SaveLoad::SaveFilePath("main"));
        engine::LogCapture log;
        Device d(cloud, dataDir, accountsDir, [&](game::CloudServices& s) {
            counting(s);
            s.signInAtStart.reset();
        });
        ASSERT_TRUE(d.Until([&] { return d.Started(); }));
        EXPECT_TRUE(log.Contains("[Auth] CurrentUser is not null BUT AuthCredentialType.None. So signing out."));
        EXPECT_FALSE(game::FirebaseAuthManager::Instance->CurrentUser().has_value());
    }
}

TEST_F(CloudSaveFaults, DeletionWithoutReauthenticationKeepsTheAccountAndTheFile) {
    PlayOnce();
    engine::LogCapture log;
    Device d(cloud, dataDir, accountsDir, [](game::CloudServices& s) {
        // PlayOnce left a signed-in user, so this run can start without the sheet. The empty
        // answer first matters when the deletion asks for the account again.
        s.pickAccount = [](auto done) { done(std::nullopt); };  // the player closes the sheet
    });
    ASSERT_TRUE(d.Until([&] { return d.Started(); }));
    ASSERT_EQ(game::FirebaseAuthManager::Instance->Status(), game::LoginStatus::LoggedIn);
    // The account must be confirmed before anything is removed. Without a credential the deletion
    // ends there, which is why the file, the account and the sign-in are all still present below.
    d.Cloud().DeleteAccount();
    ASSERT_TRUE(d.Until([&] { return log.Contains("[Auth] Cloud account deletion failed."); }));
    EXPECT_TRUE(log.Contains("[Auth] ReauthenticateAsync failed because of null credential from assigned provider."));
    EXPECT_TRUE(cloud->files.count(kPath)) << "the cloud file stays";
    EXPECT_TRUE(fs::exists(accountsDir + "/alex.json")) << "the account stays";
    EXPECT_EQ(game::FirebaseAuthManager::Instance->Status(), game::LoginStatus::LoggedIn) << "still signed in";
    EXPECT_EQ(d.Cloud().accountOperationText.LocaKey, "CloudAccountNotDeleted");
}

// Runs the provider without a session or a frame loop; the account sheet is the only service it is
// given.
TEST(GameServicesSignIn, AServerCodeIsUsedOnce) {
    auto services = std::make_shared<game::CloudServices>();
    services->pickAccount = [](auto done) { done(platform::LocalAccount{"alex", "Alex"}); };
    game::FirebaseManager::SetServices(services);
    engine::LogCapture log;
    game::LogInGooglePlayGames provider;
    ASSERT_EQ(provider.Status(), game::LoginStatus::LoggedIn);
    auto first = provider.GetCredential();
    // Complete on return, because the sheet above answers within the call.
    ASSERT_TRUE(first->completed && first->credential);
    EXPECT_EQ(first->credential->token, "alex");
    // The first credential takes the code that is already there, so no request is logged. The code
    // is then left empty, not absent, and the second call has to ask for a new one.
    EXPECT_TRUE(provider.authCode->empty()) << "the code is spent";
    EXPECT_FALSE(log.Contains("[Auth] New Auth code requested"));
    auto second = provider.GetCredential();
    ASSERT_TRUE(second->completed && second->credential);
    EXPECT_TRUE(log.Contains("[Auth] New Auth code requested")) << "a new code for the second credential";
    // The services are shared by the process, so they are taken back for the tests that follow.
    game::FirebaseManager::SetServices(nullptr);
}
