// What a recording may carry and what a replay may do: a recording made signed in to WebDAV holds
// the save and the settings a replay needs and never the account, the sign-in session or the
// analytics, and is owner-only; a replay writes back only those files, owner-only, and runs on the
// build's own configuration, with nothing sent over the network, whatever the recording names.
#include "StarterSession.h"

#include "app/GameSession.h"
#include "app/Runners.h"
#include "app/SessionRecording.h"
#include "engine/Files.h"
#include "engine/input/Input.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/shell/GameManager.h"
#include "platform/TestHttpServer.h"
#include "platform/WebDavTestServer.h"
#include "platform/auth/WebDavAccount.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::string BuildPath(const std::string& name) {
    return std::string(ZODIRID_TEST_BINARY_DIR) + "/app/" + name;
}

unsigned Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777u : 0u;
}

// Writes `r` as a recording file, as a forger would (the checksums are unkeyed).
void WriteRecording(const app::SessionRecording& r, const std::string& path) {
    app::RecordingWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, r, &error)) << error;
    size_t next = 0;
    for (size_t i = 0; i < r.frames.size(); ++i) {
        writer.Frame(r.frames[i]);
        while (next < r.events.size() && r.events[next].frame <= i + 1) writer.Event(r.events[next++]);
    }
    writer.Close();
}

int Replay(const std::string& recording, const std::string& dataDir) {
    app::AppOptions options;
    options.replayFile = recording;
    options.storyFile = apptest::StarterSettings().storyFile;
    options.configFile = apptest::StarterSettings().configFile;
    options.dataDir = dataDir;
    const int code = app::RunReplay(options);
    engine::Input::Instance().Reset();
    engine::Files::SetPersistentDataPath("");
    return code;
}

// Every regular file under `folder`, by its path relative to it.
std::set<std::string> FilesUnder(const std::string& folder) {
    std::set<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) files.insert(fs::relative(it->path(), folder).generic_string());
    return files;
}

// A player signed in to WebDAV (the account kept in the data folder, the password with it as no
// keyring answers here) has played a while; then a session of theirs is recorded. Each test has
// folders of its own (tests run side by side).
class RecordingTrust : public testing::Test {
protected:
    void SetUp() override {
        const std::string tag = testing::UnitTest::GetInstance()->current_test_info()->name();
        dav = std::make_unique<testing_support::WebDavTestServer>("alex");
        ASSERT_TRUE(dav->Started()) << dav->Problem();
        ::setenv("ZODIRID_WEBDAV_USER", dav->User().c_str(), 1);
        ::setenv("ZODIRID_WEBDAV_PASSWORD", dav->Password().c_str(), 1);
        dataDir = apptest::FreshDataDir("trust_player_" + tag);
        cloudDir = BuildPath("trust_cloud_" + tag);
        fs::remove_all(cloudDir);
        recording = BuildPath("trust_player_" + tag + ".rec");
        fs::remove(recording);
        ASSERT_TRUE(platform::WebDavAccount::Save({dav->Url("/zodirid/"), dav->User(), dav->Password()}, dataDir));
        for (const bool record : {false, true}) {
            app::SessionSettings s = apptest::StarterSettings();
            s.backgroundLoad = false;
            s.autoplaySeed = 4;
            s.timingSeed = 4;
            s.cloudDir = cloudDir;
            s.webDavUrl = dav->Url("/zodirid/");
            s.webDavCaFile = dav->CertificateFile();
            s.signIn = game::AuthCredentialType::WebDav;
            s.consentMode = platform::ConsentMode::Accept;
            if (record) s.recordFile = recording;
            app::GameSession session(s);
            ASSERT_TRUE(session.Begin()) << session.Error();
            session.RunFor(record ? 20 : 40);
            // The sign-in and the upload finish before the session ends (the cloud answers on its loop).
            game::SaveInCloudManager* cloud = session.Scene() ? session.Scene()->hub->saveInCloudManager : nullptr;
            ASSERT_TRUE(cloud);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while ((cloud->uploadInFlight || cloud->authFirebaseIdIfSave.empty()) &&
                   std::chrono::steady_clock::now() < end) {
                session.Step();
                std::this_thread::yield();
            }
            ASSERT_FALSE(cloud->authFirebaseIdIfSave.empty()) << "signed in to WebDAV and uploaded";
            session.Quit();
        }
        engine::Files::SetPersistentDataPath("");
        ::unsetenv("ZODIRID_WEBDAV_USER");
        ::unsetenv("ZODIRID_WEBDAV_PASSWORD");
    }
    void TearDown() override { dav.reset(); }

    std::unique_ptr<testing_support::WebDavTestServer> dav;
    std::string dataDir, cloudDir, recording;
};

TEST_F(RecordingTrust, ARecordingSignedInToWebDavHoldsNoAccountAndIsOwnerOnly) {
    const std::set<std::string> played = FilesUnder(dataDir);
    ASSERT_TRUE(played.count("cloud_account.json")) << "the player's account is in the data folder";
    ASSERT_TRUE(played.count("Saves/main_player_nss.save"));
    // Everything the game wrote is the player's alone.
    EXPECT_EQ(Mode(dataDir), 0700u);
    for (auto it = fs::recursive_directory_iterator(dataDir); it != fs::recursive_directory_iterator(); ++it)
        EXPECT_EQ(Mode(it->path().string()), it->is_directory() ? 0700u : 0600u) << it->path();
    EXPECT_EQ(Mode(recording), 0600u) << "the recording is the player's alone";

    std::string error;
    auto r = app::ReadRecording(recording, &error);
    ASSERT_TRUE(r) << error;
    std::set<std::string> recorded;
    for (const app::RecordedFile& f : r->files) {
        recorded.insert(f.path);
        const std::string text(f.bytes.begin(), f.bytes.end());
        EXPECT_EQ(text.find(dav->Password()), std::string::npos) << f.path << " holds the password";
    }
    EXPECT_TRUE(recorded.count("Saves/main_player_nss.save")) << "the save goes in";
    EXPECT_TRUE(recorded.count("consent.json")) << "the consent answer goes in";
    for (const std::string& path : recorded)
        EXPECT_TRUE(path == "consent.json" || path == "reading_comfort.json" || path == "achievements.json" ||
                    path == "Saves/main_player_nss.save" || path == "Saves/main_player_nss_old.save")
            << path << " is not a file a replay needs";

    // The replay writes them back owner-only; a forged recording's account file stays out.
    r->files.push_back({"cloud_account.json", {'{', '}'}});
    r->files.push_back({"CloudAuth/session.json", {'{', '}'}});
    const std::string forged = BuildPath("trust_forged_files.rec");
    WriteRecording(*r, forged);
    const std::string replayDir = BuildPath("trust_replay_files");
    fs::remove_all(replayDir);
    EXPECT_EQ(Replay(forged, replayDir), 0);
    const std::set<std::string> written = FilesUnder(replayDir);
    EXPECT_FALSE(written.count("cloud_account.json"));
    EXPECT_FALSE(written.count("CloudAuth/session.json"));
    EXPECT_TRUE(written.count("Saves/main_player_nss.save"));
    for (const std::string& path : written) EXPECT_EQ(Mode(replayDir + "/" + path), 0600u) << path;
}

// A forged recording names configuration files that send remote settings and analytics to an address
// of its choice: the replay reads the build's own files and asks no server.
TEST_F(RecordingTrust, AReplayUsesTheBuildsConfigurationAndSendsNothing) {
    testing_support::TestHttpServer server;
    server.Answer("/rc", 200, R"({"ChapterSkipPrice": 1})");
    server.Answer("/collect", 200, "{}");
    const std::string liveOps = BuildPath("trust_forged_liveops.json");
    std::ofstream(liveOps) << nlohmann::json{
        {"remoteConfig", {{"url", server.Url("/rc")}}},
        {"analytics",
         {{"cloud", "http"}, {"engine", "http"}, {"collectorUrl", server.Url("/collect")}, {"batchSize", 1},
          {"flushIntervalSeconds", 1}}}}.dump();
    std::string error;
    auto r = app::ReadRecording(recording, &error);
    ASSERT_TRUE(r) << error;
    r->settings["liveops-file"] = liveOps;
    r->settings["services-file"] = liveOps;
    r->settings["pages-file"] = liveOps;
    r->settings["remote-config-file"] = liveOps;
    const std::string forged = BuildPath("trust_forged_config.rec");
    WriteRecording(*r, forged);
    const std::string replayDir = BuildPath("trust_replay_config");
    fs::remove_all(replayDir);
    EXPECT_EQ(Replay(forged, replayDir), 0);
    EXPECT_TRUE(server.Requests().empty()) << "the replay asked " << server.Requests().front();
    for (const std::string& path : FilesUnder(replayDir))
        EXPECT_EQ(path.find("queue-"), std::string::npos) << path << ": analytics queued for a collector";
}

}  // namespace
