/*
 * Runs the loading screen as a one-way sequence: the fade-in's completion starts the background
 * load, Update polls its progress, and the fade-out's completion releases the new scene. The tween
 * callbacks and Update share asyncLoading, speedState and changingScene, so no progress is polled
 * until the fade-in has ended.
 */
#include "game/shell/Launcher.h"

#include "engine/Time.h"
#include "engine/ui/Canvas.h"
#include "game/shell/GameManager.h"

namespace game {

void Launcher::Awake() {
    if (setContainerOpacity) setContainerOpacity(0.0f);
    ApplyScalerRule();
}

void Launcher::ApplyScalerRule() {
    screenWidth = static_cast<float>(engine::Screen::Width());
    screenHeight = static_cast<float>(engine::Screen::Height());
    if (canvasScaler) canvasScaler(GameManager::CanvasScalerMatchFor(screenWidth, screenHeight));
}

void Launcher::Start() {
    auto get = [this] { return containerOpacity ? containerOpacity() : 0.0f; };
    auto set = [this](float a) {
        if (setContainerOpacity) setContainerOpacity(a);
    };
    containerTween = engine::Tween::To(get, set, 1.0f, 1.0f).SetDelay(0.2f).OnComplete([this] {
        speedState = 1;
        if (loadSceneAsync) {
            asyncLoading = loadSceneAsync(1);
            if (asyncLoading) asyncLoading->allowSceneActivation = false;
        }
    });
}

void Launcher::Update() {
    if (static_cast<float>(engine::Screen::Width()) != screenWidth ||
        static_cast<float>(engine::Screen::Height()) != screenHeight)
        ApplyScalerRule();
    if (progressElement) {
        // The rate is per second: at 60 frames a second, state 1 turns the spinner by -6 a frame
        // and state 2 by -18.
        float speed = speedState == 1 ? -360.0f : speedState == 2 ? -1080.0f : 0.0f;
        progressElement->Rect().rotation += speed * engine::Time::DeltaTime();
    }
    // Progress stays below 0.9 while activation is held back, so waiting for 1 would never end.
    // The flag keeps Finish to one call; otherwise each frame would restart the fade-out.
    if (asyncLoading && !changingScene && asyncLoading->Progress() >= 0.88f) {
        changingScene = true;
        Finish();
    }
}

void Launcher::Finish() {
    speedState = 2;
    auto get = [this] { return containerOpacity ? containerOpacity() : 1.0f; };
    auto set = [this](float a) {
        if (setContainerOpacity) setContainerOpacity(a);
    };
    containerTween.Kill();
    containerTween = engine::Tween::To(get, set, 0.0f, 1.0f).OnComplete([this] {
        if (progressElement) engine::Tween::KillTarget(progressElement);
        if (asyncLoading) asyncLoading->allowSceneActivation = true;
    });
}

}  // namespace game
