/*
 * Runs AppRunner without a display and checks what a run leaves behind: the screenshot file, the
 * exit code, the log and the window size. The run tests start the runner first, and Run then
 * drives the frames until the screenshot or the time limit ends them. Tests that open a window
 * choose SDL's dummy driver through an environment variable, which must be set before Start.
 * Screen, Time and the current Renderer are reached statically, so their state is shared between
 * the tests.
 */
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/render/AppRunner.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace engine;

namespace {

// Sets an environment variable for a scope, and puts back what it was.
class ScopedEnv {
public:
    // The old value is copied into saved before setenv, which may overwrite the text getenv
    // returned. The name is kept as a pointer, so it has to outlive this object; string literals
    // do.
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* before = std::getenv(name)) saved = before;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    // Empty when the variable was not set, which is not the same as set to an empty string: the
    // destructor then unsets it.
    std::optional<std::string> saved;
};

// Removes the file left by an earlier run, so that a file found after the test can only come from
// this run.
std::string TempPng(const char* name) {
    auto dir = std::filesystem::path(ZODIRID_TEST_BINARY_DIR) / "app_runner";
    std::filesystem::create_directories(dir);
    auto file = dir / name;
    std::filesystem::remove(file);
    return file.string();
}

}  // namespace

TEST(AppRunner, HeadlessScreenshotIsTheFrameAtThatGameTime) {
    AppRunnerOptions o;
    o.headless = true;
    o.width = 108, o.height = 192;
    o.screenshotFile = TempPng("shot.png");
    o.screenshotAt = 0.5;
    AppRunner runner(o);
    ASSERT_TRUE(runner.Start()) << "headless needs no display";
    Node* canvas = runner.GetScene().Root()->AddChild("Canvas");
    canvas->AddComponent<Canvas>();
    Node* box = canvas->AddChild("Box");
    box->Rect().anchorMin = {0, 0};
    box->Rect().anchorMax = {1, 1};
    box->Rect().sizeDelta = {0, 0};
    auto* image = box->AddComponent<Image>();
    // Red before the frame at 0.5 s of game time, green in it, blue after it.
    struct Switch : Behaviour {
        Image* image = nullptr;
        void Update() override {
            // The small addition keeps a time summed from frame steps, such as 0.4999999, from
            // counting as before 0.5. Green then covers 0.5 up to about 0.5333, a window one
            // thirtieth of a second wide.
            const double t = Time::TimeSinceStart() + 1e-6;
            image->color = t < 0.5 ? Color(1, 0, 0, 1) : t < 0.5 + 1.0 / 30 ? Color(0, 1, 0, 1) : Color(0, 0, 1, 1);
        }
    };
    box->AddComponent<Switch>()->image = image;
    int quitting = 0;
    runner.onQuitting.AddListener([&] { ++quitting; });
    EXPECT_EQ(runner.Run(), 0) << "the screenshot was written";
    EXPECT_EQ(quitting, 1) << "quitting fires once";
    SDL_Surface* png = IMG_Load(o.screenshotFile.c_str());
    ASSERT_NE(png, nullptr) << "a PNG was written";
    EXPECT_EQ(png->w, 108);
    EXPECT_EQ(png->h, 192);
    // Converted so that the bytes of a pixel are red, green, blue, alpha in memory, whatever
    // format the PNG was loaded in.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
    // The middle pixel: row 96 of 192 and column 54 of 108, four bytes to a pixel. Rows are pitch
    // bytes apart, which may be more than width times four.
    const auto* p = static_cast<const uint8_t*>(rgba->pixels) + 96 * rgba->pitch + 54 * 4;
    EXPECT_LT(p[0], 20) << "not the red of earlier frames";
    EXPECT_LT(p[2], 20) << "nor the blue of later ones";
    EXPECT_GT(p[1], 235) << "the frame at 0.5 s is green";
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(png);
}

TEST(AppRunner, RunForQuitsAndAnUnreachedScreenshotFails) {
    AppRunnerOptions o;
    o.headless = true;
    o.width = 64, o.height = 64;
    // The limit of 1 s falls before the screenshot time of 5 s, so the run ends with its task
    // undone and returns 1.
    o.runFor = 1.0;
    o.screenshotFile = TempPng("never.png");
    o.screenshotAt = 5.0;
    AppRunner runner(o);
    ASSERT_TRUE(runner.Start());
    LogCapture log;
    EXPECT_EQ(runner.Run(), 1) << "the run ended before the screenshot time";
    EXPECT_NEAR(Time::TimeSinceStart(), 1.0, 1.0 / 30 + 1e-6) << "one second of game time";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "[UI] The screenshot time 5 s was never reached"));
    EXPECT_FALSE(std::filesystem::exists(o.screenshotFile));
}

TEST(AppRunner, AWindowIsNeverSmallerThanItsReadableMinimum) {
    // SDL's dummy video driver opens windows without a display.
    {
        ScopedEnv video("SDL_VIDEODRIVER", "dummy");
        AppRunnerOptions o;
        o.width = 300, o.height = 300;  // asked for less than the minimum
        AppRunner runner(o);
        ASSERT_TRUE(runner.Start()) << SDL_GetError();
        EXPECT_GE(Screen::Width(), o.minWidth) << "the window is at least as wide as the minimum";
        EXPECT_GE(Screen::Height(), o.minHeight) << "and at least as tall";
    }
    // The size is static and outlives the runner, so it is set to a fixed value for the tests that
    // follow.
    Screen::SetSize(1080, 1920);
}

TEST(AppRunner, AWindowOnASoftwareGlDriverIsDrawnBySoftware) {
    // What GL drivers call themselves: those that draw on the processor turn the window to SDL's
    // software renderer; a graphics card keeps the accelerated one.
    const struct {
        const char* glRenderer;
        bool software;
    } drivers[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI swrast", true},
        {"Software Rasterizer", true},
        {"Gallium 0.4 on SWR", true},
        {"GDI Generic", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Apple M1", false},
        {"", false},
    };
    // The AMD name contains "LLVM" just as the llvmpipe one does, so that word alone must not
    // count as software. An empty name counts as hardware.
    for (const auto& d : drivers)
        EXPECT_EQ(Renderer::IsSoftwareGlName(d.glRenderer), d.software) << d.glRenderer;

    WindowBackend backend = WindowBackend::Auto;
    EXPECT_TRUE(ParseWindowBackend("software", backend));
    EXPECT_EQ(backend, WindowBackend::Software);
    EXPECT_TRUE(ParseWindowBackend("accelerated", backend));
    EXPECT_EQ(backend, WindowBackend::Accelerated);
    EXPECT_FALSE(ParseWindowBackend("Software", backend)) << "names are lower case";
    EXPECT_EQ(backend, WindowBackend::Accelerated) << "an unknown name changes nothing";

    // ZODIRID_RENDERER forces a backend; an unknown value warns and keeps the one set.
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    // The first round names a valid backend; the second is refused, so the Software set in the
    // options stands. Both end in software, and the warning tells them apart.
    for (const char* forced : {"software", "sideways"}) {
        ScopedEnv renderer("ZODIRID_RENDERER", forced);
        LogCapture log;
        AppRunnerOptions o;
        o.windowBackend = WindowBackend::Software;
        AppRunner runner(o);
        ASSERT_TRUE(runner.Start()) << SDL_GetError();
        ASSERT_NE(Renderer::Current(), nullptr);
        EXPECT_TRUE(Renderer::Current()->IsSoftware()) << forced;
        EXPECT_EQ(log.Contains(LogLevel::Warning, "[UI] Unknown ZODIRID_RENDERER 'sideways'"),
                  std::string_view(forced) == "sideways")
            << forced;
    }
    Screen::SetSize(1080, 1920);
}
