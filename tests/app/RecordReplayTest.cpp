// Recorded sessions: a session played with the pointer is recorded, replayed headless through the
// --replay runner, and ends with the same save bytes and the same transcript; recordings that are
// damaged, cut inside their header or made with another story are refused with exit code 2, and
// one cut short by a crash replays its blocks up to the last checksum.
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
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using apptest::FindNamed;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, which lets a caller poll for a file that does not exist yet; tests comparing two files
// should first check that one is not empty.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete for the next reader.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}


// The point a pointer event should hit: bounds starting at x 100 with width 40 give x 120. It is
// only good for the layout of the moment, so take it after the element has stopped moving.
engine::Vec2 Centre(const engine::Node* node) {
    const engine::RectF b = engine::GeometryOf(node).Bounds();
    return {b.x + b.width / 2, b.y + b.height / 2};
}

// Clears what an earlier run left and returns the path without creating the folder. That matters
// twice: a replay refuses a data folder that exists, and a test can tell from the missing folder
// that nothing was played.
std::string Folder(const std::string& name) {
    const std::string path = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/" + name;
    std::filesystem::remove_all(path);
    return path;
}

// A session of the scenario story's Screen package on a 540 x 960 screen, recorded, played by the
// pointer only: a tap opens the responses, a hold sends one, the wheel scrolls the thread, the back
// key goes to the list, a tap opens the left menu and the back key closes it.
struct RecordedSession {
    // The first two are paths, the third holds the bytes of the main save as read after the
    // session quit.
    std::string recording, transcript, save;
    // These start false and are set only when the step was reached, so a session that returned
    // early shows up in the caller's assertion on sentByHold.
    bool sentByHold = false, menuOpened = false, menuClosed = false;
    std::string configFile;
    app::SessionSettings settings;  // the recorded session's
    std::string dataDir;            // where its save stays
};

RecordedSession RecordPointerSession(const std::string& name) {
    RecordedSession out;
    out.recording = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/" + name + ".rec";
    out.transcript = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/" + name + "_recorded.tsv";
    // Screen size and input are shared by the whole process. Both are set here so that the layout,
    // and with it the pointer positions, does not depend on the test that ran before.
    engine::Screen::SetSize(540, 960);
    engine::Input::Instance().Reset();
    // Not booted yet: the UiSystem has to be attached to the session's loop first, so that it is
    // there from the start of the game.
    apptest::Scenario s(
        "Thread", [](nlohmann::json& c) { c["beginning"]["package"] = "Screen"; }, /*boot=*/false,
        [&](app::SessionSettings& settings) {
            settings.recordFile = out.recording;
            settings.recordWithUi = true;
            settings.transcriptFile = out.transcript;
        });
    out.configFile = s.settings.configFile;
    out.settings = s.settings;
    // Taken while the scenario is alive, since the path is a process-wide setting that later
    // sessions change.
    out.dataDir = engine::Files::PersistentDataPath();
    auto ui = std::make_unique<engine::UiSystem>(s.session->Loop());
    s.Boot();
    auto& input = engine::Input::Instance();
    // The steps between press and release let the game see them as two separate events; the steps
    // after it let the tap take effect.
    auto tap = [&](engine::Vec2 at) {
        input.PointerDown(at);
        s.Step(2);
        input.PointerUp(at);
        s.Step(2);
    };
    game::ConversationDisplayManager& screen = *s.Scene().screen;
    // Finds the response on screen by the technical name of its target, and gives null while that
    // response is not displayed. Each link is checked, as a slot may be empty or have no target.
    auto button = [&](const std::string& tech) -> game::ResponseButtonTemplate* {
        for (auto* b : screen.currentDisplayedResponses)
            if (b && b->target && b->target->Target && b->target->Target->TechnicalName == tech) return b;
        return nullptr;
    };
    // Tells whether an entry has reached the thread's log, which is the proof that a response was
    // really sent.
    auto logged = [&](const std::string& tech) {
        for (const auto& e : s.Log("AnaThread"))
            if (e.EntryTechName == tech) return true;
        return false;
    };

    // The player's first line, then the four-way choice, each by the pointer.
    for (const char* tech : {"T_Me", "T_Plain"}) {
        if (!s.WaitForResponse("AnaThread", tech)) return out;
        s.RunFor(1.0);
        // The bar may already be open, so Reply is tapped only when it is not.
        if (screen.responseBar->currentResponseBarState != game::ResponseBarState::ResponseOpen) {
            engine::Node* reply = FindNamed(s.Scene().root, "Reply");
            if (!reply) return out;
            tap(Centre(reply));
            // Gives the panel time to open, because the button's centre is read next and has to be
            // its final place.
            s.RunFor(1.5);
        }
        game::ResponseButtonTemplate* b = button(tech);
        if (!b) return out;
        const engine::Vec2 at = Centre(b->GetNode());
        input.PointerDown(at);
        // Holding is what sends a response here; the press lasts 0.8 s before it is let go.
        s.RunFor(0.8);
        input.PointerUp(at);
        // The next response is looked for only after this one is in the log. If it does not arrive
        // within 10 s, the session returns with sentByHold still false.
        if (!s.RunUntil([&] { return logged(tech); }, 10.0)) return out;
    }
    out.sentByHold = true;
    // The wheel over the thread, some reading, and the list by the back key.
    input.PointerMove({270, 500});
    // The replay test counts events: the two wheel calls here and the two presses of the back key
    // below are the 2 and 2 it expects.
    input.Wheel(3);
    s.RunFor(1.0);
    input.Wheel(-2);
    s.RunFor(2.0);
    input.KeyDown(engine::Key::Back);
    s.RunFor(1.0);
    engine::Node* menu = FindNamed(s.Scene().root, "Menu");
    if (menu) tap(Centre(menu));
    s.RunFor(1.5);
    // Read after the pause, when the panel has had time to change state; the same goes for the
    // check after the back key.
    out.menuOpened = s.Hub().leftMenu && s.Hub().leftMenu->IsStateActive();
    input.KeyDown(engine::Key::Back);
    s.RunFor(1.5);
    out.menuClosed = s.Hub().leftMenu && !s.Hub().leftMenu->IsStateActive();
    s.RunFor(5.0);
    // Quit comes before the save is read, so the bytes are those the session ends with, which the
    // replay has to reproduce.
    s.session->Quit();
    out.save = ReadFile(engine::Files::Combine(engine::Files::PersistentDataPath(), "Saves/main_player_nss.save"));
    // The UiSystem was built on the session's loop, so it goes first, then the session. Input is
    // reset last, so no pressed key or pointer passes on to the next test.
    ui.reset();
    s.session.reset();
    input.Reset();
    return out;
}

// Runs the replay in this process and returns its exit code: 0 when it played, 2 when the
// recording or the folder was refused. The story must be the one recorded, so the default fits
// scenario sessions only; an empty transcript path is passed by tests that do not compare one.
int Replay(const std::string& recording, const std::string& configFile, const std::string& dataDir,
           const std::string& transcript, const std::string& story = apptest::ScenarioStory()) {
    app::AppOptions options;
    options.replayFile = recording;
    options.storyFile = story;
    options.configFile = configFile;
    options.dataDir = dataDir;
    options.transcriptFile = transcript;
    const int code = app::RunReplay(options);
    // The replay feeds the shared input too, so it is cleared before anything else plays.
    engine::Input::Instance().Reset();
    return code;
}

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
        // The recording holds events of other kinds as well; only input counts here.
        if (e.kind != app::RecordedEvent::Kind::Input) continue;
        ++inputs;
        // The comparison adds 1 or 0.
        wheels += e.input.kind == engine::FedInput::Kind::Wheel;
        keys += e.input.kind == engine::FedInput::Kind::Key;
    }
    // The script's two holds make 4 events, the move 1, the wheel 2 and the back key 2, which is
    // 9; the tap on the menu adds a press and a release.
    EXPECT_GE(inputs, 10u) << "pointer events are in the recording";
    EXPECT_EQ(wheels, 2u);
    EXPECT_EQ(keys, 2u);

    const std::string dataDir = Folder("replay_pointer");
    const std::string transcript = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/record_pointer_replayed.tsv";
    ASSERT_EQ(Replay(recorded.recording, recorded.configFile, dataDir, transcript), 0);
    EXPECT_EQ(ReadFile(dataDir + "/Saves/main_player_nss.save"), recorded.save) << "the same save, byte for byte";
    const std::string original = ReadFile(recorded.transcript);
    // Two files that could not be read would compare as equal, so the original must have content.
    EXPECT_FALSE(original.empty());
    EXPECT_EQ(ReadFile(transcript), original) << "the same transcript";

    // A replay never plays over an existing data folder.
    EXPECT_EQ(Replay(recorded.recording, recorded.configFile, dataDir, transcript), 2);
}

TEST(RecordReplay, ASessionGoingOnFromASaveReplaysFromTheSameSaveAndBackup) {
    const RecordedSession first = RecordPointerSession("record_first");
    ASSERT_TRUE(first.sentByHold);
    // The next launch on that data folder, recorded (the story has nothing more to ask: it waits).
    app::SessionSettings settings = first.settings;
    // Own file names, because the settings are a copy of the first session's and would otherwise
    // overwrite its recording and transcript.
    settings.recordFile = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/record_second.rec";
    settings.transcriptFile = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/record_second.tsv";
    // This session runs without a UiSystem, so it is recorded without one.
    settings.recordWithUi = false;
    // Has to be set before the session is made, so that it finds the first session's save.
    engine::Files::SetPersistentDataPath(first.dataDir);
    std::string save, backup;
    {
        app::GameSession session(settings);
        ASSERT_TRUE(session.Begin()) << session.Error();
        session.RunFor(120.0);
        session.Quit();
        // Both files are read after Quit, as the replay is compared with the state at the end and
        // not with the one it started from.
        save = ReadFile(first.dataDir + "/Saves/main_player_nss.save");
        backup = ReadFile(first.dataDir + "/Saves/main_player_nss_old.save");
    }
    ASSERT_FALSE(save.empty());
    ASSERT_FALSE(backup.empty()) << "the first session left a backup too";
    std::string error;
    auto parsed = app::ReadRecording(settings.recordFile, &error);
    ASSERT_TRUE(parsed) << error;
    std::vector<std::string> files;
    // Paths in the recording are relative to the data folder, so they are compared with
    // "Saves/..." names.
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

TEST(RecordReplay, DamagedShortOrForeignRecordingsAreRefused) {
    const RecordedSession recorded = RecordPointerSession("record_refusals");
    const std::string good = ReadFile(recorded.recording);
    ASSERT_GT(good.size(), 200u);
    const std::string bad = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/record_refusals_bad.rec";
    std::string flipped = good;
    // The new character always differs from the old: a '1' becomes '2' and anything else becomes
    // '1'.
    flipped[good.size() / 2] = flipped[good.size() / 2] == '1' ? '2' : '1';
    std::string newer = good;
    // Replaces the first line only, up to its line break, so the rest is still a good recording
    // and the version alone is refused.
    newer.replace(0, newer.find('\n'), "zodirid-recording 99");
    std::string older = good;
    older.replace(0, older.find('\n'), "zodirid-recording 1");
    // An empty message accepts any error text, since an empty string is found in every string. The
    // changed byte needs that: where the middle of the file falls, and so which check fails,
    // depends on the recording.
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "empty"},
        {"cut in the header", good.substr(0, good.find("\nbegin\n") / 2), "cut short inside its header"},
        {"one byte changed", flipped, ""},
        {"newer format", newer, "version 99"},
        {"the format before checksum lines", older, "version 1 (made by another build"},
        {"not a recording", "PK\x03\x04 binary\n", "not a Zodirid session recording"},
        {"path outside the data folder",
         "zodirid-recording 2\nstory 0000000000000000\nconfig 0000000000000000\nfile Li4vZXZpbA== YQ==\nbegin\nend 0 "
         "0000000000000000\n",
         "outside the data folder"},
    };
    for (const auto& c : cases) {
        WriteFile(bad, c.bytes);
        std::string error;
        EXPECT_FALSE(app::ReadRecording(bad, &error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // The folder is cleared for each case. An existing one would give exit code 2 as well and
        // hide a recording that was wrongly accepted.
        EXPECT_EQ(Replay(bad, recorded.configFile, Folder("replay_refused"), ""), 2) << c.what;
    }
    // Another story: refused before anything runs.
    const std::string starter = std::string(ZODIRID_GENERATED_CONTENT_DIR) + "/story/story.json";
    // The path is kept, so the test can look afterwards whether the replay created the folder.
    const std::string untouched = Folder("replay_refused_story");
    EXPECT_EQ(Replay(recorded.recording, recorded.configFile, untouched, "", starter), 2);
    EXPECT_FALSE(std::filesystem::exists(untouched)) << "nothing was played";
}

// The ends of each checksum line of a recording (the first is the header's).
std::vector<size_t> ChecksumEnds(const std::string& bytes) {
    std::vector<size_t> ends;
    // Each offset is one past the line's own line break, so substr(0, end) keeps the whole
    // checksum line. With the break before "sum x" at 10, the closing one is at 16 and the offset
    // is 17.
    for (size_t at = bytes.find("\nsum "); at != std::string::npos; at = bytes.find("\nsum ", at + 1))
        ends.push_back(bytes.find('\n', at + 1) + 1);
    return ends;
}

// A recording cut at a checksum line replays the blocks before it, one cut inside a block replays
// the blocks before that one, and one cut in its header, before its first block or with a byte
// changed in a block it keeps is refused.
TEST(RecordReplay, ARecordingCutShortReplaysItsCompleteBlocks) {
    const RecordedSession recorded = RecordPointerSession("record_cuts");
    ASSERT_TRUE(recorded.sentByHold);
    const std::string good = ReadFile(recorded.recording);
    const std::vector<size_t> sums = ChecksumEnds(good);
    // At least 12 checksum lines mean 11 blocks or more, enough for the fixed indices up to
    // sums[4] and for a useful half.
    ASSERT_GE(sums.size(), 12u) << "a checksum line after the header and after every block of frames";
    // The first checksum belongs to the header, so sums[n] is the end of block n. With 12 lines
    // there are 11 blocks and half is 5.
    const size_t blocks = sums.size() - 1, half = blocks / 2;
    const size_t k = app::RecordingWriter::kBlockFrames;
    // A changed byte in block 2 that still reads: the lowest bit of a frame's clock reading.
    std::string flipped = good.substr(0, sums[4]);
    // Block 2 lies between sums[1] and sums[2]; the assertion below makes sure that the line found
    // is still inside it.
    const size_t frameLine = flipped.find("\nF 0x1.", sums[1]);
    ASSERT_LT(frameLine, sums[2]);
    // The 'p' starts the exponent of the hexadecimal number, so the character before it is the
    // last digit of the fraction.
    const size_t digit = flipped.find('p', frameLine) - 1;
    const char* hex = "0123456789abcdef";
    // Flipping the lowest bit gives another valid digit: '4' becomes '5', 'b' becomes 'a'. The
    // line still parses, so only the checksum can show the change.
    flipped[digit] = hex[(std::strchr(hex, flipped[digit]) - hex) ^ 1];
    std::string badSum = good.substr(0, sums[3]);
    // sums[3] - 1 is the line break, so this is the last character of the third block's checksum.
    badSum[sums[3] - 2] = badSum[sums[3] - 2] == '0' ? '1' : '0';

    // The frame counts follow from the last complete checksum line. With half = 5, a cut at
    // sums[5] or inside block 6 replays 5 * k frames; a cut 3 bytes before sums[5] breaks that
    // line, so block 5 is lost and 4 * k remain.
    const struct {
        const char* what;
        std::string bytes;
        size_t frames;        // replayed; 0: refused
        const char* message;  // the refusal's
    } cases[] = {
        {"inside the first line", good.substr(0, 9), 0, "cut short inside its header"},
        {"inside a data file", good.substr(0, good.find("\nfile ") + 40), 0, "cut short inside its header"},
        {"before the header's checksum", good.substr(0, sums[0] - 10), 0, "cut short inside its header"},
        {"after the header", good.substr(0, sums[0]), 0, "nothing to replay"},
        {"inside the first block", good.substr(0, (sums[0] + sums[1]) / 2), 0, "nothing to replay"},
        {"after one block", good.substr(0, sums[1]), k, ""},
        {"after half the blocks", good.substr(0, sums[half]), half * k, ""},
        {"inside a block, between lines", good.substr(0, good.find("\nF ", sums[half] + k * 4) + 1), half * k, ""},
        {"inside a block, in a line", good.substr(0, good.find("\nF ", sums[half]) + 5), half * k, ""},
        {"inside the last checksum line", good.substr(0, sums[half] - 3), (half - 1) * k, ""},
        {"a byte changed in a kept block", flipped, 0, "checksum does not match"},
        {"a checksum changed", badSum, 0, "checksum does not match"},
    };
    const std::string original = ReadFile(recorded.transcript);
    const std::string cut = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/record_cuts_cut.rec";
    for (const auto& c : cases) {
        WriteFile(cut, c.bytes);
        std::string error;
        const auto parsed = app::ReadRecording(cut, &error);
        const std::string dataDir = Folder("replay_cut");
        const std::string transcript = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/record_cuts_replayed.tsv";
        // All cases share this path. A transcript left by the case before could otherwise be taken
        // for this one's.
        std::filesystem::remove(transcript);
        const int code = Replay(cut, recorded.configFile, dataDir, transcript);
        if (c.frames == 0) {
            EXPECT_FALSE(parsed) << c.what;
            EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
            EXPECT_EQ(code, 2) << c.what;
            continue;
        }
        ASSERT_TRUE(parsed) << c.what << ": " << error;
        // A shortened recording is accepted but marked as not complete, which tells it from one
        // that was closed normally.
        EXPECT_FALSE(parsed->complete) << c.what;
        EXPECT_EQ(parsed->frames.size(), c.frames) << c.what;
        // An event may belong to the frame just after the last one kept, but not to a later one:
        // events of dropped blocks must be gone.
        for (const app::RecordedEvent& e : parsed->events) EXPECT_LE(e.frame, c.frames + 1) << c.what;
        EXPECT_EQ(code, 0) << c.what;
        // The replay goes the recorded run's way as far as the recording reaches.
        const std::string replayed = ReadFile(transcript);
        // Only the start can match, as the replay stops early. A replayed transcript longer than
        // the original fails too.
        EXPECT_EQ(original.compare(0, replayed.size(), replayed), 0) << c.what << ": the recorded transcript's start";
    }
    // The whole file is complete and replays every frame.
    std::string error;
    const auto whole = app::ReadRecording(recorded.recording, &error);
    ASSERT_TRUE(whole) << error;
    EXPECT_TRUE(whole->complete);
    // The last block may be shorter than the others, so the total is only known to exceed the full
    // blocks before it: with 11 blocks, more than 10 * k.
    EXPECT_GT(whole->frames.size(), blocks * k - k);
}

// The game itself, recording a headless autoplay run, killed once some blocks are on disk: what it
// leaves replays.
TEST(RecordReplay, ARecordingOfAKilledRunReplays) {
#ifndef ZODIRID_GAME
    GTEST_SKIP() << "the game program is not built";
#else
    const std::string recording = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/record_killed.rec";
    const std::string data = Folder("record_killed_data");
    // An old recording would already have enough checksum lines, and the loop below would kill the
    // new run at once.
    std::filesystem::remove(recording);
    const std::string story = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/starter/story.json";
    const std::string config = std::string(ZODIRID_TEST_DIR) + "/app/fixtures/starter/game.json";
    // The run time is far longer than the test waits, so the game is still recording when it is
    // killed.
    const std::vector<std::string> argv = {ZODIRID_GAME, "--headless", "--autoplay", "3", "--run-for", "100000",
                                           "--story", story, "--config", config, "--data-dir", data,
                                           "--time-zone", "UTC", "--record", recording};
    const pid_t pid = fork();
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        // Standard output and error of the game go nowhere, which keeps its log out of the test's
        // output.
        dup2(quiet, 1);
        dup2(quiet, 2);
        // Set after the fork, so these variables apply to the child only.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> args;
        // execv takes an array of plain char pointers ended by a null pointer. The pointers refer
        // to the strings in argv, which stay alive until the program is replaced.
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only if execv fails. _exit leaves without running the exit handlers or flushing
        // the buffers that the child copied from the test; the parent then finds the run ended and
        // fails.
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Killed once a dozen blocks are written, mid-block.
    bool running = true;
    // Looks every 10 ms, up to 6000 times, so it waits at least a minute for a slow machine before
    // going on.
    for (int i = 0; i < 6000 && running; ++i) {
        // 13 checksum lines are the header's and those of 12 blocks. While the file does not exist
        // yet, it reads as empty and gives none.
        if (ChecksumEnds(ReadFile(recording)).size() >= 13) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // With WNOHANG the call returns 0 as long as the child runs. When it has ended, its
        // process id comes back and the loop stops.
        running = waitpid(pid, nullptr, WNOHANG) == 0;
    }
    ASSERT_TRUE(running) << "the run ended before it was killed";
    kill(pid, SIGKILL);
    int status = 0;
    // Waits for the child to be gone, so the file no longer grows when it is read, and collects
    // the status that shows SIGKILL ended it.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const std::string left = ReadFile(recording);
    // The end line is written when a recording is closed, so its absence shows that the kill came
    // first.
    EXPECT_EQ(left.find("\nend "), std::string::npos) << "the killed run did not close it";
    std::string error;
    const auto parsed = app::ReadRecording(recording, &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_FALSE(parsed->complete);
    // One checksum line is the header's, the others close one full block each: 13 lines give 12 *
    // kBlockFrames frames, and the frames of the open block are dropped.
    EXPECT_EQ(parsed->frames.size(), (ChecksumEnds(left).size() - 1) * app::RecordingWriter::kBlockFrames);
    // The story and config are those the game was started with, as a recording made with another
    // story is refused.
    EXPECT_EQ(Replay(recording, config, Folder("replay_killed"), "", story), 0);
#endif
}

}  // namespace
