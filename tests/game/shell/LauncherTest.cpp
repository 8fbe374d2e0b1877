// The loader: fade in, load, spinner speeds, hand-over from 0.88 on.
#include "game/shell/Launcher.h"

#include "engine/FrameLoop.h"

#include <gtest/gtest.h>

namespace game {
namespace {

// The test sets progress by hand, and IsDone stays false throughout. The launcher can therefore
// learn only from the progress value that the scene is ready.
struct FakeLoad : SceneLoadOperation {
    float progress = 0.0f;
    float Progress() const override { return progress; }
    bool IsDone() const override { return false; }
};

TEST(Launcher, FadesInLoadsAndHandsOverFromTheThreshold) {
    engine::ManualLoop loop;
    engine::Node* node = loop.Root()->AddChild("Loader");
    // Kept inactive until the opacity hooks, spinner and load function are assigned, so nothing
    // that runs on activation finds them unset.
    node->SetActive(false);
    auto* launcher = node->AddComponent<Launcher>();
    // 0.7 is neither end of the fade, so the 0 checked after activation must have been written
    // through the hook.
    float opacity = 0.7f;
    launcher->containerOpacity = [&] { return opacity; };
    launcher->setContainerOpacity = [&](float a) { opacity = a; };
    engine::Node* spinner = node->AddChild("Spinner");
    launcher->progressElement = spinner;
    auto load = std::make_shared<FakeLoad>();
    int loads = 0;
    launcher->loadSceneAsync = [&](int index) {
        EXPECT_EQ(index, 1) << "the main scene is scene 1";
        ++loads;
        return load;
    };
    node->SetActive(true);
    EXPECT_EQ(opacity, 0.0f) << "the container starts hidden";

    loop.RunFor(0.9);
    EXPECT_EQ(loads, 0) << "loading waits for the fade in (0.2 s delay + 1 s)";
    EXPECT_EQ(launcher->speedState, 0);
    // 0.9 + 0.5 = 1.4 s, past the 1.2 s that the delay and fade take together.
    loop.RunFor(0.5);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(launcher->speedState, 1);
    EXPECT_NEAR(opacity, 1.0f, 1e-4);
    EXPECT_FALSE(load->allowSceneActivation) << "activation is held back";
    float before = spinner->Rect().rotation;
    loop.RunFor(1.0);
    EXPECT_NEAR(spinner->Rect().rotation - before, -360.0f, 15.0f) << "slow spin while loading";

    // Three frames just below the threshold must change nothing, then a single frame at 0.88 must
    // start the hand-over.
    load->progress = 0.87f;
    loop.Steps(3);
    EXPECT_FALSE(launcher->changingScene);
    load->progress = 0.88f;
    loop.Step();
    EXPECT_TRUE(launcher->changingScene);
    EXPECT_EQ(launcher->speedState, 2);
    before = spinner->Rect().rotation;
    loop.RunFor(0.5);
    // -540 degrees in 0.5 s is 1080 degrees per second, three times the loading speed.
    EXPECT_NEAR(spinner->Rect().rotation - before, -540.0f, 40.0f) << "fast spin while leaving";
    EXPECT_FALSE(load->allowSceneActivation);
    // 0.5 + 0.7 = 1.2 s since the hand-over began, enough for the fade out to end. Until then the
    // scene stays held back, so it can't appear behind a half-faded loader.
    loop.RunFor(0.7);
    EXPECT_NEAR(opacity, 0.0f, 1e-4);
    EXPECT_TRUE(load->allowSceneActivation) << "the loaded scene activates after the fade out";
}

}  // namespace
}  // namespace game
