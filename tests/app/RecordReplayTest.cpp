// Recorded sessions: a session played with the pointer is recorded, replayed headless through the
// --replay runner, and ends with the same save bytes and the same transcript; recordings that are
// damaged, cut short or made with another story are refused with exit code 2.
#include "ScenarioHarness.h"

#include "app/CommandLine.h"
#include "app/Runners.h"
#include "app/SessionRecording.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/UiSystem.h"
#include "game/shell/GameManager.h"
#include "game/story/ResponseBarStates.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/PanelTweener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A file that cannot be opened gives an empty string rather than an error. Two absent files would
// therefore compare as equal, which is why the tests check that the expected side is not empty
// before or beside the comparison.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The unnamed stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before a caller opens it again. Truncation matters because one path is rewritten for
// each damaged case.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Depth first, parent before children: the first match in child order wins when a name occurs
// twice. A null root gives null, so callers check the result only. The pointer is borrowed from
// the tree.
engine::Node* FindNamed(engine::Node* root, std::string_view name) {
    if (!root) return nullptr;
    if (root->Name() == name) return root;
    for (const auto& child : root->Children())
        if (engine::Node* found = FindNamed(child.get(), name)) return found;
    return nullptr;
}

// The middle of the node's bounds, passed unchanged to the pointer calls: x 100 with width 40
// gives 120.
engine::Vec2 Centre(const engine::Node* node) {
    const engine::RectF b = engine::GeometryOf(node).Bounds();
    return {b.x + b.width / 2, b.y + b.height / 2};
}

// Clears the folder but does not create it. Replay needs the path to be absent, since it answers 2
// when the data folder already exists, and the refusal test relies on nothing having been created
// here.
std::string Folder(const std::string& name) {
    const std::string path = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/" + name;
    std::filesystem::remove_all(path);
    return path;
}

// A session of the scenario story's Screen package on a 540 x 960 screen, recorded, played by the
// pointer only: a tap opens the responses, a hold sends one, the wheel scrolls the thread, the back
// key goes to the list, a tap opens the left menu and the back key closes it.
struct RecordedSession {
    // The first two are paths, while save holds the bytes of the save file itself.
    std::string recording, transcript, save;
    // Each flag starts false, so a session abandoned halfway cannot pass for a complete one.
    bool sentByHold = false, menuOpened = false, menuClosed = false;
    std::string configFile;
    app::SessionSettings settings;  // the recorded session's
    std::string dataDir;            // where its save stays
};

// It returns a value, so the fatal ASSERT macros cannot be used inside. A step that fails returns
// early instead, leaving sentByHold false and save empty; callers assert sentByHold before they
// use the rest.
RecordedSession RecordPointerSession(const std::string& name) {
    RecordedSession out;
    out.recording = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/" + name + ".rec";
    out.transcript = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/" + name + "_recorded.tsv";
    // Set before the game is built, because the layout and the fixed pointer position further down
    // both depend on this size.
    engine::Screen::SetSize(540, 960);
    engine::Input::Instance().Reset();
    apptest::Scenario s(
        "Thread", [](nlohmann::json& c) { c["beginning"]["package"] = "Screen"; }, /*boot=*/false,
        [&](app::SessionSettings& settings) {
            settings.recordFile = out.recording;
            settings.recordWithUi = true;
            settings.transcriptFile = out.transcript;
        });
    // The scenario is a local that ends with this function, so what the tests need later is copied
    // out of it here.
    out.configFile = s.settings.configFile;
    out.settings = s.settings;
    out.dataDir = engine::Files::PersistentDataPath();
    // Attached to the session's loop before Boot, which is why the scenario is constructed with
    // boot off.
    auto ui = std::make_unique<engine::UiSystem>(s.session->Loop());
    s.Boot();
    auto& input = engine::Input::Instance();
    // The loop is stepped between press and release, so the two do not arrive together, and again
    // afterwards so the tap can take effect.
    auto tap = [&](engine::Vec2 at) {
        input.PointerDown(at);
        s.Step(2);
        input.PointerUp(at);
        s.Step(2);
    };
    game::ConversationDisplayManager& screen = *s.Scene().screen;
    // Every link is checked, since an entry or its target may be null. Null means that the
    // response is not on display now, so the lookup is repeated for each choice.
    auto button = [&](const std::string& tech) -> game::ResponseButtonTemplate* {
        for (auto* b : screen.currentDisplayedResponses)
            if (b && b->target && b->target->Target && b->target->Target->TechnicalName == tech) return b;
        return nullptr;
    };
    auto logged = [&](const std::string& tech) {
        for (const auto& e : s.Log("AnaThread"))
            if (e.EntryTechName == tech) return true;
        return false;
    };

    // The player's first line, then the four-way choice, each by the pointer.
    for (const char* tech : {"T_Me", "T_Plain"}) {
        if (!s.WaitForResponse("AnaThread", tech)) return out;
        s.RunFor(1.0);
        // The bar may already be open, in which case Reply is left alone.
        if (screen.responseBar->currentResponseBarState != game::ResponseBarState::ResponseOpen) {
            engine::Node* reply = FindNamed(s.Scene().root, "Reply");
            if (!reply) return out;
            tap(Centre(reply));
            s.RunFor(1.5);
        }
        game::ResponseButtonTemplate* b = button(tech);
        if (!b) return out;
        // The point is kept by value, so the release after the hold does not need the button,
        // which may be gone once its response is sent.
        const engine::Vec2 at = Centre(b->GetNode());
        input.PointerDown(at);
        // The press lasts 0.8 seconds of game time, which makes it a hold and not a tap. The log
        // is then polled for up to 10 seconds, so the next choice starts only after this one has
        // been recorded in the thread.
        s.RunFor(0.8);
        input.PointerUp(at);
        if (!s.RunUntil([&] { return logged(tech); }, 10.0)) return out;
    }
    // Reached only when both responses are in the log.
    out.sentByHold = true;
    // The wheel over the thread, some reading, and the list by the back key.
    input.PointerMove({270, 500});
    input.Wheel(3);
    s.RunFor(1.0);
    input.Wheel(-2);
    s.RunFor(2.0);
    input.KeyDown(engine::Key::Back);
    s.RunFor(1.0);
    engine::Node* menu = FindNamed(s.Scene().root, "Menu");
    if (menu) tap(Centre(menu));
    s.RunFor(1.5);
    // Read after the tap has had 1.5 seconds to play out. A null menu counts as not opened.
    out.menuOpened = s.Hub().leftMenu && s.Hub().leftMenu->IsStateActive();
    input.KeyDown(engine::Key::Back);
    s.RunFor(1.5);
    // This would also be true for a menu that never opened, so it proves something only together
    // with menuOpened.
    out.menuClosed = s.Hub().leftMenu && !s.Hub().leftMenu->IsStateActive();
    s.RunFor(5.0);
    // Quit comes before the save is read, so the bytes kept are the final ones that the replay has
    // to reproduce.
    s.session->Quit();
    out.save = ReadFile(engine::Files::Combine(engine::Files::PersistentDataPath(), "Saves/main_player_nss.save"));
    // The UI was built on the session's loop, so it goes first. Input is shared by the whole
    // process and is reset last, so that no pointer or key state reaches the next session.
    ui.reset();
    s.session.reset();
    input.Reset();
    return out;
}

// Runs the same entry point as the command line and hands back its exit code: 0 for a replay that
// was played, 2 for one that was refused. The story defaults to the one used for recording; only
// the foreign-story check passes another. Input is reset afterwards because the replay works on
// the shared instance.
int Replay(const std::string& recording, const std::string& configFile, const std::string& dataDir,
           const std::string& transcript, const std::string& story = apptest::ScenarioStory()) {
    app::AppOptions options;
    options.replayFile = recording;
    options.storyFile = story;
    options.configFile = configFile;
    options.dataDir = dataDir;
    options.transcriptFile = transcript;
    const int code = app::RunReplay(options);
    engine::Input::Instance().Reset();
    return code;
}

// Checks the recording in two ways: its events are parsed and counted, then it is replayed into a
// fresh folder and the files left there are compared with the originals.
TEST(RecordReplay, APointerSessionReplaysToTheSameSaveAndTranscript) {
    const RecordedSession recorded = RecordPointerSession("record_pointer");
    ASSERT_TRUE(recorded.sentByHold) << "the responses were opened and held with the pointer";
    EXPECT_TRUE(recorded.menuOpened) << "a tap on the menu button opened the left menu";
    EXPECT_TRUE(recorded.menuClosed) << "the back key closed it";
    ASSERT_FALSE(recorded.save.empty()) << "the session left a save";

    std::string error;
    auto parsed = app::ReadRecording(recorded.recording, &error);
    ASSERT_TRUE(parsed) << error;
    size_t inputs = 0, wheels = 0, keys = 0;
    for (const auto& e : parsed->events) {
        if (e.kind != app::RecordedEvent::Kind::Input) continue;
        ++inputs;
        // Each comparison adds 0 or 1, so the totals count events of that kind.
        wheels += e.input.kind == engine::FedInput::Kind::Wheel;
        keys += e.input.kind == engine::FedInput::Kind::Key;
    }
    // The script makes at least 11 input calls: two holds (4), the menu tap (2), one move, two
    // wheel turns and two back keys. Taps on Reply come on top, hence a lower bound here and exact
    // counts for wheel and keys.
    EXPECT_GE(inputs, 10u) << "pointer events are in the recording";
    EXPECT_EQ(wheels, 2u);
    EXPECT_EQ(keys, 2u);

    const std::string dataDir = Folder("replay_pointer");
    const std::string transcript = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/record_pointer_replayed.tsv";
    ASSERT_EQ(Replay(recorded.recording, recorded.configFile, dataDir, transcript), 0);
    EXPECT_EQ(ReadFile(dataDir + "/Saves/main_player_nss.save"), recorded.save) << "the same save, byte for byte";
    const std::string original = ReadFile(recorded.transcript);
    EXPECT_FALSE(original.empty());
    EXPECT_EQ(ReadFile(transcript), original) << "the same transcript";

    // A replay never plays over an existing data folder.
    EXPECT_EQ(Replay(recorded.recording, recorded.configFile, dataDir, transcript), 2);
}

// The replay starts in an empty folder, so it can match this second session only if the recording
// itself carries the save and backup that the session began with.
TEST(RecordReplay, ASessionGoingOnFromASaveReplaysFromTheSameSaveAndBackup) {
    const RecordedSession first = RecordPointerSession("record_first");
    ASSERT_TRUE(first.sentByHold);
    // The next launch on that data folder, recorded (the story has nothing more to ask: it waits).
    app::SessionSettings settings = first.settings;
    settings.recordFile = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/record_second.rec";
    settings.transcriptFile = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/record_second.tsv";
    // This launch has no UiSystem and receives no input.
    settings.recordWithUi = false;
    // The data path is global, so it is pointed explicitly at the first session's folder before
    // the game begins.
    engine::Files::SetPersistentDataPath(first.dataDir);
    std::string save, backup;
    {
        // The inner scope destroys the session before its recording is parsed and replayed.
        app::GameSession session(settings);
        ASSERT_TRUE(session.Begin()) << session.Error();
        session.RunFor(120.0);
        session.Quit();
        save = ReadFile(first.dataDir + "/Saves/main_player_nss.save");
        backup = ReadFile(first.dataDir + "/Saves/main_player_nss_old.save");
    }
    ASSERT_FALSE(save.empty());
    ASSERT_FALSE(backup.empty()) << "the first session left a backup too";
    std::string error;
    auto parsed = app::ReadRecording(settings.recordFile, &error);
    ASSERT_TRUE(parsed) << error;
    // The recorded paths are relative to the data folder, so they are compared with plain
    // "Saves/..." names.
    std::vector<std::string> files;
    for (const auto& f : parsed->files) files.push_back(f.path);
    for (const char* name : {"Saves/main_player_nss.save", "Saves/main_player_nss_old.save"})
        EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name << " is in the recording";

    const std::string dataDir = Folder("replay_second");
    const std::string transcript = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/record_second_replayed.tsv";
    ASSERT_EQ(Replay(settings.recordFile, first.configFile, dataDir, transcript), 0);
    // A replay that did not start from the recorded save would start a new game (another save).
    EXPECT_EQ(ReadFile(dataDir + "/Saves/main_player_nss.save"), save) << "the same save";
    EXPECT_EQ(ReadFile(dataDir + "/Saves/main_player_nss_old.save"), backup) << "the same backup";
    EXPECT_EQ(ReadFile(transcript), ReadFile(settings.transcriptFile)) << "the same transcript";
}

// Each damaged file is tried twice: the reader must fail with the expected message, and the runner
// must turn that failure into exit code 2.
TEST(RecordReplay, DamagedShortOrForeignRecordingsAreRefused) {
    const RecordedSession recorded = RecordPointerSession("record_refusals");
    const std::string good = ReadFile(recorded.recording);
    // Guards the cuts below, which are taken at fractions of the size.
    ASSERT_GT(good.size(), 200u);
    const std::string bad = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/record_refusals_bad.rec";
    std::string flipped = good;
    // Choosing by the current byte guarantees a change: a '1' becomes '2' and anything else
    // becomes '1'. The length stays the same.
    flipped[good.size() / 2] = flipped[good.size() / 2] == '1' ? '2' : '1';
    std::string newer = good;
    // Only the first line is replaced, so the version is the one thing that differs from a good
    // recording.
    newer.replace(0, newer.find('\n'), "zodirid-recording 99");
    // For the cut at a line end, the search starts at size - 2 to step over the final newline.
    // With "a\nb\nend\n", 8 bytes long, it starts at 6 and finds the newline at 3, and 4 bytes are
    // kept: "a\nb\n". Every remaining line is whole and just the last is gone.
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "empty"},
        {"cut in a line", good.substr(0, good.size() / 3), "cut short"},
        {"cut at a line end", good.substr(0, good.rfind('\n', good.size() - 2) + 1), "no end line"},
        {"one byte changed", flipped, ""},
        {"newer format", newer, "version 99"},
        {"not a recording", "PK\x03\x04 binary\n", "not a Zodirid session recording"},
        {"path outside the data folder",
         "zodirid-recording 1\nstory 0000000000000000\nconfig 0000000000000000\nfile Li4vZXZpbA== YQ==\nbegin\nend 0 "
         "0000000000000000\n",
         "outside the data folder"},
    };
    for (const auto& c : cases) {
        WriteFile(bad, c.bytes);
        // Fresh for each case, so a message from an earlier one cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(app::ReadRecording(bad, &error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // Folder clears the path again each time, so the 2 cannot come from a data folder that
        // already exists.
        EXPECT_EQ(Replay(bad, recorded.configFile, Folder("replay_refused"), ""), 2) << c.what;
    }
    // Another story: refused before anything runs.
    const std::string starter = std::string(ZODIRID_GENERATED_CONTENT_DIR) + "/story/story.json";
    const std::string untouched = Folder("replay_refused_story");
    // The recording is the undamaged one with its own config, which leaves the story as the only
    // reason to refuse.
    EXPECT_EQ(Replay(recorded.recording, recorded.configFile, untouched, "", starter), 2);
    EXPECT_FALSE(std::filesystem::exists(untouched)) << "nothing was played";
}

}  // namespace
