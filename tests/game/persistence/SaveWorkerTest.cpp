// Saves off the frame: captures that stay as they were taken while the game goes on, the worker that
// writes only the newest of the saves that arrive while it writes, and Flush.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/TestDirectory.h"
#include "game/persistence/SaveBson.h"
#include "game/persistence/SaveLoad.h"
#include "game/persistence/SaveWorker.h"

using engine::Files;
using engine::SafeWriteStep;
using game::ChapterSavedInfo;
using game::ConversationStructure;
using game::EntireSaveStructureNSS;
using game::MessageType;
using game::SaveCapturer;
using game::SaveFileCondition;
using game::SaveLoad;
using testing_support::TestDirectory;

namespace {

// Builds a record with one thread per name, each holding the asked number of entries, plus one
// seen flow and one chapter. The position is fixed at Dlg_Lea_0 whatever the count; tests move it
// through Log.
EntireSaveStructureNSS Record(size_t entries) {
    EntireSaveStructureNSS s;
    s.LastPositionInFlow = "Dlg_Lea_0";
    s.FlowsAlreadySeen->push_back("Flow_1");
    ConversationStructure lea, max;
    for (size_t i = 0; i < entries; ++i) {
        lea.ChatLog->push_back({"Dlg_Lea_" + std::to_string(i), MessageType::Conversant, "22:14"});
        max.ChatLog->push_back({"Dlg_Max_" + std::to_string(i), MessageType::Player, "22:15"});
    }
    s.CurrentConversationsInfo.Conversations.Set("Lea", lea);
    s.CurrentConversationsInfo.Conversations.Set("Max", max);
    // The chapter array can be absent, so it is created before anything is pushed. The null case
    // further down relies on starting from a present one.
    s.ChaptersArray.emplace();
    ChapterSavedInfo chapter;
    chapter.ChapterTechName = "Interlude_1";
    chapter.ChapterArticyGlobalVariables.Set("player.rating", true);
    s.ChaptersArray->push_back(chapter);
    return s;
}

// Gives the live list inside the record, so changes through it change the record. Find is
// dereferenced unchecked: the record must have a Lea thread. Ask again after the thread's list is
// replaced, since an earlier reference belongs to the old list.
game::ChatLogList& Lea(EntireSaveStructureNSS& s) {
    return *s.CurrentConversationsInfo.Conversations.Find("Lea")->ChatLog;
}

// Changes a thread and a single value together, as a played line would. Because the position takes
// the entry's name, a test can tell which save it reads back from LastPositionInFlow alone.
void Log(EntireSaveStructureNSS& s, const std::string& name) {
    Lea(s).push_back({name, MessageType::Conversant, "22:16"});
    s.LastPositionInFlow = name;
}

// A failed encoding turns into an empty vector, so it shows up as a mismatch against the bytes of
// a filled record.
std::vector<uint8_t> Encoded(const game::SaveCapture& capture) {
    return game::EncodeSaveCapture(capture, nullptr).value_or(std::vector<uint8_t>{});
}

// Encodes the record directly, with no capture in between; this is the reference the captures are
// compared with.
std::vector<uint8_t> Encoded(const EntireSaveStructureNSS& record) {
    return game::EncodeSaveBson(record, nullptr).value_or(std::vector<uint8_t>{});
}

}  // namespace

// One capturer serves the whole test, because what it keeps between calls is the thing being
// tested. Each phase changes the record and compares a new capture with a direct encoding of the
// record at that moment: first with older captures held, then with none held, then after changes
// that are not plain growth.
TEST(SaveCapture, EncodesToTheBytesOfTheRecordAndStaysAsItWasTaken) {
    EntireSaveStructureNSS record = Record(30);
    SaveCapturer capturer;
    auto first = capturer.Capture(record, "p");
    ASSERT_EQ(Encoded(*first), Encoded(record)) << "a capture writes the record's very bytes";
    const auto firstBytes = Encoded(*first);

    // The game goes on while the worker still holds the first capture.
    Log(record, "Dlg_Lea_new");
    record.FlowsAlreadySeen->push_back("Flow_2");
    record.HardCurrency = 7;
    auto second = capturer.Capture(record, "p");
    EXPECT_EQ(Encoded(*first), firstBytes) << "a held capture is not changed by the next one";
    EXPECT_EQ(Encoded(*second), Encoded(record)) << "the next capture has the new entry, list item and value";
    EXPECT_EQ(second->chapters, first->chapters) << "an unchanged chapter array is shared, not copied";

    // Nobody holds the captures any more: the mirrors grow in place and still give the right bytes.
    first.reset();
    second.reset();
    // Each capture in this loop is a temporary that is gone before the next round, so no round
    // starts with an older capture still held.
    for (int i = 0; i < 3; ++i) {
        Log(record, "Dlg_Lea_more_" + std::to_string(i));
        EXPECT_EQ(Encoded(*capturer.Capture(record, "p")), Encoded(record)) << "growth in place, step " << i;
    }

    // Lists that did not only grow: emptied, replaced, chapters changed, an entry renamed in place.
    struct Case {
        // The lambdas in the table capture nothing, which is what lets them convert to this plain
        // function pointer.
        const char* what;
        void (*change)(EntireSaveStructureNSS&);
        // Set for a change inside an existing entry: the list is still the same object with the
        // same length, so the capturer is told to Forget before the next capture.
        bool forget;
    } cases[] = {
        {"a thread emptied and refilled", [](EntireSaveStructureNSS& s) { Lea(s).clear(); Log(s, "Dlg_Other"); }, false},
        {"a thread replaced by a new list",
         [](EntireSaveStructureNSS& s) {
             s.CurrentConversationsInfo.Conversations.Find("Lea")->ChatLog = game::NewChatLog();
         },
         false},
        {"a chapter reached",
         [](EntireSaveStructureNSS& s) { s.ChaptersArray->insert(s.ChaptersArray->begin(), ChapterSavedInfo{}); },
         false},
        {"the chapter array null", [](EntireSaveStructureNSS& s) { s.ChaptersArray.reset(); }, false},
        {"an entry renamed in place, then Forget",
         [](EntireSaveStructureNSS& s) { s.CurrentConversationsInfo.Conversations.Find("Max")->ChatLog->at(3).EntryTechName = "Renamed"; },
         true},
    };
    // The cases build on each other and their order matters: a chapter is inserted while the array
    // still exists, and only the case after that makes it null. The rename at index 3 uses the Max
    // thread, which still has its 30 entries.
    for (const Case& c : cases) {
        c.change(record);
        if (c.forget) capturer.Forget();
        EXPECT_EQ(Encoded(*capturer.Capture(record, "p")), Encoded(record)) << c.what;
    }
}

// SaveLoad and Files keep static state, so the fixture sets it up for each test and puts it back
// afterwards; otherwise one test's hook, reporter or path would reach the next.
class SaveWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A subfolder, not the test directory itself, so that a test can put a plain file in its
        // place and make writes fail.
        Files::SetPersistentDataPath(dir / "data");
        SaveLoad::writingHeld = false;
        SaveLoad::SetErrorReporter([this](const std::string& name, const std::string&) { reports.push_back(name); });
    }
    // The worker is stopped before the hook, the reporter and the data path are cleared, so they
    // do not change under a running write. The reporter holds a pointer to this fixture and must
    // not outlive it.
    void TearDown() override {
        SaveLoad::SetWriteOnWorker(false);
        SaveLoad::StopWorker();
        SaveLoad::SetWriteStepHook({});
        SaveLoad::SetErrorReporter({});
        Files::SetPersistentDataPath("");
    }
    // Reads the main save back from disk. The condition goes out through the pointer when one is
    // given; check it before using the returned record.
    std::optional<EntireSaveStructureNSS> ReadSave(SaveFileCondition* condition = nullptr) const {
        std::optional<EntireSaveStructureNSS> loaded;
        const auto found = SaveLoad::ReadSaveFile(SaveLoad::SaveFilePath("main"), loaded);
        if (condition) *condition = found;
        return loaded;
    }

    TestDirectory dir;
    std::vector<std::string> reports;
};

// The hook parks the worker inside its first write, which makes the counts exact instead of
// dependent on disk speed. Two flags under one mutex steer it: reachedHalf tells the test that the
// worker is parked, release lets it go on.
TEST_F(SaveWorkerTest, SavesFasterThanTheDiskCoalesceTheNewestLandsAndNoneIsTorn) {
    const std::string path = SaveLoad::SaveFilePath("main");
    EntireSaveStructureNSS record = Record(200);
    // Must run before the hook is installed: this write happens on the calling thread, which would
    // otherwise park itself with nobody left to release it.
    SaveLoad::SaveDataToJSON(record, path);  // a first save on disk, for the reader below

    // The worker's first write stops with its temporary file half written until the test lets it go.
    std::mutex m;
    std::condition_variable cv;
    bool release = false, reachedHalf = false;
    SaveLoad::SetWriteStepHook([&](SafeWriteStep step) {
        if (step != SafeWriteStep::TempHalfWritten) return;
        std::unique_lock lock(m);
        // Only the first write to get here parks; later ones find the flag set and pass straight
        // through.
        if (reachedHalf) return;
        reachedHalf = true;
        cv.notify_all();
        // Waiting gives up the mutex, so the test thread can take it to set release. The predicate
        // covers spurious wake-ups.
        cv.wait(lock, [&] { return release; });
    });
    // The counters run on across saves, so the checks below use differences from this point.
    const auto before = SaveLoad::WorkerCounts();
    Log(record, "E_0");
    SaveLoad::SaveDataToJSONOnWorker(record, path);
    {
        std::unique_lock lock(m);
        // The other saves may only start once the first is being written; before that it could
        // itself be replaced by a newer one and the counts would differ. The time limit turns a
        // worker that never gets here into a failure instead of an endless wait.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return reachedHalf; }))
            << "the worker writes the first save";
    }
    // While that write hangs half done, many more saves arrive, and a reader looks at the save.
    constexpr int more = 40;
    for (int i = 1; i <= more; ++i) {
        Log(record, "E_" + std::to_string(i));
        SaveLoad::SaveDataToJSONOnWorker(record, path);
        SaveFileCondition condition{};
        // The parked write has only touched its temporary file, so the reader still finds the
        // earlier whole save.
        ReadSave(&condition);
        ASSERT_EQ(condition, SaveFileCondition::Sound) << "a reader never sees a half-written save (save " << i << ")";
    }
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    // Has to follow the release: Flush waits for the worker, which would stay parked for good.
    SaveLoad::Flush();

    const auto after = SaveLoad::WorkerCounts();
    // With 40 more saves, 41 are submitted. Two are written, the parked one and the last, and the
    // 39 between them are coalesced: 41 = 2 + 39.
    EXPECT_EQ(after.submitted - before.submitted, static_cast<uint64_t>(more + 1));
    EXPECT_EQ(after.written - before.written, 2u) << "the hung write, then only the newest of the saves behind it";
    EXPECT_EQ(after.coalesced - before.coalesced, static_cast<uint64_t>(more - 1));
    EXPECT_TRUE(SaveLoad::lastWriteDone) << "the last write is done once Flush returns";

    SaveFileCondition condition{};
    const auto loaded = ReadSave(&condition);
    ASSERT_EQ(condition, SaveFileCondition::Sound);
    const auto& lea = *loaded->CurrentConversationsInfo.Conversations.Find("Lea")->ChatLog;
    // 200 entries from Record, then E_0 and E_1 to E_40, make 241.
    ASSERT_EQ(lea.size(), Lea(record).size()) << "the newest save is the one on disk";
    EXPECT_EQ(lea.back().EntryTechName, "E_" + std::to_string(more));
    EXPECT_EQ(loaded->LastPositionInFlow, "E_" + std::to_string(more));
    std::optional<EntireSaveStructureNSS> backup;
    EXPECT_EQ(SaveLoad::ReadSaveFile(SaveLoad::GetBackupFile(path), backup), SaveFileCondition::Sound)
        << "the backup is a whole save too";
    EXPECT_FALSE(Files::FileExists(dir / "data/Saves/temp")) << "no temporary file left behind";
    EXPECT_TRUE(reports.empty()) << reports.size() << " reports, the first: " << (reports.empty() ? "" : reports[0]);
}

TEST_F(SaveWorkerTest, AFailedWriteOnTheWorkerIsReportedOnTheMainThreadAndTheNextOneGoesThrough) {
    EntireSaveStructureNSS record = Record(5);
    // The data folder's place is taken by a file: the worker's write fails.
    Files::WriteAllBytes(dir / "data", std::vector<uint8_t>{1});
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> reportedOn;
    // Replaces the fixture's reporter to note the calling thread as well. The vectors have no
    // lock, which fits only while reports arrive on this thread, as the loop below checks.
    SaveLoad::SetErrorReporter([&](const std::string& name, const std::string&) {
        reports.push_back(name);
        reportedOn.push_back(std::this_thread::get_id());
    });
    SaveLoad::SaveDataToJSONOnWorker(record, SaveLoad::SaveFilePath("main"));
    SaveLoad::Flush();
    EXPECT_FALSE(SaveLoad::lastWriteDone) << "a failed write is not done";
    ASSERT_FALSE(reports.empty()) << "the failure is reported";
    EXPECT_EQ(reports[0], "Error in SaveDataToJSON");
    for (const auto& id : reportedOn) EXPECT_EQ(id, mainThread) << "reports are handed over on the main thread";

    // The folder comes back: the next save goes through.
    std::filesystem::remove(dir / "data");
    // The test removes the blocking file but does not make the folder again, so a sound save here
    // also shows that writing creates it.
    SaveLoad::SaveDataToJSONOnWorker(record, SaveLoad::SaveFilePath("main"));
    SaveLoad::Flush();
    EXPECT_TRUE(SaveLoad::lastWriteDone);
    SaveFileCondition condition{};
    ReadSave(&condition);
    EXPECT_EQ(condition, SaveFileCondition::Sound);
}

TEST(SaveChecksum, IsTheCommonCrc32) {
    const std::string text = "123456789";
    // The customary check value of CRC-32 for the nine digits.
    EXPECT_EQ(game::SaveCrc32({reinterpret_cast<const uint8_t*>(text.data()), text.size()}), 0xCBF43926u);
    std::vector<uint8_t> odd(1000);
    // The values run 3, 10, 17 and wrap past 255: index 36 gives 255, index 37 gives 262, stored
    // as 6. As 7 is odd, the first 256 bytes hold every byte value once.
    for (size_t i = 0; i < odd.size(); ++i) odd[i] = static_cast<uint8_t>(i * 7 + 3);
    // Byte by byte as the reference: every length around the eight-byte steps agrees.
    const auto reference = [](std::span<const uint8_t> bytes) {
        uint32_t crc = 0xFFFFFFFFu;
        for (uint8_t b : bytes) {
            crc ^= b;
            // One bit per round, lowest bit first, with the reflected polynomial. Empty input
            // skips the loops, and the final inversion turns the starting value into 0.
            for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        return crc ^ 0xFFFFFFFFu;
    };
    // The lengths sit just below, on and just above one and two steps of eight. 999 leaves seven
    // bytes over after 124 steps, while 1000 is exactly 125.
    for (size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 999u, 1000u})
        EXPECT_EQ(game::SaveCrc32(std::span<const uint8_t>(odd).subspan(0, n)),
                  reference(std::span<const uint8_t>(odd).subspan(0, n)))
            << n << " bytes";
}

TEST_F(SaveWorkerTest, TheUploadsBytesAreMadeOnTheWorkerAfterTheSaveOnItsWay) {
    const std::string path = SaveLoad::SaveFilePath("main");
    EntireSaveStructureNSS record = Record(50);
    SaveLoad::SetWriteOnWorker(true);
    std::mutex m;
    std::condition_variable cv;
    bool release = false, reached = false;
    SaveLoad::SetWriteStepHook([&](SafeWriteStep step) {
        if (step != SafeWriteStep::TempHalfWritten) return;
        std::unique_lock lock(m);
        if (reached) return;
        reached = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    });
    Log(record, "E_saved");
    SaveLoad::SaveDataToJSONOnWorker(record, path);
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return reached; }));
    }
    // The write hangs: asking for the upload's bytes does not wait for it.
    Log(record, "E_asked");
    // Taken before E_later is logged, so it holds E_saved and E_asked and nothing newer.
    const std::vector<uint8_t> expected = Encoded(record);
    auto encoded = SaveLoad::EncodeForUpload(record);
    // No race here: the worker is still parked in the hook, so it cannot have made the bytes yet.
    EXPECT_FALSE(encoded->Ready()) << "made behind the write on its way, not on the asking thread";
    Log(record, "E_later");  // after the request: not in its bytes
    auto second = SaveLoad::EncodeForUpload(record);
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    encoded->Wait();
    ASSERT_TRUE(encoded->Bytes().has_value()) << encoded->Error();
    EXPECT_EQ(*encoded->Bytes(), expected) << "the record as it was when the bytes were asked for";
    SaveFileCondition condition{};
    auto onDisk = ReadSave(&condition);
    ASSERT_EQ(condition, SaveFileCondition::Sound) << "the save asked for before is on disk by then";
    EXPECT_EQ(onDisk->LastPositionInFlow, "E_saved");
    // Nothing waits for the second request, so only the stop can guarantee that it is ready. The
    // record has not changed since that request, which is why encoding it now gives the expected
    // bytes.
    SaveLoad::StopWorker();
    EXPECT_TRUE(second->Ready()) << "stopping the worker finishes the bytes still asked for";
    EXPECT_EQ(second->Bytes().value_or(std::vector<uint8_t>{}), Encoded(record));

    // Leaving (no frame may follow): the last save is flushed and the bytes made at once.
    Log(record, "E_leaving");
    SaveLoad::SaveDataToJSONOnWorker(record, path);
    // With true the work is done inside the call: the result is ready without Wait, and the save
    // submitted just before is on disk without Flush.
    auto now = SaveLoad::EncodeForUpload(record, true);
    EXPECT_TRUE(now->Ready());
    EXPECT_EQ(now->Bytes().value_or(std::vector<uint8_t>{}), Encoded(record));
    EXPECT_EQ(ReadSave()->LastPositionInFlow, "E_leaving");
    SaveLoad::SetWriteOnWorker(false);
    EXPECT_TRUE(reports.empty()) << reports.size() << " reports, the first: " << (reports.empty() ? "" : reports[0]);
}
