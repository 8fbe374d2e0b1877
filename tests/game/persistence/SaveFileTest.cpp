/*
 * Checks on real files that a good save stays loadable when bytes get damaged, a write fails or
 * the writing process is killed. Each record carries a number, its marker, so the marker that
 * loads tells which save answered: the save itself, its backup or none. The fixture points the
 * static SaveLoad and Files settings at a directory for the test and collects the error reports.
 * Most tests save a few records, damage or interrupt something, then load again and compare
 * markers, reports and the files kept aside. The kill tests fork a child to do the writing, and
 * the parent judges what it left on disk.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <filesystem>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/TestDirectory.h"
#include "game/persistence/SaveLoad.h"
#include "platform/bson/Bson.h"

using engine::Files;
using engine::LogCapture;
using engine::LogLevel;
using game::EntireSaveStructureNSS;
using game::SaveLoad;
using testing_support::TestDirectory;

namespace {

// A data directory of its own and the reports sent while the test runs.
class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The path and the reporter are static and outlive the fixture. The reporter holds `this`,
        // so TearDown has to replace it before the fixture is destroyed.
        Files::SetPersistentDataPath(dir / "data");
        SaveLoad::SetErrorReporter([this](const std::string& name, const std::string& description) {
            reports.emplace_back(name, description);
        });
    }
    void TearDown() override {
        Files::SetPersistentDataPath("");
        SaveLoad::SetErrorReporter({});
    }

    // Builds a record that can be told apart after loading: Record(2, 3) has HardCurrency 2,
    // position "Dlg_2" and the thread "Lea" with entries Dlg_Lea_0 to Dlg_Lea_2. `entries` serves
    // only to make the record larger.
    static EntireSaveStructureNSS Record(int marker, size_t entries = 0) {
        EntireSaveStructureNSS s;
        s.HardCurrency = marker;
        s.LastPositionInFlow = "Dlg_" + std::to_string(marker);
        game::ConversationStructure thread;
        for (size_t i = 0; i < entries; ++i)
            thread.ChatLog->push_back({"Dlg_Lea_" + std::to_string(i), game::MessageType::Conversant, "22:14"});
        s.CurrentConversationsInfo.Conversations.Set("Lea", thread);
        return s;
    }
    // The marker of the save that loads (-1: none loads).
    static int LoadedMarker() {
        // The load tries the save and then its backup, so after records 1 and 2 were saved, 2
        // means the save answered and 1 the backup. Markers in these tests start at 1, which keeps
        // -1 free for "none".
        std::optional<EntireSaveStructureNSS> loaded;
        if (!SaveLoad::TryLoadLocalSaveInStructureNSS(loaded, "main")) return -1;
        return loaded->HardCurrency;
    }
    std::string SavePath() const { return SaveLoad::SaveFilePath("main"); }
    // The files kept aside in the save folder.
    std::vector<std::string> Aside() const {
        std::vector<std::string> found;
        // With an error code a missing save folder gives an empty listing instead of an exception.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir / "data/Saves", ec)) {
            const std::string name = e.path().filename().string();
            if (name.find(".damaged-") != std::string::npos || name.find(".unreadable-") != std::string::npos)
                found.push_back(name);
        }
        // Directory order is unspecified; sorting lets two listings be compared with ==.
        std::sort(found.begin(), found.end());
        return found;
    }
    // Missing writes nothing and Directory makes a folder; the other kinds end up as a file of
    // bytes. Of the damaged kinds only WrongType still gives its marker when it is decoded.
    enum class F { Missing, Good, Truncated, Garbage, Empty, FlippedName, WrongType, Directory };
    // Puts a file of the given kind at `path`; the good and half-good ones carry `marker`.
    static void Put(const std::string& path, F kind, int marker) {
        // Three entries, so that the name Dlg_Lea_1 occurs in the bytes for FlippedName to find.
        auto bytes = *SaveLoad::SaveDataToJSONBytes(Record(marker, 3));
        switch (kind) {
            case F::Missing: return;
            case F::Good: break;
            // A BSON document starts with its own length, which now claims twice what is there.
            case F::Truncated: bytes.resize(bytes.size() / 2); break;
            // Read as a little-endian length, the first four bytes give 0x5A5A5A5A, far more than
            // the 200 bytes present.
            case F::Garbage: bytes.assign(200, 0x5A); break;
            // The smallest valid BSON document: the length 5 in four bytes, then the closing zero.
            // It parses but has no fields.
            case F::Empty: bytes = {5, 0, 0, 0, 0}; break;
            case F::FlippedName: {  // one bit of an entry's name
                const std::string name = "Dlg_Lea_1";
                auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
                // Index 4 is the 'L' (0x4C), which becomes 'M' (0x4D): "Dlg_Mea_1". No length
                // changes, so the document is still well-formed BSON and its structure alone does
                // not show the damage.
                if (at != bytes.end()) at[4] ^= 0x01;
                break;
            }
            case F::WrongType: {  // a field of the wrong type: the rest decodes
                platform::bson::Writer w;
                w.String("LastPositionInFlow", "Dlg_" + std::to_string(marker));
                // The marker has its right type, so a lenient read can still recover it although
                // the chapter number below is a string.
                w.Int32("HardCurrency", marker);
                w.String("CurrentChapterNumber", "three");
                bytes = *w.Finish();
                break;
            }
            // The inner folder makes the one at `path` non-empty, so neither a plain remove nor a
            // rename of a file over it can succeed. Returning here skips the write below, which
            // needs a file in that place.
            case F::Directory: std::filesystem::create_directories(path + "/x"); return;
        }
        // Written directly and not with SaveDataToJSON, which would turn an earlier file into the
        // backup and so disturb the starting state.
        Files::WriteAllBytes(path, bytes);
    }
    std::string BackupPath() const { return SaveLoad::GetBackupFile(SavePath()); }
    // Counts exact matches of the name over all reports since the list was last cleared.
    int CountReports(const std::string& name) const {
        return static_cast<int>(
            std::count_if(reports.begin(), reports.end(), [&](const auto& r) { return r.first == name; }));
    }

    TestDirectory dir;
    // Name and description in order of arrival. gtest builds a new fixture for each test, so the
    // list starts empty; a loop inside one test has to clear it itself if it wants counts per
    // round. Reports raised in a forked child go to the child's copy and are not seen here.
    std::vector<std::pair<std::string, std::string>> reports;
};

}  // namespace

TEST_F(SaveFileTest, PathsOfTheSaveItsBackupAndTheTemporaryFile) {
    EXPECT_EQ(SavePath(), dir / "data/Saves/main_player_nss.save");
    // "_old" goes in front of the extension; a name without one, as below, gets it at the end.
    EXPECT_EQ(BackupPath(), dir / "data/Saves/main_player_nss_old.save");
    EXPECT_EQ(SaveLoad::GetBackupFile("/x/y/file"), "/x/y/file_old") << "no extension";
}

TEST_F(SaveFileTest, FirstSaveHasNoBackupSecondKeepsTheFirst) {
    // Created before the first save, as it has to be listening when the size line is logged.
    LogCapture log;
    SaveLoad::SaveDataToJSON(Record(1), SavePath());
    EXPECT_TRUE(Files::FileExists(SavePath())) << "the save folder is created and the file written";
    EXPECT_FALSE(Files::FileExists(BackupPath())) << "no backup after the first save";
    EXPECT_FALSE(Files::FileExists(dir / "data/Saves/temp")) << "the temporary file became the save";
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Save byte size: ")) << "size line";

    SaveLoad::SaveDataToJSON(Record(2), SavePath());
    std::optional<EntireSaveStructureNSS> backup;
    // Reads the backup by its own path. LoadedMarker would answer from the save and never reach
    // it.
    ASSERT_TRUE(SaveLoad::TryLoadDataFromJSON(BackupPath(), backup));
    EXPECT_EQ(backup->HardCurrency, 1) << "the backup holds the first save";
    EXPECT_EQ(LoadedMarker(), 2) << "the save holds the second";
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Save] Successful deserialization from BSON from " + SavePath()));
    EXPECT_TRUE(reports.empty());
}

TEST_F(SaveFileTest, OnlyARecordOverOneMebibyteIsReportedAndItIsStillWritten) {
    // Grow the player name until the record has exactly the size wanted.
    const auto recordOfSize = [](size_t size) {
        EntireSaveStructureNSS s;
        s.PlayerName = "x";
        // The length of a BSON string takes four bytes whatever its value, so each further
        // character adds exactly one byte. If the base were 300 bytes with a one-character name,
        // 1048576 would need 1 + 1048576 - 300 = 1048277 characters. `size` must not be below the
        // base, or the unsigned subtraction wraps.
        const size_t base = SaveLoad::SaveDataToJSONBytes(s)->size();
        s.PlayerName = std::string(1 + size - base, 'x');
        return s;
    };
    const auto exact = recordOfSize(1048576);
    // Stops the test if the sizing is off, since the checks on either side of the limit would then
    // prove nothing.
    ASSERT_EQ(SaveLoad::SaveDataToJSONBytes(exact)->size(), 1048576u);
    {
        LogCapture log;
        SaveLoad::SaveDataToJSON(exact, SavePath());
        EXPECT_FALSE(log.Contains(LogLevel::Warning, "Save file is really big")) << "exactly 1 MiB passes";
        EXPECT_TRUE(reports.empty());
    }
    {
        // A capture of its own, so the warning found belongs to this save, one byte over the
        // limit.
        LogCapture log;
        SaveLoad::SaveDataToJSON(recordOfSize(1048577), SavePath());
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "Save file is really big. Bytes: 1048577"));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], std::make_pair(std::string("save nss too big"), std::string("byte size: 1048577")));
        EXPECT_EQ(Files::ReadAllBytes(SavePath())->size(), 1048577u) << "still written";
    }
}

TEST_F(SaveFileTest, ADamagedSaveFallsBackToTheBackup) {
    SaveLoad::SaveDataToJSON(Record(1), SavePath());
    SaveLoad::SaveDataToJSON(Record(2), SavePath());
    // Cuts the save in half in place, past the safe replace, so the backup still holds record 1.
    auto bytes = *Files::ReadAllBytes(SavePath());
    bytes.resize(bytes.size() / 2);
    Files::WriteAllBytes(SavePath(), bytes);

    LogCapture log;
    EXPECT_EQ(LoadedMarker(), 1) << "the backup loads";
    EXPECT_EQ(CountReports("Error in LoadDataFromJSON"), 1) << "one report for the damaged save";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Error LoadDataFromJSON: ")) << "error line";
    EXPECT_EQ(Files::ReadAllBytes(SavePath())->size(), bytes.size()) << "reading alone changes no file";

    // Even without the start-up read, the damaged file never becomes the backup.
    SaveLoad::SaveDataToJSON(Record(3), SavePath());
    // Record 3 is written, but the cut file it displaces goes aside instead of into the backup.
    // Had it been rotated as usual, record 1, the only sound older save, would be lost.
    EXPECT_EQ(LoadedMarker(), 3);
    std::optional<EntireSaveStructureNSS> backup;
    ASSERT_TRUE(SaveLoad::TryLoadDataFromJSON(BackupPath(), backup)) << "the backup is still a good save";
    EXPECT_EQ(backup->HardCurrency, 1);
    EXPECT_EQ(Aside().size(), 1u) << "the damaged bytes are kept aside";
}

// Each case: the files found at start, what the start-up read makes of them, and what the next save
// leaves behind. A file that exists but does not load is never overwritten and never becomes the backup.
TEST_F(SaveFileTest, DamagedAndUnreadableFilesAtStart) {
    using Kind = game::SaveLoadOutcome::Kind;
    struct Case {
        const char* what;
        F save, backup;
        Kind kind;
        int loaded;       // marker of the record read (-1: none)
        size_t aside;     // files kept aside
        int backupAfter;  // marker in the backup after the next save (-1: none)
    };
    // In a row with a good save and a good backup, the save (2) loads and the next save turns it
    // into the backup, so backupAfter is 2. With a truncated save the backup (1) loads, one file
    // goes aside and the backup stays 1. When both are unsound but the save still decodes, marker
    // 2 is recovered, both files go aside and the next save finds nothing to back up: -1.
    const Case cases[] = {
        {"no files", F::Missing, F::Missing, Kind::NoSave, -1, 0, -1},
        {"good save, good backup", F::Good, F::Good, Kind::Loaded, 2, 0, 2},
        {"only a backup", F::Missing, F::Good, Kind::LoadedFromBackup, 1, 0, 1},
        {"truncated save", F::Truncated, F::Good, Kind::LoadedFromBackup, 1, 1, 1},
        {"garbage save", F::Garbage, F::Good, Kind::LoadedFromBackup, 1, 1, 1},
        {"empty document", F::Empty, F::Good, Kind::LoadedFromBackup, 1, 1, 1},
        {"a flipped bit in an entry name", F::FlippedName, F::Good, Kind::LoadedFromBackup, 1, 1, 1},
        {"a field of the wrong type", F::WrongType, F::Good, Kind::LoadedFromBackup, 1, 1, 1},
        {"a folder in the save's place", F::Directory, F::Good, Kind::LoadedFromBackup, 1, 1, 1},
        {"both unsound, one decodes", F::WrongType, F::Garbage, Kind::Recovered, 2, 2, -1},
        {"both unreadable", F::Directory, F::Truncated, Kind::Unreadable, -1, 2, -1},
        {"a damaged backup only", F::Missing, F::Garbage, Kind::Unreadable, -1, 1, -1},
    };
    for (const Case& c : cases) {
        // Each row needs an empty folder, as files kept aside in an earlier row would be counted
        // again.
        std::filesystem::remove_all(dir / "data");
        std::filesystem::create_directories(dir / "data/Saves");
        // Otherwise a "save kept aside" report from an earlier row would satisfy the check below.
        reports.clear();
        // The backup gets 1 and the save 2, so the loaded marker names the file it came from.
        Put(BackupPath(), c.backup, 1);
        Put(SavePath(), c.save, 2);
        std::optional<EntireSaveStructureNSS> record;
        const bool loaded = SaveLoad::ReadLocalSaveForStart(record, "main");
        // A reference to static state, not a copy: its fields are checked before the save and
        // loads further down, which might change it.
        const auto& outcome = SaveLoad::lastLoadOutcome;
        EXPECT_EQ(outcome.kind, c.kind) << c.what;
        EXPECT_EQ(loaded ? record->HardCurrency : -1, c.loaded) << c.what;
        EXPECT_EQ(Aside().size(), c.aside) << c.what << ": unsound files kept aside";
        EXPECT_EQ(outcome.keptAside.size(), c.aside) << c.what;
        if (c.aside > 0) {
            EXPECT_GT(CountReports("save kept aside"), 0) << c.what << ": reported";
        }
        // Taken after the start-up read and before the next save, so the comparison below shows
        // whether that save adds, renames or removes a file kept aside.
        const auto asideBefore = Aside();
        SaveLoad::SaveDataToJSON(Record(9), SavePath());
        EXPECT_EQ(LoadedMarker(), 9) << c.what << ": the next save loads";
        std::optional<EntireSaveStructureNSS> backup;
        const bool haveBackup = SaveLoad::TryLoadDataFromJSON(BackupPath(), backup);
        EXPECT_EQ(haveBackup ? backup->HardCurrency : -1, c.backupAfter) << c.what << ": the backup after it";
        EXPECT_EQ(Aside(), asideBefore) << c.what << ": the files kept aside stay as they are";
        EXPECT_FALSE(SaveLoad::writingHeld) << c.what;
    }
}

TEST_F(SaveFileTest, MissingFolderOrFilesLoadNothingWithoutReports) {
    LogCapture log;
    EXPECT_EQ(LoadedMarker(), -1) << "no save folder at all";
    EXPECT_EQ(log.Count(LogLevel::Warning, "Directory does not exist in LoadDataFromJSON"), 2)
        << "once for the save, once for the backup";
    std::filesystem::create_directories(dir / "data/Saves");
    // Drops the messages of the first load, so the count of 2 belongs to the second one.
    log.Clear();
    EXPECT_EQ(LoadedMarker(), -1) << "an empty save folder";
    EXPECT_EQ(log.Count(LogLevel::Info, "File does not exist in LoadDataFromJSON"), 2);

    Files::WriteAllBytes(SavePath(), std::vector<uint8_t>{5, 0, 0, 0, 0});
    EXPECT_EQ(LoadedMarker(), -1) << "an empty document is no save";
    // One report and not two: the empty document is reported, while the missing backup only logs a
    // line.
    EXPECT_EQ(reports.size(), 1u);
    // at() throws if the list is empty; the EXPECT above does not stop the test, and plain
    // indexing would then be undefined.
    EXPECT_EQ(reports.at(0).second, "null data deserialized");
}

TEST_F(SaveFileTest, FailedWritesKeepTheLastGoodSaveLoadable) {
    // Two saves give the starting state for both failures: the save holds 2 and the backup 1.
    SaveLoad::SaveDataToJSON(Record(1), SavePath());
    SaveLoad::SaveDataToJSON(Record(2), SavePath());

    // The temporary file cannot be made.
    std::filesystem::create_directory(dir / "data/Saves/temp");
    {
        LogCapture log;
        // A folder named temp stands where the temporary file belongs, so it cannot be opened for
        // writing and the save fails before it touches the save or the backup.
        SaveLoad::SaveDataToJSON(Record(3), SavePath());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Error SaveDataToJSON: ")) << "error line";
        EXPECT_EQ(CountReports("Error in SaveDataToJSON"), 1) << "one report";
    }
    // Has to go before the next part, or the child would fail for this reason and not for lack of
    // space.
    std::filesystem::remove(dir / "data/Saves/temp");
    EXPECT_EQ(LoadedMarker(), 2) << "the last good save still loads";

    // The disk fills up half-way through the temporary file (in a child process with a size limit).
    const pid_t pid = fork();
    if (pid == 0) {
        // By default this signal kills a process that writes past its size limit. Ignored, the
        // write returns an error, as on a full disk, and the save's own error handling runs.
        signal(SIGXFSZ, SIG_IGN);
        // 2000 entries have names of at least 9 characters each, over 18000 bytes in all, so the
        // write passes 4096 long before its end. The limit applies to the child alone.
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        SaveLoad::SaveDataToJSON(Record(4, 2000), SavePath());
        // Ends the child without destructors, the rest of the test run or a second flush of output
        // buffers copied from the parent.
        _exit(0);
    }
    int status = 0;
    // The child must be finished before its files are judged.
    waitpid(pid, &status, 0);
    EXPECT_EQ(LoadedMarker(), 2) << "a write that ran out of space changes nothing";
    std::optional<EntireSaveStructureNSS> backup;
    ASSERT_TRUE(SaveLoad::TryLoadDataFromJSON(BackupPath(), backup));
    EXPECT_EQ(backup->HardCurrency, 1) << "and the backup is untouched";
}

TEST_F(SaveFileTest, AWriterKilledAtEveryStepOfTheReplaceLeavesALoadableSave) {
    using engine::SafeWriteStep;
    // Listed in the order in which a save goes through them; the hook below is called at each step
    // reached.
    const SafeWriteStep steps[] = {SafeWriteStep::TempOpened,     SafeWriteStep::TempHalfWritten,
                                   SafeWriteStep::TempWritten,    SafeWriteStep::TempFlushed,
                                   SafeWriteStep::BackupLinked,   SafeWriteStep::BackupReplaced,
                                   SafeWriteStep::TargetReplaced, SafeWriteStep::DirectoryFlushed};
    // Three starting states: no file at all, a save without a backup, and a save with a backup.
    for (int previousSaves : {0, 1, 2}) {
        for (SafeWriteStep stop : steps) {
            std::filesystem::remove_all(dir / "data");
            for (int marker = 1; marker <= previousSaves; ++marker)
                SaveLoad::SaveDataToJSON(Record(marker), SavePath());
            const pid_t pid = fork();
            if (pid == 0) {
                // Set after the fork, so it exists only in the child and the parent's later saves
                // run without it.
                SaveLoad::SetWriteStepHook([&](SafeWriteStep s) {
                    // SIGKILL cannot be caught, so no cleanup code runs and the files stay exactly
                    // as this step left them.
                    if (s == stop) raise(SIGKILL);
                });
                SaveLoad::SaveDataToJSON(Record(previousSaves + 1, 500), SavePath());
                // Reached only when the chosen step does not occur.
                _exit(0);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            // Without an earlier save there is nothing to back up, so the two backup steps may not
            // occur and the child may end normally. In the other combinations it must have died
            // from the signal, which proves that the step was reached.
            const bool backupSteps = stop == SafeWriteStep::BackupLinked || stop == SafeWriteStep::BackupReplaced;
            const std::string what = "killed at step " + std::to_string(static_cast<int>(stop)) + " after " +
                                     std::to_string(previousSaves) + " saves";
            if (previousSaves > 0 || !backupSteps) {
                EXPECT_TRUE(WIFSIGNALED(status)) << what << ": the writer went through the replace";
            }
            const int loaded = LoadedMarker();
            // From no saves, a kill before the new file takes its place leaves nothing (-1), and a
            // later one leaves record 1. From two saves the answers are 2 or 3.
            if (previousSaves == 0) {
                EXPECT_TRUE(loaded == -1 || loaded == 1) << what << ": nothing or the new save, got " << loaded;
            } else {
                EXPECT_TRUE(loaded == previousSaves || loaded == previousSaves + 1)
                    << what << ": the last good save or the new one, got " << loaded;
            }
            // The reports are not cleared between rounds, so zero covers the rounds so far. A
            // missing file raises no report; a damaged one would.
            EXPECT_EQ(CountReports("Error in LoadDataFromJSON"), 0) << what << ": no damaged file on the way";
        }
    }
}

TEST_F(SaveFileTest, AWriterKilledAtAnyMomentLeavesALoadableSave) {
    // A child saves records 1, 2, 3, ... (each large enough to take a while) and reports each finished
    // save through a pipe; the parent kills it right after the k-th report, while save k+1 is under way.
    for (int k = 1; k <= 24; ++k) {
        std::filesystem::remove_all(dir / "data");
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            engine::Log::SetEnabled(false);
            for (int marker = 1;; ++marker) {
                // Between 3000 and 3300 entries: marker 7 gives 3000 and marker 8 gives 3050, so
                // neighbouring saves differ in size.
                SaveLoad::SaveDataToJSON(Record(marker, 3000 + 50 * (marker % 7)), SavePath());
                const char done = 1;
                // If the parent is gone, the write raises SIGPIPE or fails, and either way the
                // endless loop ends.
                if (write(pipeFds[1], &done, 1) != 1) _exit(1);
            }
        }
        // The parent must not keep a write end open: should the child die early, read then returns
        // 0 instead of waiting for ever.
        close(pipeFds[1]);
        int finished = 0;
        char byte;
        while (finished < k && read(pipeFds[0], &byte, 1) == 1) ++finished;
        // Vary the moment a little more: sometimes kill at once, sometimes after a few more bytes of work.
        for (int spin = 0; spin < (k % 4) * 20000; ++spin) asm volatile("");
        kill(pid, SIGKILL);
        int status = 0;
        // Once the child is reaped, its files can no longer change under the load below.
        waitpid(pid, &status, 0);
        close(pipeFds[0]);
        // Fewer reports than k mean that the child died by itself, and the range below would not
        // apply.
        ASSERT_EQ(finished, k);

        // The child does not wait for the parent, so it may finish save k+1 and begin k+2 before
        // the signal arrives. For k = 5 the markers 5, 6 and 7 are right, while 4 would mean that
        // a finished save was lost.
        const int loaded = LoadedMarker();
        EXPECT_TRUE(loaded == k || loaded == k + 1 || loaded == k + 2)
            << "killed after save " << k << ": the last finished save or a newer whole one loads, got " << loaded;
        EXPECT_EQ(CountReports("Error in LoadDataFromJSON"), 0) << "never a damaged save file, kill after " << k;
    }
}

TEST_F(SaveFileTest, BytesFromElsewhere) {
    LogCapture log;
    EXPECT_FALSE(SaveLoad::LoadDataFromJSONBytes<EntireSaveStructureNSS>(nullptr).has_value());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "dataBytes null in LoadDataFromJSONBytes")) << "absent bytes";

    // The first four bytes read as the length 0x04030201, over 67 million, for a document of six
    // bytes.
    const std::vector<uint8_t> garbage{1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(SaveLoad::LoadDataFromJSONBytes<EntireSaveStructureNSS>(&garbage).has_value());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Error LoadDataFromJSONBytes: ")) << "unsound bytes";
    EXPECT_EQ(CountReports("Error in LoadDataFromJSONBytes"), 1);

    // The check for no messages must cover only the call that follows.
    log.Clear();
    const std::vector<uint8_t> empty{5, 0, 0, 0, 0};
    EXPECT_FALSE(SaveLoad::LoadDataFromJSONBytes<EntireSaveStructureNSS>(&empty).has_value()) << "empty document";
    EXPECT_TRUE(log.Records().empty()) << "nothing, without a message";

    const auto bytes = *SaveLoad::SaveDataToJSONBytes(Record(9));
    const auto parsed = SaveLoad::LoadDataFromJSONBytes<EntireSaveStructureNSS>(&bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->HardCurrency, 9) << "good bytes";
}
