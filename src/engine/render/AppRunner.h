// AppRunner: the app's window (or, headless, an offscreen surface) with its frame loop, renderer
// and UI system, and the loop that runs them.
//
//     engine::AppRunner runner({.title = "Zodirid", .headless = options.headless, ...});
//     if (!runner.Start()) return 1;
//     BuildScreens(runner.GetScene().Root());
//     return runner.Run();
//
// Windowed, frames are paced by the real clock at the target frame rate. Headless needs no display:
// frames run back to back on a simulated clock, 1/30 s each, and only the screenshot's frame is drawn. Each frame: SDL
// events into Input, the frame loop's phases (UI input, Update, routines, tweens, layout, drawing), then the screenshot
// when its game time has come, and the frame shown. Window hidden, minimised or unfocused / shown,
// restored or focused / closed fire onPaused / onResumed / onQuitting (closing also quits); `runFor`
// seconds of game time quit too.
#pragma once

#include "engine/Clock.h"
#include "engine/Event.h"
#include "engine/FrameLoop.h"
#include "engine/render/WindowBackend.h"

#include <memory>
#include <optional>
#include <string>

struct SDL_Window;

namespace engine {

class Renderer;
class UiSystem;
class KeyboardNavigation;

struct AppRunnerOptions {
    std::string title = "Zodirid";
    int width = 540;  // window size in screen points (a portrait phone)
    int height = 960;
    // The smallest window the player can make (points): below it the text would be too small to read.
    int minWidth = 360;
    int minHeight = 600;
    bool headless = false;
    float timeScale = 1.0f;
    std::optional<double> runFor;  // seconds of game time
    std::string screenshotFile;    // empty: none
    double screenshotAt = 0.0;     // seconds of game time
    double headlessFrame = 1.0 / 30.0;
    // Windowed: the clock reads the same all through a frame (FrameSteadyClock), for a recorded session.
    bool frameClock = false;
    // How the window is drawn (see WindowBackend.h); the environment variable ZODIRID_RENDERER
    // ("auto", "accelerated", "software") overrides it.
    WindowBackend windowBackend = WindowBackend::Auto;
};

class AppRunner {
public:
    explicit AppRunner(AppRunnerOptions options);
    ~AppRunner();
    AppRunner(const AppRunner&) = delete;
    AppRunner& operator=(const AppRunner&) = delete;

    // Opens the window or offscreen surface and makes the loop. False (logged) on failure.
    bool Start();
    // Runs frames until Quit(), the window closes or `runFor` ends. Returns the exit code: 0, or 1
    // when a requested screenshot could not be written (or was never reached).
    int Run();
    void Quit();
    // Runs one frame (what Run does each time round).
    void StepFrame();

    FrameLoop& Loop() { return *loop; }
    Scene& GetScene() { return loop->GetScene(); }
    UiSystem& Ui() { return *ui; }
    Renderer& GetRenderer() { return *renderer; }
    bool IsHeadless() const { return options.headless; }
    bool ScreenshotTaken() const { return screenshotTaken; }

    Event<> onPaused, onResumed, onQuitting;
    // The window's drawable changed size (pixels), after the screen took the new size.
    Event<int, int> onResized;

private:
    void PollEvents();
    void AfterDraw();

    AppRunnerOptions options;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<FrameLoop> loop;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<UiSystem> ui;
    std::unique_ptr<KeyboardNavigation> keys;  // keyboard-only play over the UI
    SDL_Window* window = nullptr;
    bool sdlStarted = false, quitting = false, paused = false;
    bool screenshotTaken = false, screenshotFailed = false;
};

}  // namespace engine
