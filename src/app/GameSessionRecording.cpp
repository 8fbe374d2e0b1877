// GameSession's recording (--record) and replay (--replay). Sections: the internet answers, set-up,
// recording, replay.
//
// A recording keeps the clock's reading at each frame's start and every outside event with the
// frame (and frame phase) it reached the game in: input as fed to engine::Input, the app going to
// the background and back, the window's new sizes, and each internet-time answer. The replay sets
// the manual clock to the same readings and hands the same events in at the same points, so every
// wait, tween and random draw comes out the same.
#include "app/GameSession.h"

#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/KeyboardNavigation.h"
#include "engine/ui/UiSystem.h"
#include "game/chapters/UTime.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <random>

namespace app {
namespace {

using Phase = engine::FramePhase;

// ---- the internet answers ----

// Passes requests on and tells of every answer as it is delivered (on the main thread).
class RecordingWebRequests final : public platform::IWebRequests {
public:
    RecordingWebRequests(std::shared_ptr<platform::IWebRequests> inner,
                         std::function<void(const std::string&, const platform::WebResponse&)> seen)
        : inner(std::move(inner)), seen(std::move(seen)) {}
    void Get(const std::string& url, platform::WebCallback done) override {
        inner->Get(url, [seen = seen, url, done = std::move(done)](const platform::WebResponse& answer) {
            if (seen) seen(url, answer);
            if (done) done(answer);
        });
    }

private:
    std::shared_ptr<platform::IWebRequests> inner;
    std::function<void(const std::string&, const platform::WebResponse&)> seen;
};

// Holds every request until the recording's answer for it comes due; the n-th answer of the
// recording goes to the n-th request, as in the recorded run.
class ReplayWebRequests final : public platform::IWebRequests {
public:
    void Get(const std::string& url, platform::WebCallback done) override { waiting.push_back({url, std::move(done)}); }
    // Delivers `event`'s answer to the oldest waiting request, through the loop's queue.
    void Deliver(const RecordedEvent& event, engine::FrameLoop& loop) {
        if (waiting.empty()) {
            engine::Log::Warning("[Replay] Frame {0}: the recording has an internet answer that nothing asked for "
                                 "(the replay no longer follows the recorded run)",
                                 event.frame);
            return;
        }
        Request request = std::move(waiting.front());
        waiting.pop_front();
        if (request.url != event.url)
            engine::Log::Warning("[Replay] Frame {0}: the game asked {1} where the recorded run asked {2}", event.frame,
                                 request.url, event.url);
        loop.Queue().Post([done = std::move(request.done), answer = event.answer] {
            if (done) done(answer);
        });
    }

private:
    struct Request {
        std::string url;
        platform::WebCallback done;
    };
    std::deque<Request> waiting;
};

std::string Hex(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", v);
    return buffer;
}

double FromHex(const std::string& text, double fallback) {
    if (text.empty()) return fallback;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end && *end == '\0' ? v : fallback;
}

// The device zone: TZ when set, else the zone /etc/localtime names.
std::string DeviceTimeZone() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) return tz;
    std::error_code ignored;
    const std::filesystem::path target = std::filesystem::read_symlink("/etc/localtime", ignored);
    const std::string text = target.string();
    const size_t at = text.find("zoneinfo/");
    return at == std::string::npos ? std::string() : text.substr(at + 9);
}

// The data folder's files a run starts from (IsReplayedDataFile).
std::vector<RecordedFile> SnapshotDataFolder(const std::string& folder) {
    std::vector<RecordedFile> files;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return files;
    constexpr uintmax_t kMaxFile = uintmax_t{8} << 20;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
        const std::string relative = std::filesystem::relative(it->path(), folder, error).generic_string();
        if (error || relative.empty() || !IsReplayedDataFile(relative)) continue;
        if (it->file_size(error) > kMaxFile) {
            engine::Log::Warning("[Record] {0} is too large to go into the recording; the replay starts without it",
                                 relative);
            continue;
        }
        auto bytes = engine::Files::ReadAllBytes(it->path().string());
        if (bytes) files.push_back({relative, std::move(*bytes)});
    }
    std::sort(files.begin(), files.end(), [](const RecordedFile& a, const RecordedFile& b) { return a.path < b.path; });
    return files;
}

}  // namespace

struct GameSession::ReplayState {
    // Replay: the events by frame, the one being played, and the UI the recorded run had.
    std::vector<RecordedEvent> events;
    size_t next = 0;
    std::vector<RecordedEvent> thisFrame;
    std::shared_ptr<ReplayWebRequests> web;
    std::unique_ptr<engine::Renderer> renderer;
    std::unique_ptr<engine::UiSystem> ui;
    // The keyboard's navigation over that UI, as the window had it (recorded Tab and Enter replay).
    std::unique_ptr<engine::KeyboardNavigation> keys;
    engine::FrameLoop::PhaseHandlerId inputHandler = 0, updateHandler = 0;
    // Recording: the handler that writes each frame's clock reading.
    engine::FrameLoop::PhaseHandlerId frameHandler = 0;
};

// ---- set-up ----

void GameSession::SetUpReplay() {
    replayState = std::make_shared<ReplayState>();
    if (!settings.replay) {
        // The random source of the engine (animations' variety) from a seed the recording keeps.
        randomSeed = (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
        engine::Random::Seed(randomSeed);
        return;
    }
    const SessionRecording& r = *settings.replay;
    randomSeed = std::strtoull(r.Setting("random-seed", "0").c_str(), nullptr, 10);
    engine::Random::Seed(randomSeed);
    replayState->events = r.events;
    std::stable_sort(replayState->events.begin(), replayState->events.end(),
                     [](const RecordedEvent& a, const RecordedEvent& b) { return a.frame < b.frame; });
    // The screen the recorded run had, and its UI: the input handler goes first so the UI system
    // sees the events fed in its frame.
    int width = 540, height = 960;
    std::sscanf(r.Setting("screen", "540x960").c_str(), "%dx%d", &width, &height);
    width = std::clamp(width, 1, 16384), height = std::clamp(height, 1, 16384);
    engine::Screen::SetSize(width, height);
    replayState->inputHandler = loop->AddPhaseHandler(Phase::Input, [this] { ReplayPhase(true); });
    replayState->updateHandler = loop->AddPhaseHandler(Phase::Update, [this] { ReplayPhase(false); });
    if (r.Setting("ui") == "1") {
        replayState->ui = std::make_unique<engine::UiSystem>(*loop);
        replayState->keys = std::make_unique<engine::KeyboardNavigation>(*loop, *replayState->ui);
        if (r.Setting("visuals") == "1") {
            replayState->renderer = engine::Renderer::Offscreen(width, height);
            replayState->ui->SetRenderer(replayState->renderer.get());
        }
        replayState->ui->drawEnabled = false;
    }
    engine::Input::Instance().Reset();
}

// ---- recording ----

bool GameSession::BeginRecording() {
    if (settings.replay) {
        // The recorded run's wall clock and internet answers, in place of this machine's.
        wallAtStart = FromHex(settings.replay->Setting("wall-start"), wallAtStart);
        replayState->web = std::make_shared<ReplayWebRequests>();
        game::UTime::SetWebRequests(replayState->web);
        return true;
    }
    if (settings.recordFile.empty()) return true;
    if (loop->GetTime().frameCount != 0)
        engine::Log::Warning("[Record] The frame loop ran {0} frames before the session began; the replay starts at "
                             "the session's first",
                             loop->GetTime().frameCount);
    SessionRecording header;
    header.storyHash = HashFile(settings.storyFile);
    header.configHash = HashFile(settings.configFile);
    header.clockStart = loop->StartReading();
    auto& s = header.settings;
    s["timing-seed"] = std::to_string(settings.timingSeed);
    s["random-seed"] = std::to_string(randomSeed);
    s["autoplay"] = settings.autoplaySeed ? std::to_string(*settings.autoplaySeed) : "";
    s["autoplay-spend"] = Hex(settings.autoplaySpend);
    s["time-scale"] = Hex(settings.timeScale);
    s["language"] = settings.language;
    s["device-language"] = engine::Device::SystemLanguageCode();
    s["chat-speed"] = settings.chatSpeed;
    s["time-zone"] = DeviceTimeZone();
    s["wall-start"] = Hex(wallAtStart);
    s["screen"] = std::to_string(engine::Screen::Width()) + "x" + std::to_string(engine::Screen::Height());
    s["ui"] = settings.recordWithUi ? "1" : "0";
    s["visuals"] = settings.withVisuals ? "1" : "0";
    s["consent-mode"] = std::to_string(static_cast<int>(settings.consentMode));
    s["consent-sheet"] = settings.consentSheet ? "1" : "0";
    header.files = SnapshotDataFolder(engine::Files::PersistentDataPath());
    if (!recorder.Open(settings.recordFile, header, &error)) return false;
    engine::Log::Info("[Record] Recording this session to {0} ({1} data files at the start)", settings.recordFile,
                      header.files.size());

    engine::Input::Instance().SetFeedObserver([this](const engine::FedInput& input) {
        // Fed in the input phase, the event is this frame's; fed at any other time, the next one's.
        const bool now = loop->CurrentPhase() == Phase::Input;
        RecordedEvent e = RecordedEvent::Of(RecordedEvent::Kind::Input);
        e.frame = loop->GetTime().frameCount + (now ? 0 : 1);
        e.phase = static_cast<int>(now ? Phase::Input : Phase::Idle);
        e.input = input;
        RecordEvent(std::move(e));
    });
    replayState->frameHandler = loop->AddPhaseHandler(Phase::Input, [this] { recorder.Frame(loop->FrameReading()); });
    // Every internet-time answer, as it reaches the game.
    std::shared_ptr<platform::IWebRequests> inner = internetClock;
    if (!inner) {
        engine::FrameLoop* frameLoop = loop;
        inner = platform::MakeWebRequests(
            [frameLoop](std::function<void()> action) { frameLoop->Queue().Post(std::move(action)); });
    }
    game::UTime::SetWebRequests(std::make_shared<RecordingWebRequests>(
        inner, [this](const std::string& url, const platform::WebResponse& answer) {
            RecordedEvent e = RecordedEvent::Of(RecordedEvent::Kind::InternetAnswer);
            e.url = url;
            e.answer = answer;
            RecordEvent(std::move(e));
        }));
    return true;
}

uint64_t GameSession::EventFrame() const {
    const uint64_t frame = loop->GetTime().frameCount;
    return loop->CurrentPhase() == Phase::Idle ? frame + 1 : frame;
}

void GameSession::RecordEvent(RecordedEvent event) {
    if (!recorder.IsOpen()) return;
    if (event.kind != RecordedEvent::Kind::Input) {
        event.frame = EventFrame();
        event.phase = static_cast<int>(loop->CurrentPhase());
    }
    recorder.Event(event);
}

void GameSession::RecordResize(int width, int height) {
    RecordedEvent e = RecordedEvent::Of(RecordedEvent::Kind::Resize);
    e.width = width;
    e.height = height;
    RecordEvent(std::move(e));
}

void GameSession::EndRecording() {
    if (!recorder.IsOpen()) return;
    engine::Input::Instance().SetFeedObserver(nullptr);
    if (replayState && replayState->frameHandler) loop->RemovePhaseHandler(replayState->frameHandler);
    replayState->frameHandler = 0;
    recorder.Close();
    engine::Log::Info("[Record] The recording {0} is complete ({1} frames)", settings.recordFile,
                      loop->GetTime().frameCount);
}

// ---- replay ----

// The replay's UI leaves the loop before the scene goes.
void GameSession::DropReplay() {
    if (!replayState) return;
    if (replayState->inputHandler) loop->RemovePhaseHandler(replayState->inputHandler);
    if (replayState->updateHandler) loop->RemovePhaseHandler(replayState->updateHandler);
    replayState->inputHandler = replayState->updateHandler = 0;
    replayState->keys.reset();
    replayState->ui.reset();
    replayState->renderer.reset();
}

// Hands in the recorded events of the frame now starting at the points they reached the recorded
// run: in the input phase what came between frames or in the input phase (and every internet
// answer, into the queue the update phase runs), in the update phase what came later in the frame.
void GameSession::ReplayPhase(bool inputPhase) {
    ReplayState& r = *replayState;
    const uint64_t frame = loop->GetTime().frameCount;
    if (inputPhase) {
        r.thisFrame.clear();
        while (r.next < r.events.size() && r.events[r.next].frame < frame) ++r.next;  // none: read in order
        while (r.next < r.events.size() && r.events[r.next].frame == frame) r.thisFrame.push_back(r.events[r.next++]);
    }
    for (const RecordedEvent& e : r.thisFrame) {
        const bool early = e.phase == static_cast<int>(Phase::Input) || e.phase == static_cast<int>(Phase::Idle);
        // Answers go into the queue in the input phase, so the update phase delivers them as it did.
        const bool due = e.kind == RecordedEvent::Kind::InternetAnswer ? inputPhase : inputPhase == early;
        if (!due) continue;
        switch (e.kind) {
            case RecordedEvent::Kind::Input: engine::Input::Instance().Feed(e.input); break;
            case RecordedEvent::Kind::Pause: Pause(); break;
            case RecordedEvent::Kind::Resume: Resume(); break;
            case RecordedEvent::Kind::Resize:
                if (r.renderer) r.renderer->Resize(e.width, e.height);
                engine::Screen::SetSize(e.width, e.height);
                break;
            case RecordedEvent::Kind::InternetAnswer:
                if (r.web) r.web->Deliver(e, *loop);
                break;
        }
    }
}

}  // namespace app
