// A thread switch on the game's own conversation screen (the headless game on the starter story,
// laid out at 540 x 960): two conversants with 20,000 messages each, and the switch from one to the
// other: every line of the old thread back to the template pool, the new thread's first lines out
// of it and initialised (a long thread is built over the next frames, while its content is still
// faded out). Goal: at most 16 ms. The frames after it (that build the rest, lay it out and cull
// it) are not in that time: the slowest of them is printed beside it, with the frames the thread
// took to build.
#include "app/GameSession.h"
#include "engine/ui/Canvas.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/ui/UiSystem.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/ui/ConversationDisplayManager.h"

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

namespace {

constexpr size_t kMessages = 20000;

void BM_ThreadSwitch(benchmark::State& state) {
    engine::Log::SetEnabled(false);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    const std::string dataDir = "/tmp/zodirid-bench-thread-switch";
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
    engine::Files::SetPersistentDataPath(dataDir);
    engine::Screen::SetSize(540, 960);
    app::SessionSettings settings;
    settings.configFile = std::string(ZODIRID_CONTENT_DIR) + "/game.json";
    settings.storyFile = std::string(ZODIRID_GENERATED_CONTENT_DIR) + "/story/story.json";
    settings.backgroundLoad = false;
    settings.autoplaySeed = 1;  // the bot takes the game past its start
    app::GameSession session(settings);
    if (!session.Begin()) {
        state.SkipWithError(session.Error().c_str());
        return;
    }
    engine::UiSystem ui(session.Loop());
    // Until the story has logged a first message somewhere: its entry fills both long threads.
    game::NpcInfo* first = nullptr;
    for (int frame = 0; frame < 30 * 600 && !first && !session.Finished(); ++frame) {
        session.Step();
        game::GameManager* hub = session.Scene() ? session.Scene()->hub : nullptr;
        if (!hub || !hub->gameLoadedAndStarted || !hub->conversationManager) continue;
        for (game::NpcInfo* npc : hub->conversationManager->npcsInfoArray)
            if (npc && npc->chatLog && !npc->chatLog->empty()) first = npc;
    }
    game::ConversationDisplayManager* screen = session.Scene() ? session.Scene()->screen : nullptr;
    game::NpcInfo* second = nullptr;
    if (first && screen)
        for (game::NpcInfo* npc : session.Scene()->hub->conversationManager->npcsInfoArray)
            if (npc && npc != first) second = npc;
    if (!first || !second) {
        state.SkipWithError("the starter story logged no message, or has a single conversant");
        return;
    }
    const game::DialogueEntryLogged entry = first->chatLog->front();
    for (game::NpcInfo* npc : {first, second}) {
        auto log = std::make_shared<game::ChatLogList>(kMessages, entry);
        npc->chatLog = log;
    }
    screen->DisplayConversation(first);
    session.RunFor(0.5);
    game::NpcInfo* next = second;
    double slowestFrame = 0;
    int buildFrames = 0;
    for (auto _ : state) {
        screen->DisplayConversation(next);
        state.PauseTiming();
        // The frames that build the rest of the thread (its content still faded out) and lay it out.
        for (int frame = 0; frame < 60; ++frame) {
            const bool building = screen->ThreadStillBuilding();
            const auto start = std::chrono::steady_clock::now();
            session.Step();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            slowestFrame = std::max(slowestFrame, ms);
            buildFrames += building;
        }
        session.RunFor(0.2);  // laid out and culled before the next switch
        next = next == first ? second : first;
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(screen->instantiatedLines.size());
    state.counters["frames_building"] = static_cast<double>(buildFrames) / static_cast<double>(state.iterations());
    state.counters["slowest_frame_after_ms"] = slowestFrame;
    state.counters["goal_ms"] = 16;
    engine::Log::SetEnabled(true);
}
BENCHMARK(BM_ThreadSwitch)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
