#include "engine/render/AppRunner.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/KeyboardNavigation.h"
#include "engine/ui/UiSystem.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include "engine/browser/BrowserPage.h"

#include <emscripten.h>
#endif

namespace engine {

AppRunner::AppRunner(AppRunnerOptions o) : options(std::move(o)) {}

AppRunner::~AppRunner() {
    keys.reset();
    ui.reset();
    loop.reset();  // the scene goes before the renderer its labels hold textures in
    renderer.reset();
    if (window) SDL_DestroyWindow(window);
    if (sdlStarted) SDL_QuitSubSystem(options.headless ? SDL_INIT_EVENTS : SDL_INIT_VIDEO);
}

bool AppRunner::Start() {
    const Uint32 systems = options.headless ? SDL_INIT_EVENTS : SDL_INIT_VIDEO;
    if (SDL_InitSubSystem(systems) != 0) {
        Log::Error("[UI] Couldn't start SDL: {0}", SDL_GetError());
        return false;
    }
    sdlStarted = true;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    int w = std::max(1, options.width), h = std::max(1, options.height);
    if (options.headless) {
        renderer = Renderer::Offscreen(w, h);
        clock = std::make_unique<ManualClock>();
    } else {
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        const int minW = std::max(1, options.minWidth), minH = std::max(1, options.minHeight);
        window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(w, minW), std::max(h, minH), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window) {
            Log::Error("[UI] Couldn't open the window: {0}", SDL_GetError());
            return false;
        }
        SDL_SetWindowMinimumSize(window, minW, minH);
        WindowBackend backend = options.windowBackend;
        if (const char* forced = std::getenv("ZODIRID_RENDERER"); forced && *forced) {
            if (!ParseWindowBackend(forced, backend))
                Log::Warning("[UI] Unknown ZODIRID_RENDERER '{0}' (auto, accelerated or software): drawing as set", forced);
        }
        renderer = Renderer::ForWindow(window, backend);
        if (options.frameClock) clock = std::make_unique<FrameSteadyClock>();
        else clock = std::make_unique<SteadyClock>();
        SDL_StopTextInput();  // text fields start it when focused
    }
    if (!renderer) return false;
    Screen::SetSize(renderer->Width(), renderer->Height());
    loop = std::make_unique<FrameLoop>(*clock);
    // Events first, then the UI system's own input phase, which sees them.
    loop->AddPhaseHandler(FramePhase::Input, [this] { PollEvents(); });
    ui = std::make_unique<UiSystem>(*loop);
    ui->SetRenderer(renderer.get());
    keys = std::make_unique<KeyboardNavigation>(*loop, *ui);
    loop->AddPhaseHandler(FramePhase::Render, [this] { AfterDraw(); });
    Time::SetTimeScale(options.timeScale);
    return true;
}

void AppRunner::Quit() {
    // A closing window can bring both a close event and SDL_QUIT; the flag lets onQuitting fire
    // once. It is set before Invoke, so a handler that calls Quit returns at once.
    if (quitting) return;
    quitting = true;
    onQuitting.Invoke();
}

void AppRunner::PollEvents() {
    if (options.headless) {
        // Nobody sees a headless frame: draw only the one the screenshot is taken of.
        ui->drawEnabled = !options.screenshotFile.empty() && !screenshotTaken &&
                          Time::TimeSinceStart() + 1e-6 >= options.screenshotAt;
    }
    SDL_Event e;
    Input& input = Input::Instance();
    int winW = renderer->Width(), winH = renderer->Height();
    float ratio = 1.0f;
    if (window) {
        int pw = 0, ph = 0;
        SDL_GetWindowSize(window, &pw, &ph);
        if (pw > 0) ratio = static_cast<float>(renderer->Width()) / pw;
    }
#ifdef __EMSCRIPTEN__
    browser::TakeTypedInput();
#endif
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                Quit();
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                if (!paused) paused = true, onPaused.Invoke();
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                if (paused) paused = false, onResumed.Invoke();
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_HIDDEN:
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        if (!paused) paused = true, onPaused.Invoke();
                        break;
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        if (paused) paused = false, onResumed.Invoke();
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        Quit();
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        renderer->Invalidate();  // the window system lost what was shown
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        renderer->Resize(e.window.data1, e.window.data2);
                        Screen::SetSize(renderer->Width(), renderer->Height());
                        winW = renderer->Width(), winH = renderer->Height();
                        onResized.Invoke(winW, winH);
                        break;
                    default:
                        break;
                }
                break;
            default:
                input.HandleEvent(e, winW, winH, ratio);
                break;
        }
    }
#ifdef __EMSCRIPTEN__
    // The page's real text input sits across the middle of the screen while a field has the focus.
    const int cssW = static_cast<int>(winW / ratio), cssH = static_cast<int>(winH / ratio);
    browser::FollowTextInput(0, cssH / 2 - 24, cssW, 48);
#endif
}

void AppRunner::AfterDraw() {
    if (!options.screenshotFile.empty() && !screenshotTaken && ui->drawEnabled &&
        Time::TimeSinceStart() + 1e-6 >= options.screenshotAt) {
        // Set before saving, so a failed write is not tried again on the next frame; the failure
        // shows in the exit code.
        screenshotTaken = true;
        screenshotFailed = !renderer->SavePng(options.screenshotFile);
    }
    const uint64_t drawnBefore = renderer->FramesDrawn();
    renderer->Present();
    if (drawnBefore == 0 && renderer->FramesDrawn() == 1 && window) Log::Info("[UI] First frame shown");
}

void AppRunner::StepFrame() {
    // The cast holds because Start makes a ManualClock whenever headless is set. Nothing else in
    // this class moves that clock.
    if (options.headless) static_cast<ManualClock&>(*clock).Advance(options.headlessFrame);
    loop->Step();
}

int AppRunner::Run() {
    if (!loop) return 1;
#ifdef __EMSCRIPTEN__
    // A hidden page gets no more frames (and a closing one never will): it pauses at once, as the
    // page hides, not on a frame that may not come.
    browser::OnPageHidden([this] {
        if (!paused) paused = true, onPaused.Invoke();
    });
    // In the browser the page runs the loop: on each animation frame, a frame of ours once its tick has
    // come (the display may refresh faster than the target rate). This call does not return, and what
    // is on the stack above it (the runner, the session) lives as long as the page.
    emscripten_set_main_loop_arg(
        [](void* self) {
            auto* r = static_cast<AppRunner*>(self);
            static double next = 0;
            const double frame = 1.0 / std::max(1, Time::TargetFrameRate());
            const double now = r->clock->Now();
            if (now < next - frame * 0.25) return;
            next = now - next > frame ? now + frame : next + frame;
            r->StepFrame();
            if (r->quitting || r->loop->QuitRequested()) {
                if (!r->quitting) r->onQuitting.Invoke();
                emscripten_cancel_main_loop();
            }
        },
        this, 0, 1);
    return 0;
#endif
    double next = clock->Now();
    bool first = true;
    while (!quitting && !loop->QuitRequested()) {
        // The first frame runs at once; each later one waits for its tick.
        if (!options.headless && !first) {
            const double frame = 1.0 / std::max(1, Time::TargetFrameRate());
            next += frame;
            const double now = clock->Now();
            if (next < now - frame) next = now;  // fell behind: do not rush to catch up
            clock->SleepUntil(next);
        }
        first = false;
        StepFrame();
        if (options.runFor && Time::TimeSinceStart() + 1e-6 >= *options.runFor) Quit();
        if (options.headless && !options.runFor && options.screenshotFile.empty()) {
            Log::Warning("[UI] Headless run without --run-for or --screenshot: stopping after one frame");
            Quit();
        }
        if (options.headless && !options.runFor && screenshotTaken) Quit();
    }
    if (!quitting) onQuitting.Invoke();
    if (renderer) Log::Info("[UI] Frames drawn: {0}, unchanged and skipped: {1}", renderer->FramesDrawn(), renderer->FramesSkipped());
    if (!options.screenshotFile.empty() && !screenshotTaken) {
        Log::Error("[UI] The screenshot time {0} s was never reached", options.screenshotAt);
        return 1;
    }
    return screenshotFailed ? 1 : 0;
}

}  // namespace engine
