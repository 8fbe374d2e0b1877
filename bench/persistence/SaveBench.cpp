// The save file's cost on a realistic late-game record: about 5,000 chat-log entries over eight
// threads, 36 saved chapters each with its story-variable snapshot, and the current snapshot.
//
//   SaveToFile      SaveDataToJSON: encode, flushed temporary file, backup link, rename, directory flush
//   FloorWrite      the same bytes with the same flushes and rename, nothing else (the floor)
//   FloorWithBackup the floor plus the backup step (0: move the save aside; 1: link it, then rename)
//   EncodeOnly      the BSON bytes in memory
//   LoadFromFile    TryLoadDataFromJSON: read, validate, decode
//   DecodeOnly      the record from bytes in memory, in one validating walk
//   EncodeCapture   the worker's encoding of a capture with one new entry (arrays kept from the last save)
//   SaveFrame       what the frame that logs an entry pays: one entry added, the gather's compare of
//                   the chapter stack and its variable snapshot, the capture for the save worker
//   SaveThroughput  back-to-back saves through the worker, each with a new entry and each written
//                   (no coalescing), in pairs with the floor of the same bytes with the same flushes
//   SaveCoalescing  saves asked for faster than the disk: how many reach it
//   UploadFrame     what the frame that starts a cloud upload pays for its bytes, one new entry since
//                   the last save (0: flushed and encoded on the frame, as when the app is leaving;
//                   1: captured, and encoded on the save worker)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/Files.h"
#include "engine/Log.h"
#include "game/persistence/SaveLoad.h"

using namespace game;

namespace {

VariableSnapshot Snapshot(int chapter) {
    VariableSnapshot s;
    for (int i = 0; i < 60; ++i) s.Set("flags.seen_" + std::to_string(i), (i + chapter) % 3 == 0);
    for (int i = 0; i < 60; ++i) s.Set("stats.value_" + std::to_string(i), int32_t{i * chapter});
    for (int i = 0; i < 20; ++i)
        s.Set("names.text_" + std::to_string(i), std::string("value of chapter ") + std::to_string(chapter));
    return s;
}

EntireSaveStructureNSS LateGameRecord() {
    EntireSaveStructureNSS s;
    s.LastPositionInFlow = "Dlg_Chapter36_Lea_0123";
    s.CurrentChapter = "Interlude_Chapter36";
    s.LoadedChapters = {"All_Time_Refs", "Chapter36"};
    s.LocLanguage = "en";
    s.TotalGameTime = 86400.0 * 3;
    s.CurrentChapterNumber = 36;
    s.HighestChapterReachedNumber = 36;
    s.PlayerName = "Sam";
    s.HardCurrency = 240;
    s.DateChapterReachedForTimer = engine::DateTime(2024, 3, 1, 8, 0, 0);
    for (int i = 0; i < 120; ++i) s.FlowsAlreadySeen->push_back("Dlg_Skip_" + std::to_string(i));
    for (int i = 0; i < 40; ++i) s.ImagesUnlockedNames->push_back("photo_" + std::to_string(i));
    for (int i = 0; i < 25; ++i) s.PaidChoicesTechNames->push_back("Dlg_Premium_" + std::to_string(i));
    s.ChaptersArray.emplace();
    const char* conversants[8] = {"Lea", "Max", "Nora", "Theo", "Group_Friends", "Mum", "Zodirid", "Unknown"};
    for (int c = 36; c >= 1; --c) {
        ChapterSavedInfo chapter;
        chapter.ChapterTechName = "Interlude_Chapter" + std::to_string(c);
        chapter.ChapterStoryDate = engine::DateTime(2016, 11, 17, 22, 14, 0).AddDays(c);
        chapter.ChapterArticyGlobalVariables = Snapshot(c);
        for (int i = 0; i < 8; ++i) {
            chapter.ConversantButtonPositions.Set(conversants[i], i);
            chapter.ConversantButtonVisibilities.Set(conversants[i], i < 6);
            chapter.ConversantProfilePictureIndex.Set(conversants[i], c % 3);
        }
        s.ChaptersArray->push_back(std::move(chapter));
    }
    CurrentConversationsInfo& cc = s.CurrentConversationsInfo;
    cc.CurrentArticyGlobalVariables = Snapshot(37);
    cc.CurrentStoryDate = engine::DateTime(2016, 12, 24, 21, 0, 0);
    cc.LastConversant = "Lea";
    cc.LastConversationDisplayed = "Lea";
    for (int i = 0; i < 8; ++i) {
        ConversationStructure thread;
        for (int e = 0; e < 625; ++e)
            thread.ChatLog->push_back(
                {"Dlg_Chapter" + std::to_string(e / 18 + 1) + "_" + conversants[i] + "_" + std::to_string(e),
                 static_cast<MessageType>(e % 3), e % 3 == 2 ? "" : "21:14"});
        thread.ConversantButtonPosition = i;
        cc.Conversations.Set(conversants[i], std::move(thread));
    }
    return s;
}

struct Setup {
    EntireSaveStructureNSS record = LateGameRecord();
    std::vector<uint8_t> bytes = *SaveLoad::SaveDataToJSONBytes(record);
    std::string dir;
    Setup() {
        engine::Log::SetConsoleOutput(false);
        std::string pattern = (std::filesystem::temp_directory_path() / "zodirid-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        std::filesystem::create_directories(dir + "/Saves");
    }
    ~Setup() { std::filesystem::remove_all(dir); }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void SaveToFile(benchmark::State& state) {
    Setup& s = Shared();
    const std::string path = s.dir + "/Saves/main_player_nss.save";
    for (auto _ : state) SaveLoad::SaveDataToJSON(s.record, path);
    state.counters["record_bytes"] = static_cast<double>(s.bytes.size());
    state.counters["chat_entries"] = 5000;
}

void FloorWrite(benchmark::State& state) {
    Setup& s = Shared();
    const std::string temp = s.dir + "/floor_temp", target = s.dir + "/floor.save";
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (::write(fd, s.bytes.data(), s.bytes.size()) != static_cast<ssize_t>(s.bytes.size()))
            state.SkipWithError("write");
        ::fsync(fd);
        ::close(fd);
        std::rename(temp.c_str(), target.c_str());
        const int dirFd = ::open(s.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dirFd);
        ::close(dirFd);
    }
    state.counters["record_bytes"] = static_cast<double>(s.bytes.size());
}

// The floor plus keeping a backup, both ways: moving the save aside, or linking it first so the save
// name never goes missing (what SaveDataToJSON does).
void FloorWithBackup(benchmark::State& state) {
    Setup& s = Shared();
    const bool link = state.range(0) == 1;
    const std::string temp = s.dir + "/fb_temp", target = s.dir + "/fb.save", backup = s.dir + "/fb_old.save";
    const std::string linkName = backup + ".tmp";
    engine::Files::WriteAllBytes(target, s.bytes);
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (::write(fd, s.bytes.data(), s.bytes.size()) != static_cast<ssize_t>(s.bytes.size()))
            state.SkipWithError("write");
        ::fsync(fd);
        ::close(fd);
        if (link) {
            ::link(target.c_str(), linkName.c_str());
            std::rename(linkName.c_str(), backup.c_str());
        } else {
            std::rename(target.c_str(), backup.c_str());
        }
        std::rename(temp.c_str(), target.c_str());
        const int dirFd = ::open(s.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dirFd);
        ::close(dirFd);
    }
    state.SetLabel(link ? "link then rename" : "rename aside");
}

void EncodeOnly(benchmark::State& state) {
    Setup& s = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(SaveLoad::SaveDataToJSONBytes(s.record));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes.size()));
}

void LoadFromFile(benchmark::State& state) {
    Setup& s = Shared();
    const std::string path = s.dir + "/Saves/load_player_nss.save";
    engine::Files::WriteAllBytes(path, s.bytes);
    for (auto _ : state) {
        std::optional<EntireSaveStructureNSS> loaded;
        if (!SaveLoad::TryLoadDataFromJSON(path, loaded)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loaded);
    }
}

void DecodeOnly(benchmark::State& state) {
    Setup& s = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(DecodeSaveBson(s.bytes, nullptr));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes.size()));
    // Validated by libbson and then walked again, this took 3.19 ms on the development machine (and
    // 4.2 ms on the one the goal was set on): the one validating walk is to take at most half of that.
    state.counters["before_ms"] = 3.19;
    state.counters["goal_ms"] = 3.19 / 2;
}

// The floor of one write of `bytes`: the file flushed, renamed, the folder flushed.
void FloorOnce(const std::string& dir, const std::vector<uint8_t>& bytes) {
    const std::string temp = dir + "/floor_temp", target = dir + "/floor.save";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    ::fsync(fd);
    ::close(fd);
    std::rename(temp.c_str(), target.c_str());
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dirFd);
    ::close(dirFd);
}

void AddEntry(EntireSaveStructureNSS& record, int n) {
    ConversationStructure* lea = record.CurrentConversationsInfo.Conversations.Find("Lea");
    lea->ChatLog->push_back({"Dlg_Chapter36_Lea_new_" + std::to_string(n), MessageType::Conversant, "21:15"});
    record.LastPositionInFlow = lea->ChatLog->back().EntryTechName;
}

// What the frame pays when it logs an entry: the gather's costly steps as Save does them (the
// saved-chapter stack compared with the record's and copied only when it changed; a fresh snapshot
// of the story variables), then the capture handed to the worker. The worker is idle each time (as
// between two lines of the story), so its write is not waited for here.
void SaveFrame(benchmark::State& state) {
    EntireSaveStructureNSS record = LateGameRecord();
    const std::vector<ChapterSavedInfo> stack(record.ChaptersArray->rbegin(), record.ChaptersArray->rend());
    const VariableSnapshot variables = record.CurrentConversationsInfo.CurrentArticyGlobalVariables;
    SaveCapturer capturer;
    int n = 0;
    for (auto _ : state) {
        AddEntry(record, n++);
        const bool same = record.ChaptersArray && record.ChaptersArray->size() == stack.size() &&
                          std::equal(record.ChaptersArray->begin(), record.ChaptersArray->end(), stack.rbegin());
        if (!same) record.ChaptersArray = std::vector<ChapterSavedInfo>(stack.rbegin(), stack.rend());
        record.CurrentConversationsInfo.CurrentArticyGlobalVariables = variables;
        benchmark::DoNotOptimize(capturer.Capture(record, "unused"));
    }
    state.counters["goal_ms"] = 0.2;
}

// What the worker spends on encoding one save of a capture with one new entry (the saved-chapter
// array unchanged): the EncodeOnly of the worker's path.
void EncodeCapture(benchmark::State& state) {
    EntireSaveStructureNSS record = LateGameRecord();
    SaveCapturer capturer;
    std::vector<uint8_t> out;  // the worker's buffer keeps its room
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AddEntry(record, n++);
        auto capture = capturer.Capture(record, "unused");
        state.ResumeTiming();
        benchmark::DoNotOptimize(EncodeSaveCaptureInto(*capture, out, nullptr));
    }
}

// Back-to-back saves through the worker, each written, in pairs with the floor (the same number of
// bytes with the same flushes) so that both see the disk as it is at that moment: the figure is the
// ratio of the medians.
void SaveThroughput(benchmark::State& state) {
    Setup& s = Shared();
    EntireSaveStructureNSS record = LateGameRecord();
    const std::string path = s.dir + "/Saves/burst_player_nss.save";
    const auto bytes = *SaveLoad::SaveDataToJSONBytes(record);
    std::vector<double> saves, floors;
    int n = 0;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        const auto t0 = Clock::now();
        FloorOnce(s.dir, bytes);
        const auto t1 = Clock::now();
        AddEntry(record, n++);
        SaveLoad::SaveDataToJSONOnWorker(record, path);
        SaveLoad::Flush();
        const auto t2 = Clock::now();
        floors.push_back(ms(t1 - t0));
        saves.push_back(ms(t2 - t1));
    }
    const auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double floorMs = median(floors), saveMs = median(saves);
    state.counters["save_ms"] = saveMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["x_floor"] = saveMs / floorMs;
    state.counters["goal_x_floor"] = 1.5;
}

void SaveCoalescing(benchmark::State& state) {
    Setup& s = Shared();
    EntireSaveStructureNSS record = LateGameRecord();
    const std::string path = s.dir + "/Saves/many_player_nss.save";
    int n = 0;
    const auto before = SaveLoad::WorkerCounts();
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            AddEntry(record, n++);
            SaveLoad::SaveDataToJSONOnWorker(record, path);
        }
        SaveLoad::Flush();
    }
    const auto after = SaveLoad::WorkerCounts();
    state.counters["asked"] = static_cast<double>(after.submitted - before.submitted);
    state.counters["written"] = static_cast<double>(after.written - before.written);
}

void UploadFrame(benchmark::State& state) {
    const bool onWorker = state.range(0) == 1;
    EntireSaveStructureNSS record = LateGameRecord();
    SaveLoad::SetWriteOnWorker(true);
    int n = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AddEntry(record, n++);
        state.ResumeTiming();
        auto encoded = SaveLoad::EncodeForUpload(record, !onWorker);
        state.PauseTiming();
        encoded->Wait();  // the worker's share, not the frame's
        bytes = encoded->Bytes() ? encoded->Bytes()->size() : 0;
        state.ResumeTiming();
    }
    SaveLoad::SetWriteOnWorker(false);
    state.counters["upload_bytes"] = static_cast<double>(bytes);
    state.SetLabel(onWorker ? "on the worker" : "on the frame");
}

}  // namespace

BENCHMARK(SaveToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorWithBackup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeCapture)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveThroughput)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveCoalescing)->Unit(benchmark::kMillisecond);
BENCHMARK(UploadFrame)->Arg(0)->Arg(1)->Iterations(1000)->Unit(benchmark::kMillisecond);
