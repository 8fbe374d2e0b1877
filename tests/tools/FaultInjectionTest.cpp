// The save path under faults: a small saving program (tools/faultshim/SaveCycle.cpp) runs under the
// LD_PRELOAD shim that fails or kills it at each of its file-system calls on the save folder, and
// the game itself is killed at random moments. After every run a save must load, hold every entry
// of the last save that was done and no entry twice, keep the files set aside as they were, and
// every injected fault must have been reported.
//
// `make test` runs a short form; `make soak` (ZODIRID_SOAK=1) runs every error and 1,000 kill cycles.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/TestDirectory.h"
#include "game/persistence/SaveLoad.h"

#if defined(ZODIRID_FAULTSHIM)

using engine::Files;
using game::SaveFileCondition;
using game::SaveLoad;
using testing_support::TestDirectory;

namespace {

bool Soak() {
    const char* s = std::getenv("ZODIRID_SOAK");
    return s && *s && std::string(s) != "0";
}

struct ChildRun {
    int status = 0;
    std::string output;
};

// Runs `argv` with `env` added to the environment; its standard output is collected. With
// `killAfterMs`, the child is killed that long after it starts, or after its output first holds
// `killFrom` when given (on a busy machine a start-up can take longer than any fixed delay); its
// standard error is then collected too.
ChildRun Exec(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
         int killAfterMs = -1, const std::string& killFrom = {}) {
    int fds[2];
    if (pipe(fds) != 0) return {-1, ""};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        if (!killFrom.empty()) dup2(fds[1], 2);  // the game logs on its standard error
        close(fds[0]);
        close(fds[1]);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    const auto startKiller = [pid, killAfterMs] {
        std::thread killer([pid, killAfterMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
            kill(pid, SIGKILL);  // the child is not waited for yet: its pid is not reused
        });
        killer.detach();
    };
    bool killerStarted = false;
    if (killAfterMs >= 0 && killFrom.empty()) {
        startKiller();
        killerStarted = true;
    }
    ChildRun r;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
        r.output.append(buffer, static_cast<size_t>(n));
        if (killAfterMs >= 0 && !killerStarted && r.output.find(killFrom) != std::string::npos) {
            startKiller();
            killerStarted = true;
        }
    }
    close(fds[0]);
    waitpid(pid, &r.status, 0);
    return r;
}

std::map<std::string, std::string> ShimEnv(const std::string& saves) {
    return {{"LD_PRELOAD", ZODIRID_FAULTSHIM},
            {"ZODIRID_FAULT_DIR", saves},
            // The shim comes before the sanitizers' runtime; nothing leaks that a killed run leaves.
            {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}};
}

// Whether the cycles write on the save worker (as the game does) or at once.
bool cyclesOnWorker = false;

ChildRun Cycle(const std::string& dataDir, int saves, std::map<std::string, std::string> env = {}) {
    std::vector<std::string> argv = {ZODIRID_SAVE_CYCLE, dataDir, std::to_string(saves)};
    if (cyclesOnWorker) argv.push_back("worker");
    return Exec(argv, env);
}

int LastSaved(const std::string& output) {
    int last = -1;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("SAVED ", 0) == 0) last = std::stoi(line.substr(6));
    return last;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::vector<std::vector<uint8_t>> AllFiles(const std::string& dir) {
    std::vector<std::vector<uint8_t>> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (auto bytes = Files::ReadAllBytes(e.path().string())) found.push_back(*bytes);
    return found;
}

// Empty when the folder is as it must be after any run: a loadable save whose entries are E_0..E_m-1
// with m >= `minEntries`, and `kept` (a damaged file of the start) still somewhere, byte for byte.
std::string Check(const std::string& dataDir, int minEntries, const std::vector<uint8_t>& kept) {
    Files::SetPersistentDataPath(dataDir);
    engine::Log::SetEnabled(false);
    SaveLoad::SetErrorReporter([](const std::string&, const std::string&) {});
    const std::string path = SaveLoad::SaveFilePath("main");
    std::optional<game::EntireSaveStructureNSS> save, backup;
    const SaveFileCondition s = SaveLoad::ReadSaveFile(path, save);
    const SaveFileCondition b = SaveLoad::ReadSaveFile(SaveLoad::GetBackupFile(path), backup);
    engine::Log::SetEnabled(true);
    SaveLoad::SetErrorReporter({});
    Files::SetPersistentDataPath("");
    const auto* best = s == SaveFileCondition::Sound ? &save : b == SaveFileCondition::Sound ? &backup : nullptr;
    if (!best) return "no loadable save (save " + std::to_string(static_cast<int>(s)) + ", backup " +
                      std::to_string(static_cast<int>(b)) + ")";
    const auto* lea = (*best)->CurrentConversationsInfo.Conversations.Find("Lea");
    const size_t entries = lea ? lea->ChatLog->size() : 0;
    for (size_t i = 0; i < entries; ++i)
        if ((*lea->ChatLog)[i].EntryTechName != "E_" + std::to_string(i))
            return "entry " + std::to_string(i) + " is " + (*lea->ChatLog)[i].EntryTechName;
    if (static_cast<int>(entries) < minEntries)
        return "lost entries: " + std::to_string(entries) + " loaded, " + std::to_string(minEntries) + " were saved";
    if (!kept.empty()) {
        const auto files = AllFiles(Files::DirectoryName(path));
        if (std::find(files.begin(), files.end(), kept) == files.end()) return "the damaged file was overwritten";
    }
    return {};
}

// The folder at the start of a run: two saves, and maybe a damaged save in front of the good backup.
std::vector<uint8_t> Prepare(const std::string& dataDir, bool damaged) {
    std::filesystem::remove_all(dataDir);
    Cycle(dataDir, 3);
    if (!damaged) return {};
    Files::SetPersistentDataPath(dataDir);
    const std::string path = SaveLoad::SaveFilePath("main");
    Files::SetPersistentDataPath("");
    auto bytes = *Files::ReadAllBytes(path);
    bytes.resize(bytes.size() * 2 / 3);
    Files::WriteAllBytes(path, bytes);
    return bytes;
}

}  // namespace

TEST(FaultInjection, EveryCallFailingOnceOrFromThenOnIsReportedAndLosesNothing) {
    TestDirectory dir;
    const std::string data = dir / "data", saves = dir / "data/Saves", log = dir / "calls.log";
    // The short form: an I/O error; the soak: every error a disk gives.
    std::vector<std::string> errors = {"EIO"};
    if (Soak()) errors.insert(errors.end(), {"ENOSPC", "EACCES", "EROFS", "EDQUOT"});
    size_t runs = 0, faults = 0, unreported = 0;
    for (bool damaged : {false, true}) {
        Prepare(data, damaged);
        auto env = ShimEnv(saves);
        env["ZODIRID_FAULT_LOG"] = log;
        std::filesystem::remove(log);
        const ChildRun counted = Cycle(data, 2, env);
        ASSERT_EQ(LastSaved(counted.output), damaged ? 4 : 5) << counted.output;
        std::ifstream in(log);
        const long calls = std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
        ASSERT_GT(calls, 10) << "the shim counts the save folder's calls";
        for (const std::string& error : errors) {
            for (const char* mode : {"once", "persist"}) {
                for (long at = 1; at <= calls; ++at) {
                    const auto kept = Prepare(data, damaged);
                    const int before = damaged ? 2 : 3;
                    auto faultEnv = ShimEnv(saves);
                    faultEnv["ZODIRID_FAULT_AT"] = std::to_string(at);
                    faultEnv["ZODIRID_FAULT_ERRNO"] = error;
                    faultEnv["ZODIRID_FAULT_MODE"] = mode;
                    faultEnv["ZODIRID_FAULT_LOG"] = log;
                    std::filesystem::remove(log);
                    const ChildRun r = Cycle(data, 2, faultEnv);
                    ++runs;
                    const std::string what = std::string(damaged ? "from a damaged save, " : "") + error + " " +
                                             mode + " at call " + std::to_string(at);
                    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << what << "\n" << r.output;
                    std::ifstream calls(log);
                    std::string text((std::istreambuf_iterator<char>(calls)), std::istreambuf_iterator<char>());
                    const bool injected = text.find("FAULT") != std::string::npos;
                    faults += injected;
                    const bool reported = Count(r.output, "REPORT ") > 0;
                    if (injected && !reported) {
                        ++unreported;
                        ADD_FAILURE() << what << ": a fault nobody reported\n" << text << r.output;
                    }
                    const std::string problem = Check(data, std::max(before, LastSaved(r.output)), kept);
                    EXPECT_EQ(problem, "") << what << "\n" << r.output;
                }
            }
        }
    }
    std::printf("[fault table] %zu runs, %zu injected faults, %zu unreported\n", runs, faults, unreported);
}

void KillAtEveryCall(bool onWorker) {
    cyclesOnWorker = onWorker;
    struct Back {
        ~Back() { cyclesOnWorker = false; }
    } back;
    TestDirectory dir;
    const std::string data = dir / "data", saves = dir / "data/Saves", log = dir / "calls.log";
    size_t kills = 0;
    for (bool damaged : {false, true}) {
        Prepare(data, damaged);
        auto env = ShimEnv(saves);
        env["ZODIRID_FAULT_LOG"] = log;
        std::filesystem::remove(log);
        Cycle(data, 2, env);
        std::ifstream in(log);
        const long calls = std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
        for (long at = 1; at <= calls; ++at) {
            const auto kept = Prepare(data, damaged);
            auto killEnv = ShimEnv(saves);
            killEnv["ZODIRID_FAULT_KILL_AT"] = std::to_string(at);
            const ChildRun r = Cycle(data, 2, killEnv);
            const std::string what =
                std::string(damaged ? "from a damaged save, " : "") + "killed at call " + std::to_string(at);
            ASSERT_TRUE(WIFSIGNALED(r.status)) << what;
            ++kills;
            const int saved = std::max(damaged ? 2 : 3, LastSaved(r.output));
            EXPECT_EQ(Check(data, saved, kept), "") << what << "\n" << r.output;
            // The relaunch: it finds what was saved and goes on saving.
            const ChildRun next = Cycle(data, 1);
            EXPECT_EQ(Count(next.output, "REPORT Error in SaveDataToJSON"), 0u) << what << "\n" << next.output;
            EXPECT_EQ(Check(data, saved + 1, kept), "") << what << ", then relaunched\n" << next.output;
        }
    }
    std::printf("[kill table%s] %zu kills, one after each call of the save path\n", onWorker ? ", save worker" : "",
                kills);
}

// A sick disk: every open (or every close) in the save folder fails from some call on, while the
// other calls work (a rename would go through). A read error never moves a file aside: the next
// launch on a healthy disk loads the newest good save, never an older backup or a new game.
TEST(FaultInjection, ASickDiskNeverSetsTheNewestGoodSaveAside) {
    TestDirectory dir;
    const std::string data = dir / "data", saves = dir / "data/Saves";
    struct Case {
        const char* what;
        const char* call;
        int from;  // the first failing call of that name (1: the start-up read's)
    };
    const Case cases[] = {
        {"every open from the first save on", "open", 2},
        {"every close from the first save on", "close", 2},
        {"every open from launch on", "open", 1},
        {"every close from launch on", "close", 1},
    };
    for (const Case& c : cases) {
        Prepare(data, false);  // three saves: E_0..E_2, the backup two
        auto env = ShimEnv(saves);
        env["ZODIRID_FAULT_ONLY"] = c.call;
        env["ZODIRID_FAULT_AT"] = std::to_string(c.from);
        env["ZODIRID_FAULT_MODE"] = "persist";
        const ChildRun r = Cycle(data, 3, env);
        ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << c.what << "\n" << r.output;
        EXPECT_GT(Count(r.output, "REPORT "), 0u) << c.what << ": the failures are reported";
        // A close that fails after a complete read loses nothing: the launch still loads the newest save.
        if (std::string_view(c.call) == "close") {
            EXPECT_NE(r.output.find("LOADED 3"), std::string::npos) << c.what << "\n" << r.output;
        }
        std::vector<std::string> aside;
        for (const auto& e : std::filesystem::directory_iterator(saves))
            if (e.path().filename().string().find("-20") != std::string::npos) aside.push_back(e.path().filename());
        EXPECT_TRUE(aside.empty()) << c.what << ": nothing set aside, e.g. " << (aside.empty() ? "" : aside[0]);
        EXPECT_EQ(Check(data, 3, {}), "") << c.what << "\n" << r.output;
        // The next launch, on a healthy disk, starts from the newest good save.
        const ChildRun next = Cycle(data, 0);
        EXPECT_NE(next.output.find("LOADED 3"), std::string::npos) << c.what << "\n" << next.output;
    }
}

TEST(FaultInjection, AKillAtEveryCallLeavesALoadableSaveAndTheNextRunGoesOn) {
    KillAtEveryCall(false);
}

// The same with each save captured and written on the save worker, as the game does.
TEST(FaultInjection, AKillAtEveryCallOfTheSaveWorkerLeavesALoadableSaveAndTheNextRunGoesOn) {
    KillAtEveryCall(true);
}

// The game itself, killed at random moments of a headless autoplay run and launched again on the
// same folder, cycle after cycle: each thread's saved log only ever grows, and never repeats itself.
TEST(KillCycle, TheGameKilledAtRandomMomentsNeverLosesOrRepeatsAnEntry) {
    TestDirectory dir;
    const std::string data = dir / "data";
    const int cycles = Soak() ? 1000 : 12;
    std::mt19937 random(20261224);
    std::map<std::string, std::vector<std::string>> previous;
    std::optional<std::string> previousChapter;
    int unloadable = 0, lost = 0, repeated = 0, withSave = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // Sometimes a fresh game, to kill it in its first saves too.
        if (cycle % 100 == 0) {
            std::filesystem::remove_all(data);
            previous.clear();
            previousChapter.reset();
        }
        // Counted from the run's first save (its first "Saving NSS" line, logged as the save begins),
        // so a slow start on a busy machine still leaves the kill among the saves.
        const int killAfter = std::uniform_int_distribution<int>(0, 380)(random);
        Exec({ZODIRID_GAME, "--headless", "--autoplay", std::to_string(7 + cycle % 3), "--run-for", "1000000",
              "--data-dir", data},
             {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}}, killAfter,
             "Saving NSS");
        Files::SetPersistentDataPath(data);
        engine::Log::SetEnabled(false);
        SaveLoad::SetErrorReporter([](const std::string&, const std::string&) {});
        std::optional<game::EntireSaveStructureNSS> loaded;
        const std::string path = SaveLoad::SaveFilePath("main");
        const bool exists = Files::FileExists(path) || Files::FileExists(SaveLoad::GetBackupFile(path));
        const bool ok = SaveLoad::TryLoadLocalSaveInStructureNSS(loaded, "main") &&
                        SaveLoad::ReadSaveFile(path, loaded) != SaveFileCondition::Damaged;
        engine::Log::SetEnabled(true);
        SaveLoad::SetErrorReporter({});
        Files::SetPersistentDataPath("");
        if (!exists) continue;
        ++withSave;
        if (!ok || !loaded) {
            ++unloadable;
            ADD_FAILURE() << "cycle " << cycle << ": no loadable save";
            continue;
        }
        // A new chapter begins with empty threads: the logs grow again from there.
        if (loaded->CurrentChapter != previousChapter) previous.clear();
        previousChapter = loaded->CurrentChapter;
        std::map<std::string, std::vector<std::string>> now;
        for (const auto& [name, thread] : loaded->CurrentConversationsInfo.Conversations) {
            auto& names = now[name];
            for (const auto& e : *thread.ChatLog) names.push_back(e.EntryTechName);
            for (size_t i = 1; i < names.size(); ++i)
                if (names[i] == names[i - 1]) {
                    ++repeated;
                    ADD_FAILURE() << "cycle " << cycle << ": " << name << " holds " << names[i] << " twice in a row";
                }
            const auto& before = previous[name];
            if (names.size() < before.size() || !std::equal(before.begin(), before.end(), names.begin())) {
                ++lost;
                ADD_FAILURE() << "cycle " << cycle << ": " << name << " lost entries (" << before.size() << " -> "
                              << names.size() << ")";
            }
        }
        previous = std::move(now);
    }
    std::printf("[kill cycle] %d cycles, %d with a save: %d unloadable, %d with lost entries, %d repeats\n", cycles,
                withSave, unloadable, lost, repeated);
    // A run that never got as far as a save checked nothing (a game that cannot start, say).
    EXPECT_GT(withSave, cycles / 2) << "most cycles must have saved before they were killed";
}

#endif
