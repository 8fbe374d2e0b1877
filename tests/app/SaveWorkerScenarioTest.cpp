// The game with its saves on the worker thread: lines are saved as the story goes, and going to the
// background or quitting returns only once the last save asked for is on disk.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ScenarioHarness.h"
#include "engine/Files.h"
#include "game/persistence/SaveLoad.h"

using apptest::Scenario;
using game::EntireSaveStructureNSS;
using game::SaveLoad;

namespace {

std::optional<EntireSaveStructureNSS> SavedRecord() {
    std::optional<EntireSaveStructureNSS> saved;
    SaveLoad::TryLoadDataFromJSON(SaveLoad::SaveFilePath("main"), saved);
    return saved;
}

// Holds the worker's next write at its first step until `Release` (or, should nobody wait for it,
// a helper thread lets it go a moment later, so that a missing wait shows as a stale file).
class HeldWrite {
public:
    HeldWrite() {
        SaveLoad::SetWriteStepHook([this](engine::SafeWriteStep step) {
            if (step != engine::SafeWriteStep::TempOpened) return;
            std::unique_lock lock(mutex);
            if (used) return;
            used = true;
            cv.wait(lock, [&] { return released; });
        });
        helper = std::thread([this] {
            std::unique_lock lock(mutex);
            cv.wait_for(lock, std::chrono::milliseconds(300), [&] { return released; });
            released = true;
            cv.notify_all();
        });
    }
    ~HeldWrite() {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        cv.notify_all();
        helper.join();
        SaveLoad::SetWriteStepHook({});
    }

private:
    std::mutex mutex;
    std::condition_variable cv;
    bool used = false, released = false;
    std::thread helper;
};

struct WorkerOn {
    WorkerOn() { SaveLoad::SetWriteOnWorker(true); }
    ~WorkerOn() {
        SaveLoad::SetWriteOnWorker(false);
        SaveLoad::StopWorker();
    }
};

}  // namespace

TEST(SaveOffTheFrame, TheStorySavesOnTheWorkerAndLeavingWaitsForTheLastSave) {
    WorkerOn worker;
    Scenario s("Clock");
    ASSERT_TRUE(s.WaitForResponse("AnaThread", "C_Two", 300));
    SaveLoad::Flush();
    auto saved = SavedRecord();
    ASSERT_TRUE(saved.has_value()) << "the lines logged so far were saved by the worker";
    EXPECT_EQ(saved->LastPositionInFlow, s.Conversations().currentLastDialogueLogged);
    EXPECT_GT(SaveLoad::WorkerCounts().written, 0u);

    struct Case {
        const char* what;
        void (*leave)(Scenario&);
    } cases[] = {
        {"going to the background", [](Scenario& sc) { sc.session->Pause(); }},
        {"quitting", [](Scenario& sc) { sc.session->Quit(); }},
    };
    int marker = 0;
    for (const Case& c : cases) {
        s.Hub().hasAlreadyRated = (++marker % 2) == 1;
        {
            HeldWrite held;
            SaveLoad::Save("main");
            c.leave(s);
            saved = SavedRecord();
            ASSERT_TRUE(saved.has_value()) << c.what;
            EXPECT_EQ(saved->HasAlreadyRated, s.Hub().hasAlreadyRated) << c.what << ": the save was on disk first";
        }
        if (std::string(c.what) == "going to the background") s.session->Resume();
    }
}
