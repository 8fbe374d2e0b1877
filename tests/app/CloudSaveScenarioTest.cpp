// Two devices of one player: two data folders on one cloud, the local cloud folder and a real WebDAV
// server. Play on A and upload; start B, sign in, choose the cloud save and go on there; back on A the
// choice is offered and never made silently. Deleting the account removes the cloud file and the account.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ScenarioHarness.h"
#include "StarterSession.h"
#include "app/scene/CloudScreens.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextLabel.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/ScreenTexts.h"
#include "app/GameSession.h"
#include "app/InternetTime.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "game/persistence/FirebaseAuthManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/persistence/SaveLoad.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "platform/WebDavTestServer.h"

namespace {

namespace fs = std::filesystem;

struct Cloud {
    std::string folder;     // the local cloud folder (and the accounts)
    std::string webDavUrl;  // empty: the local cloud holds the saves
    std::string caFile;
    game::AuthCredentialType kind = game::AuthCredentialType::GooglePlayGames;
};

app::SessionSettings DeviceSettings(const Cloud& cloud, std::optional<uint64_t> autoplay) {
    app::SessionSettings s = apptest::StarterSettings();
    s.backgroundLoad = false;
    s.autoplaySeed = autoplay;
    if (autoplay) s.timingSeed = *autoplay;
    s.cloudDir = cloud.folder;
    s.webDavUrl = cloud.webDavUrl;
    s.webDavCaFile = cloud.caFile;
    s.signIn = cloud.kind;
    s.account = "alex";
    return s;
}

game::SaveInCloudManager& CloudOf(app::GameSession& session) {
    return *session.Scene()->hub->saveInCloudManager;
}

// Steps frames until `done` holds; the cloud's answers may come from a server, so the bound is real time.
bool StepUntil(app::GameSession& session, const std::function<bool()>& done, double realSeconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done()) {
        if (session.Finished() || std::chrono::steady_clock::now() > end) return false;
        session.Step();
        std::this_thread::yield();
    }
    return true;
}

bool Started(app::GameSession& s) {
    return s.Scene() && s.Scene()->hub->gameLoadedAndStarted;
}

size_t Entries(app::GameSession& s) {
    size_t n = 0;
    for (game::NpcInfo* npc : s.Scene()->conversations->npcsInfoArray) n += npc->chatLog->size();
    return n;
}

std::optional<game::EntireSaveStructureNSS> LocalSave(const std::string& dataDir) {
    engine::Files::SetPersistentDataPath(dataDir);
    std::optional<game::EntireSaveStructureNSS> record;
    game::SaveLoad::TryLoadLocalSaveInStructureNSS(record, "main");
    return record;
}

// The whole scenario on one cloud; `cloudFile` is where the cloud save lies on disk.
void TwoDevices(const Cloud& cloud, const std::string& cloudFile, const std::string& tag) {
    const std::string a = apptest::FreshDataDir("cloud_" + tag + "_a");
    const std::string b = apptest::FreshDataDir("cloud_" + tag + "_b");
    size_t entriesOnA = 0;

    // A: a new game, signed in at start; the bot plays and the save goes up.
    {
        engine::Files::SetPersistentDataPath(a);
        app::GameSession session(DeviceSettings(cloud, 1));
        ASSERT_TRUE(session.Begin()) << session.Error();
        ASSERT_TRUE(StepUntil(session, [&] { return Started(session); })) << "A started";
        game::SaveInCloudManager& c = CloudOf(session);
        session.RunFor(240);
        ASSERT_TRUE(StepUntil(session, [&] { return !c.uploadInFlight && !c.authFirebaseIdIfSave.empty(); }))
            << "A uploaded its save";
        session.Bot()->SetEnabled(false);  // the player puts the phone down: the story waits for an answer
        session.RunFor(120);
        ASSERT_TRUE(StepUntil(session, [&] { return !c.uploadInFlight; }));
        c.TryToUploadSave();  // the latest state, as a chapter or a story save would
        ASSERT_TRUE(StepUntil(session, [&] { return !c.uploadInFlight; }));
        EXPECT_FALSE(c.choiceOffered) << "nothing to choose on the first device";
        entriesOnA = Entries(session);
        ASSERT_GT(entriesOnA, 5u) << "A played";
    }
    ASSERT_TRUE(fs::exists(cloudFile)) << "the cloud file " << cloudFile;
    const auto savedA = LocalSave(a);
    ASSERT_TRUE(savedA);
    EXPECT_EQ(savedA->AuthFirebaseId.value_or(""), cloud.kind == game::AuthCredentialType::WebDav ? "webdav-alex" : "local-alex");
    EXPECT_GT(savedA->DateLastSaveUploadUTC.ToUnixMilliseconds(), 0) << "the upload's time is saved";
    ASSERT_TRUE(savedA->CloudAuthState);
    EXPECT_EQ(savedA->CloudAuthState->AccessTypeRecorded, cloud.kind) << "the sign-in is saved with the game";

    // B: a second device signs in; the cloud save is offered before anything starts, and chosen.
    {
        engine::Files::SetPersistentDataPath(b);
        app::GameSession session(DeviceSettings(cloud, std::nullopt));
        ASSERT_TRUE(session.Begin()) << session.Error();
        ASSERT_TRUE(StepUntil(session, [&] { return session.Scene() && CloudOf(session).choiceOffered; }))
            << "B offers the cloud save";
        session.RunFor(5);
        EXPECT_FALSE(Started(session)) << "B waits for the player's choice";
        game::SaveInCloudManager& c = CloudOf(session);
        ASSERT_TRUE(c.downloadedSaveToCompareNSS);
        EXPECT_TRUE(c.CloudCopyHasMorePlay());
        c.LoadCloudSave();
        ASSERT_TRUE(StepUntil(session, [&] { return Started(session); })) << "B started";
        EXPECT_EQ(Entries(session), entriesOnA) << "B goes on from A's progress";
        EXPECT_EQ(session.Scene()->conversations->currentLastDialogueLogged, savedA->LastPositionInFlow.value_or(""));
        // B's progress goes up: the local copy is the cloud's, so the upload is not held back.
        session.Scene()->hub->SaveGame();
        c.TryToUploadSave();
        ASSERT_TRUE(StepUntil(session, [&] { return !c.uploadInFlight; }));
        EXPECT_FALSE(c.choiceOffered) << "B's own copy replaces the cloud one without a question";
    }
    const auto savedB = LocalSave(b);
    ASSERT_TRUE(savedB);
    EXPECT_GT(savedB->DateLastSaveUploadUTC.ToUnixMilliseconds(), savedA->DateLastSaveUploadUTC.ToUnixMilliseconds())
        << "B uploaded after A";

    // Back to A: the cloud moved on since A's upload, so A asks; the local save is not touched meanwhile.
    {
        engine::Files::SetPersistentDataPath(a);
        const auto before = fs::last_write_time(game::SaveLoad::SaveFilePath("main"));
        app::GameSession session(DeviceSettings(cloud, std::nullopt));
        ASSERT_TRUE(session.Begin()) << session.Error();
        ASSERT_TRUE(StepUntil(session, [&] { return session.Scene() && CloudOf(session).choiceOffered; }))
            << "A offers the choice";
        session.RunFor(5);
        EXPECT_FALSE(Started(session)) << "never chosen silently";
        EXPECT_EQ(fs::last_write_time(game::SaveLoad::SaveFilePath("main")), before) << "A's save is untouched";
        CloudOf(session).ChooseLocalSave();
        ASSERT_TRUE(StepUntil(session, [&] { return Started(session); }));
        EXPECT_EQ(Entries(session), entriesOnA) << "A keeps its own save";
    }
    engine::Files::SetPersistentDataPath("");
}

// The two devices of one player in one time zone, within the hour: A plays and uploads; B takes A's
// cloud save, plays on and goes to the background (its upload goes up, never held back); A, opened
// again, is told the cloud save is newer and offered the choice. Returns the cloud events of each run.
struct ZoneRun {
    std::vector<std::string> a, b, a2;
};
ZoneRun TwoDevicesInAZone(const Cloud& cloud, const std::string& tag) {
    ZoneRun events;
    const std::string a = apptest::FreshDataDir("cloud_tz_" + tag + "_a");
    const std::string b = apptest::FreshDataDir("cloud_tz_" + tag + "_b");
    auto record = [](std::vector<std::string>& into) {
        return [&into](const std::string& what, const std::string& detail) { into.push_back(what + ": " + detail); };
    };
    auto settle = [](app::GameSession& session) {
        game::SaveInCloudManager& c = CloudOf(session);
        EXPECT_TRUE(StepUntil(session, [&] { return !c.uploadInFlight; }));
    };
    // A device's session on its data folder, its cloud events recorded from the scene's first frame.
    auto open = [&](const std::string& dataDir, std::optional<uint64_t> autoplay, std::vector<std::string>& into) {
        engine::Files::SetPersistentDataPath(dataDir);
        auto session = std::make_unique<app::GameSession>(DeviceSettings(cloud, autoplay));
        EXPECT_TRUE(session->Begin()) << session->Error();
        EXPECT_TRUE(StepUntil(*session, [&] { return session->Scene() != nullptr; }));
        CloudOf(*session).onCloudEvent = record(into);
        return session;
    };
    {
        auto owned = open(a, 1, events.a);
        app::GameSession& session = *owned;
        EXPECT_TRUE(StepUntil(session, [&] { return Started(session); })) << "A started";
        session.RunFor(60);
        settle(session);
        CloudOf(session).TryToUploadSave();
        settle(session);
        session.Quit();
    }
    {
        auto owned = open(b, 2, events.b);
        app::GameSession& session = *owned;
        EXPECT_TRUE(StepUntil(session, [&] { return Started(session); })) << "B started";
        session.RunFor(40);
        settle(session);
        session.Pause();  // to the background: the upload before leaving
        settle(session);
        session.Quit();
    }
    {
        auto owned = open(a, std::nullopt, events.a2);
        app::GameSession& session = *owned;
        EXPECT_TRUE(StepUntil(session, [&] { return CloudOf(session).choiceOffered; })) << "A offers the choice";
    }
    engine::Files::SetPersistentDataPath("");
    return events;
}

bool Has(const std::vector<std::string>& events, const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}
bool HasPrefix(const std::vector<std::string>& events, const std::string& prefix) {
    return std::any_of(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

void TwoDevicesInEveryZone(const Cloud& base, const std::string& tag) {
    for (const char* zone : {"UTC", "Europe/Paris", "America/Santiago", "Asia/Kolkata", "Pacific/Chatham"}) {
        SCOPED_TRACE(zone);
        app::UseTimeZone(zone);
        Cloud cloud = base;
        std::string name = std::string(tag) + "_" + zone;
        std::replace(name.begin(), name.end(), '/', '_');
        if (cloud.webDavUrl.empty())
            cloud.folder = apptest::FreshDataDir("cloud_tz_" + name + "_cloud");
        else
            cloud.webDavUrl += name + "/";
        const ZoneRun run = TwoDevicesInAZone(cloud, name);
        auto all = [](const std::vector<std::string>& v) {
            std::string out;
            for (const std::string& e : v) out += e + "; ";
            return out;
        };
        EXPECT_TRUE(HasPrefix(run.a, "upload: ok")) << "A uploads: " << all(run.a);
        EXPECT_TRUE(Has(run.b, "choice: cloud save")) << "B takes A's save: " << all(run.b);
        EXPECT_TRUE(HasPrefix(run.b, "upload: ok")) << "B's upload goes up: " << all(run.b);
        EXPECT_FALSE(HasPrefix(run.b, "upload: held back")) << all(run.b);
        EXPECT_TRUE(Has(run.a2, "compare: cloud save is newer")) << "A is told: " << all(run.a2);
        EXPECT_TRUE(Has(run.a2, "choice: offered")) << all(run.a2);
    }
    app::UseTimeZone("UTC");
}

}  // namespace

// A device's saved upload time is an instant, compared as one with the cloud's in every zone, on both
// kinds of cloud (in Paris a newer cloud save was taken for older within the hour, in Santiago the
// device that had just taken the cloud save held its own upload back).
TEST(CloudSaveScenario, TwoDevicesWithinTheHourInFiveTimeZones) {
    TwoDevicesInEveryZone({"", "", "", game::AuthCredentialType::GooglePlayGames}, "local");
    testing_support::WebDavTestServer dav("alex");
    ASSERT_TRUE(dav.Started()) << dav.Problem();
    ::setenv("ZODIRID_WEBDAV_USER", dav.User().c_str(), 1);
    ::setenv("ZODIRID_WEBDAV_PASSWORD", dav.Password().c_str(), 1);
    TwoDevicesInEveryZone({apptest::FreshDataDir("cloud_tz_webdav_accounts"), dav.Url("/"), dav.CertificateFile(),
                           game::AuthCredentialType::WebDav},
                          "webdav");
    ::unsetenv("ZODIRID_WEBDAV_USER");
    ::unsetenv("ZODIRID_WEBDAV_PASSWORD");
}

// The address field starts with "https://": a whole address typed or pasted after it keeps its own
// scheme instead of becoming "https://https://…".
TEST(CloudSaveScenario, TheWebDavAddressFieldKeepsATypedScheme) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://https://dav.example/zodirid/", "https://dav.example/zodirid/"},
        {"https://HTTPS://dav.example/", "HTTPS://dav.example/"},
        {"https://http://dav.example/", "http://dav.example/"},
        {"https://https://", "https://"},  // typed one letter at a time
        {"https://https:/", "https://https:/"},
        {"https://dav.example/", "https://dav.example/"},
        {"https://httpbin.example/", "https://httpbin.example/"},
        {"dav.example/", "dav.example/"},
        {"", ""},
    };
    for (const auto& [typed, kept] : cases) EXPECT_EQ(app::WebDavAddressTyped(typed), kept) << typed;

    engine::Files::SetPersistentDataPath(apptest::FreshDataDir("webdav_address_field"));
    app::SessionSettings settings = apptest::StarterSettings();
    settings.backgroundLoad = false;
    app::GameSession session(settings);
    ASSERT_TRUE(session.Begin()) << session.Error();
    ASSERT_TRUE(StepUntil(session, [&] { return Started(session); }));
    engine::Node* form = apptest::FindNamed(session.Scene()->root, "WebDavForm");
    engine::Node* url = form ? apptest::FindNamed(form, "Url") : nullptr;
    ASSERT_NE(url, nullptr);
    auto* field = url->GetComponentInChildren<engine::InputField>(true);
    ASSERT_NE(field, nullptr);
    field->SetText("https://");
    field->SetText("https://https://dav.example/");  // a paste after the prefill
    EXPECT_EQ(field->Text(), "https://dav.example/");
}

TEST(CloudSaveScenario, TwoDevicesOnTheLocalCloud) {
    const std::string folder = apptest::FreshDataDir("cloud_local_cloud");
    TwoDevices({folder, "", "", game::AuthCredentialType::GooglePlayGames}, folder + "/saves/local-alex_nss.save",
               "local");
}

TEST(CloudSaveScenario, TwoDevicesOnAWebDavServer) {
    testing_support::WebDavTestServer dav("alex");
    ASSERT_TRUE(dav.Started()) << dav.Problem();
    ::setenv("ZODIRID_WEBDAV_USER", dav.User().c_str(), 1);
    ::setenv("ZODIRID_WEBDAV_PASSWORD", dav.Password().c_str(), 1);
    const std::string folder = apptest::FreshDataDir("cloud_webdav_cloud");
    TwoDevices({folder, dav.Url("/zodirid/"), dav.CertificateFile(), game::AuthCredentialType::WebDav},
               dav.DocumentRoot() + "/zodirid/saves/webdav-alex_nss.save", "webdav");
    ::unsetenv("ZODIRID_WEBDAV_USER");
    ::unsetenv("ZODIRID_WEBDAV_PASSWORD");
}

TEST(CloudSaveScenario, DeletingTheAccountRemovesTheCloudFileAndTheAccount) {
    const std::string folder = apptest::FreshDataDir("cloud_delete_cloud");
    const std::string a = apptest::FreshDataDir("cloud_delete_a");
    Cloud cloud{folder, "", "", game::AuthCredentialType::GooglePlayGames};
    app::GameSession session(DeviceSettings(cloud, 3));
    ASSERT_TRUE(session.Begin()) << session.Error();
    ASSERT_TRUE(StepUntil(session, [&] { return Started(session); }));
    game::SaveInCloudManager& c = CloudOf(session);
    ASSERT_TRUE(StepUntil(session, [&] { return !c.authFirebaseIdIfSave.empty() && !c.uploadInFlight; }));
    ASSERT_TRUE(fs::exists(folder + "/saves/local-alex_nss.save"));
    ASSERT_TRUE(fs::exists(folder + "/accounts/alex.json"));

    engine::LogCapture log;
    c.DeleteAccountConfirmation();
    c.DeleteAccount();
    ASSERT_TRUE(StepUntil(session, [&] { return log.Contains("[Auth] Cloud account deleted successfully"); }));
    EXPECT_TRUE(log.Contains("[CloudSave] File deleted successfully."));
    EXPECT_FALSE(fs::exists(folder + "/saves/local-alex_nss.save")) << "the cloud file is gone";
    EXPECT_FALSE(fs::exists(folder + "/accounts/alex.json")) << "the account is gone";
    EXPECT_EQ(game::FirebaseAuthManager::Instance->Status(), game::LoginStatus::LoggedOut);
    EXPECT_EQ(game::FirebaseAuthManager::Instance->CurrentLogType(), game::AuthCredentialType::None);
    EXPECT_TRUE(fs::exists(game::SaveLoad::SaveFilePath("main"))) << "the local save stays";
    engine::Files::SetPersistentDataPath("");
}

// The analytics' account id is the account signed in now: after a sign-out it is empty, although the
// save still names the account that last uploaded it (the next sign-in compares with it).
TEST(CloudSaveScenario, TheAnalyticsAccountIdGoesWithTheSignOut) {
    const std::string folder = apptest::FreshDataDir("cloud_sign_out_cloud");
    apptest::FreshDataDir("cloud_sign_out_a");
    app::GameSession session(DeviceSettings({folder, "", "", game::AuthCredentialType::GooglePlayGames}, 3));
    ASSERT_TRUE(session.Begin()) << session.Error();
    ASSERT_TRUE(StepUntil(session, [&] { return Started(session); }));
    game::SaveInCloudManager& c = CloudOf(session);
    ASSERT_TRUE(StepUntil(session, [&] { return !c.authFirebaseIdIfSave.empty() && !c.uploadInFlight; }));
    auto accountId = [&] {
        const auto globals = session.Scene()->hub->analyticsManager->GetFirebaseAnalyticsGlobalParameters(0);
        EXPECT_EQ(globals[8].first, "facebook_id");
        return std::get<std::string>(globals[8].second);
    };
    EXPECT_EQ(accountId(), "local-alex");
    c.SignOut();
    ASSERT_TRUE(StepUntil(session, [&] { return game::FirebaseAuthManager::Instance->Status() == game::LoginStatus::LoggedOut; }));
    EXPECT_EQ(accountId(), "") << "nobody is signed in";
    EXPECT_EQ(c.authFirebaseIdIfSave, "local-alex") << "the save's last uploader stays";
    engine::Files::SetPersistentDataPath("");
}

// A local cloud folder that others can write to could have links planted in it: it is not used, and
// the log says why.
TEST(CloudSaveScenario, ACloudFolderOthersCanWriteIsNotUsed) {
    const std::string folder = apptest::FreshDataDir("cloud_shared_cloud");
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all);
    apptest::FreshDataDir("cloud_shared_a");
    engine::LogCapture log;
    app::SessionSettings settings = DeviceSettings({folder, "", "", game::AuthCredentialType::GooglePlayGames}, 3);
    app::GameSession session(settings);
    ASSERT_TRUE(session.Begin()) << session.Error();
    ASSERT_TRUE(StepUntil(session, [&] { return Started(session); }));
    session.RunFor(60);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[CloudSave] Cloud saves are off: other users can write to the folder"));
    EXPECT_FALSE(fs::exists(folder + "/saves")) << "nothing went into the shared folder";
    EXPECT_FALSE(fs::exists(folder + "/accounts"));
    engine::Files::SetPersistentDataPath("");
}

// The WebDAV form stays open until the server says yes, and says in words why it did not: a wrong
// password, then (the right one signs in and closes it) a server that has gone away.
TEST(CloudSaveScenario, TheWebDavFormSaysWhyTheServerRefused) {
    testing_support::WebDavTestServer dav("alex");
    ASSERT_TRUE(dav.Started()) << dav.Problem();
    const std::string cloudFolder = apptest::FreshDataDir("webdav_form_cloud");
    apptest::FreshDataDir("webdav_form_refusals");
    app::SessionSettings settings =
        DeviceSettings({cloudFolder, "", dav.CertificateFile(), game::AuthCredentialType::None}, std::nullopt);
    settings.signIn.reset();
    settings.account.clear();
    app::GameSession session(settings);
    ASSERT_TRUE(session.Begin()) << session.Error();
    ASSERT_TRUE(StepUntil(session, [&] { return Started(session); }));
    engine::Node* form = apptest::FindNamed(session.Scene()->root, "WebDavForm");
    ASSERT_NE(form, nullptr);
    auto* panel = form->GetComponent<game::PanelTweener>();
    auto field = [&](const char* name) { return apptest::FindNamed(form, name)->GetComponentInChildren<engine::InputField>(true); };
    engine::TextLabel* problem = apptest::FindNamed(form, "Problem")->GetComponent<engine::TextLabel>();
    auto submit = [&](const std::string& password) {
        CloudOf(session).SignInWithWebDav();
        session.Step();
        field("Url")->SetText(dav.Url("/zodirid/"));
        field("User")->SetText(dav.User());
        field("Password")->SetText(password);
        EXPECT_EQ(field("Password")->textComponent->Text().find(password), std::string::npos) << "only dots are shown";
        apptest::FindNamed(form, "SignIn")->GetComponent<engine::Button>()->onClick.Invoke();
    };
    auto saysSo = [&](const game::UiTextKey& text) {
        return StepUntil(session, [&] { return problem->Text() == game::UiText(text); });
    };
    auto* auth = game::FirebaseAuthManager::Instance;

    submit("not-the-password");
    ASSERT_TRUE(saysSo(game::ui::kWebDavRefused)) << problem->Text();
    EXPECT_TRUE(panel->IsStateActive()) << "the form stays open";
    EXPECT_NE(auth->Status(), game::LoginStatus::LoggedIn);

    submit(dav.Password());
    ASSERT_TRUE(StepUntil(session, [&] { return auth->Status() == game::LoginStatus::LoggedIn && !panel->IsStateActive(); }))
        << problem->Text();

    CloudOf(session).SignOut();
    dav.Stop();  // nothing listens on its port any more
    submit(dav.Password());
    ASSERT_TRUE(saysSo(game::ui::kWebDavUnreachable)) << problem->Text();
    EXPECT_TRUE(panel->IsStateActive());
    EXPECT_EQ(problem->Text().find(dav.Password()), std::string::npos);
    engine::Files::SetPersistentDataPath("");
}

// A cloud save in a chapter this device has not reached (its story package not loaded) shows that
// chapter's title, not "-".
TEST(CloudSaveScenario, ACloudSaveInALaterChapterShowsItsTitle) {
    apptest::FreshDataDir("cloud_later_chapter_title");
    app::SessionSettings settings = apptest::StarterSettings();
    settings.backgroundLoad = false;
    app::GameSession session(settings);
    ASSERT_TRUE(session.Begin()) << session.Error();
    ASSERT_TRUE(StepUntil(session, [&] { return Started(session); }));
    game::EntireSaveStructureNSS later;
    later.CurrentChapter = "Interlude_02";
    later.PlayerName = "Robin";
    CloudOf(session).downloadedSaveToCompareNSS = later;
    CloudOf(session).WriteCloudSaveInfosNSS();
    session.Step();
    for (const char* where : {"CloudSaveScreen", "SaveChoicePanel"}) {
        engine::Node* copy = apptest::FindNamed(apptest::FindNamed(session.Scene()->root, where), "CloudCopy");
        ASSERT_NE(copy, nullptr) << where;
        engine::Node* value = apptest::FindNamed(apptest::FindNamed(copy, "Chapter"), "Value");
        ASSERT_NE(value, nullptr) << where;
        EXPECT_EQ(value->GetComponent<engine::TextLabel>()->Text(), "The Boathouse") << where;
    }
    engine::Files::SetPersistentDataPath("");
}
