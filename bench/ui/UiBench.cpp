// UI benchmarks: a scroll view holding 20,000 text bubbles with emoji, laid out and drawn offscreen
// (540 x 960, the demo window), with off-screen bubbles deactivated by a culling pass like the
// conversation screen's (spacers stand in for the culled heights).
//   BM_ThreadFrame      one frame (input, update, layout, drawing) after the first, content still
//   BM_ThreadScrolling  one frame while the thread scrolls a little every frame
//   BM_AddBubble        adding one bubble at the end and the frame that lays it out and draws it
//                       (the bubble's own cost is this minus BM_ThreadFrame; a software target moves
//                       the drawn thread up and draws only the strip below it)
//   .../over_picture:1  the same two over a picture, as the conversation screen draws its thread: the
//                       picture stays while the thread moves, so what moved is drawn again (the
//                       picture copied without blending, nothing drawn under it)
//   BM_TypingDots       one frame of a still thread with a small animated image (a software target
//                       draws only the rectangle that changed; a window without a GPU draws so too)
//   BM_CullPass         one culling pass over the 20,000 rows (runs after the content moved 45 units);
//                       lines_looked_at says how many rows it had to look at
#include "engine/FrameLoop.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiSystem.h"
#include "game/ui/ConversationCulling.h"
#include "game/ui/Widgets.h"

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace engine;

// The thread's length: a long late-game thread.
constexpr int kBubbles = 20000;

const char* const kLines[] = {
    "Hey! Are you still up? 🌙",
    "I found the café we talked about. Tiny place, <b>amazing</b> pasta, and the owner sings 🍝🎶",
    "<size=200%>😍</size>",
    "Zoé says it's the best in town. Ça a l'air génial! Friday at eight?",
    "You earned 5 <sprite name=gold_kisses> gold kisses!",
    "<color=#e0457b>Friday</color> works ✨ <size=80%>(but you pick the wine)</size>",
};

// Deactivates rows far outside the viewport and keeps their heights in two spacers, with the
// conversation screen's culling (the shown rows found by their places, not a pass over every row).
class Culler : public Behaviour {
public:
    ScrollRect* scroll = nullptr;
    Node* viewport = nullptr;
    LayoutElement* before = nullptr;
    LayoutElement* after = nullptr;
    std::vector<Node*> rows;
    game::ThreadCulling culling;

    float lastY = -1e9f;

protected:
    void Update() override { Cull(); }

public:
    void Cull() {
        // Like the conversation screen: a pass only after the content moved 45 units.
        const float y = scroll->content->Rect().anchoredPosition.y;
        if (std::fabs(y - lastY) < 45) return;
        lastY = y;
        const RectF view = WorldRect(viewport);
        const auto heights = culling.Cull(rows, view.y, view.YMax(), 50, 12);
        before->minHeight = heights.above;
        after->minHeight = heights.below;
    }
};

struct ThreadFixture {
    ManualLoop loop;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<UiSystem> ui;
    Node* content = nullptr;
    ScrollRect* scroll = nullptr;
    Culler* culler = nullptr;
    int added = 0;

    // `picture`: the thread over a picture, as the conversation screen's background.
    explicit ThreadFixture(int bubbles, bool picture = false) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        renderer = Renderer::Offscreen(540, 960);
        Screen::SetSize(540, 960);
        ui = std::make_unique<UiSystem>(loop.loop);
        ui->SetRenderer(renderer.get());
        // As the app does: the recorded frame is carried out (or skipped as unchanged) and shown.
        loop.loop.AddPhaseHandler(FramePhase::Render, [this] { renderer->Present(); });
        Node* canvas = loop.Root()->AddChild("Canvas");
        canvas->AddComponent<Canvas>();
        if (picture) {
            Node* ground = canvas->AddChild("Picture");
            ground->Rect().anchorMin = {0, 0};
            ground->Rect().anchorMax = {1, 1};
            ground->AddComponent<Image>()->SetSprite("threads/leo");
        }
        Node* view = canvas->AddChild("View");
        view->Rect().anchorMin = {0, 0};
        view->Rect().anchorMax = {1, 1};
        view->Rect().sizeDelta = {0, -400};
        view->AddComponent<RectMask>();
        view->AddComponent<Image>()->color = {1, 1, 1, 0};
        content = view->AddChild("Content");
        content->Rect().anchorMin = {0, 1};
        content->Rect().anchorMax = {1, 1};
        content->Rect().pivot = {0.5f, 1};
        auto* column = content->AddComponent<VerticalLayoutGroup>();
        column->spacing = 12;
        column->padding = {40, 40, 40, 40};
        column->childForceExpandWidth = true;
        content->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
        scroll = view->AddComponent<ScrollRect>();
        scroll->content = content;
        culler = canvas->AddComponent<Culler>();
        culler->scroll = scroll;
        culler->viewport = view;
        culler->before = content->AddChild("Before")->AddComponent<LayoutElement>();
        for (int i = 0; i < bubbles; ++i) AddBubble();
        culler->after = content->AddChild("After")->AddComponent<LayoutElement>();
        loop.Step();  // the first frame lays everything out
        scroll->SetVerticalNormalizedPosition(0);
        loop.Steps(3);  // flags set, culling done
        culler->lastY = -1e9f;
        loop.Steps(3);
    }

    void AddBubble() {
        const int i = added++;
        Node* row = content->AddChild("Row");
        if (culler->after) row->SetSiblingIndex(static_cast<int>(content->ChildCount()) - 2);
        auto* rowGroup = row->AddComponent<HorizontalLayoutGroup>();
        rowGroup->childAlignment = i % 2 ? TextAnchor::UpperRight : TextAnchor::UpperLeft;
        row->AddComponent<game::ScrollElementToOptim>();
        culler->rows.push_back(row);
        Node* bubble = row->AddChild("Bubble");
        auto* image = bubble->AddComponent<Image>();
        image->SetSprite(i % 2 ? "bubbles/bubble_right" : "bubbles/bubble_left");
        image->type = Image::Type::Sliced;
        auto* group = bubble->AddComponent<VerticalLayoutGroup>();
        group->padding = {42, 42, 28, 26};
        group->childAlignment = TextAnchor::UpperRight;
        auto* text = bubble->AddChild("Text")->AddComponent<TextLabel>();
        text->SetText(std::string(kLines[i % 6]) + " #" + std::to_string(i));
        text->style.fontSize = 44;
        text->maxPreferredWidth = 640;
        text->color = i % 2 ? Color::White() : Color(0.12f, 0.14f, 0.2f, 1);
        auto* time = bubble->AddChild("Time")->AddComponent<TextLabel>();
        time->SetText("22:1" + std::to_string(i % 10));
        time->style.fontSize = 28;
    }
};

void BM_ThreadFrame(benchmark::State& state) {
    ThreadFixture f(kBubbles);
    const uint64_t drawnBefore = f.renderer->FramesDrawn();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) f.loop.Step();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["active_rows"] = static_cast<double>(
        std::count_if(f.culler->rows.begin(), f.culler->rows.end(), [](Node* n) { return n->ActiveSelf(); }));
    // A still screen draws nothing new: frames carried out during the run (goal 0).
    state.counters["frames_drawn"] = static_cast<double>(f.renderer->FramesDrawn() - drawnBefore);
    // Share of one core at the loop's 30 frames per second (goal: at most 5 %).
    state.counters["core_pct_at_30fps"] = seconds / static_cast<double>(state.iterations()) * 30.0 * 100.0;
    state.counters["goal_ms"] = 1.0;
    state.counters["goal_core_pct"] = 5;
}
BENCHMARK(BM_ThreadFrame)->Unit(benchmark::kMillisecond);

void BM_ThreadScrolling(benchmark::State& state) {
    ThreadFixture f(kBubbles, state.range(0) != 0);
    int frame = 0;
    for (auto _ : state) {
        // Up and down through about a screen and a half, a little each frame.
        const float t = static_cast<float>(frame++ % 240) / 240.0f;
        f.scroll->SetVerticalNormalizedPosition(0.002f * (1 - std::cos(t * 6.2831853f)));
        f.loop.Step();
    }
    state.counters["frames_drawn"] = static_cast<double>(f.renderer->FramesDrawn());
    state.counters["drawn_in_part"] = static_cast<double>(f.renderer->FramesDrawnInPart());
    state.counters["frames_moved"] = static_cast<double>(f.renderer->FramesMoved());
    state.counters["pixels_drawn"] = static_cast<double>(f.renderer->LastPixelsDrawn());
    state.counters["goal_ms"] = 2.0;
}
BENCHMARK(BM_ThreadScrolling)->Unit(benchmark::kMillisecond)->ArgName("over_picture")->Arg(0)->Arg(1);

void BM_AddBubble(benchmark::State& state) {
    ThreadFixture f(kBubbles, state.range(0) != 0);
    for (auto _ : state) {
        f.AddBubble();
        f.scroll->SetVerticalNormalizedPosition(0);
        f.culler->lastY = -1e9f;  // the new bubble moved the content: cull again
        f.loop.Step();
    }
    state.counters["drawn_in_part"] = static_cast<double>(f.renderer->FramesDrawnInPart());
    // A software target moves the thread's pixels up and draws only the strip it uncovered.
    state.counters["frames_moved"] = static_cast<double>(f.renderer->FramesMoved());
    state.counters["pixels_drawn"] = static_cast<double>(f.renderer->LastPixelsDrawn());
    state.counters["pixels_moved"] = static_cast<double>(f.renderer->LastPixelsMoved());
    state.SetLabel("includes the frame that lays it out and draws it; goal: BM_ThreadFrame + 0.5 ms");
}
BENCHMARK(BM_AddBubble)->Unit(benchmark::kMillisecond)->ArgName("over_picture")->Arg(0)->Arg(1);

// A still thread with one small thing moving (as the typing dots): the frame draws that much.
void BM_TypingDots(benchmark::State& state) {
    ThreadFixture f(kBubbles);
    Node* dots = f.content->Parent()->Parent()->AddChild("Dots");
    dots->Rect().sizeDelta = {120, 60};
    auto* image = dots->AddComponent<Image>();
    image->color = Color(0.5f, 0.5f, 0.6f, 1);
    f.loop.Steps(2);
    int frame = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        image->color.a = 0.4f + 0.1f * static_cast<float>(frame++ % 6);
        f.loop.Step();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["drawn_in_part"] = static_cast<double>(f.renderer->FramesDrawnInPart());
    state.counters["pixels_drawn"] = static_cast<double>(f.renderer->LastPixelsDrawn());
    // The software renderer a window without a GPU draws with (the window's present not counted:
    // under Xvfb the whole game with its typing dots measures about 1 % of a core); goal at most 3 %.
    state.counters["core_pct_at_30fps"] = seconds / static_cast<double>(state.iterations()) * 30.0 * 100.0;
    state.counters["goal_core_pct"] = 3;
}
BENCHMARK(BM_TypingDots)->Unit(benchmark::kMillisecond);

void BM_CullPass(benchmark::State& state) {
    ThreadFixture f(kBubbles);
    for (auto _ : state) {
        f.culler->lastY = -1e9f;
        f.culler->Cull();
    }
    state.counters["lines_looked_at"] = static_cast<double>(f.culler->culling.LinesLookedAt());
}
BENCHMARK(BM_CullPass)->Unit(benchmark::kMillisecond);

}  // namespace
