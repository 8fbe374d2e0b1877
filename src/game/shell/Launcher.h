// Launcher: the loader that runs first. It fades in, loads the main scene in the background with
// its activation held back, spins its spinner (slow while loading, fast while leaving) and hands
// over once loading passes 0.88: it fades out and lets the loaded scene activate.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Tween.h"

#include <functional>
#include <memory>

namespace game {

// A scene being loaded in the background (the app's main-scene load).
class SceneLoadOperation {
public:
    virtual ~SceneLoadOperation() = default;
    // 0 ... 1; stays below 0.9 while activation is held back.
    virtual float Progress() const = 0;
    virtual bool IsDone() const = 0;
    // The loaded scene activates once this is set.
    bool allowSceneActivation = true;
};

class Launcher : public engine::Behaviour {
public:
    std::shared_ptr<SceneLoadOperation> asyncLoading;
    // The fading group: its opacity is read and set through these (scene bindings).
    std::function<float()> containerOpacity;
    std::function<void(float)> setContainerOpacity;
    engine::Node* progressElement = nullptr;
    bool changingScene = false;
    int speedState = 0;
    static constexpr float ratioThresholdForCanvasScalers = 0.55f;

    // Starts loading scene `index` in the background (scene binding); the main scene is 1.
    std::function<std::shared_ptr<SceneLoadOperation>(int index)> loadSceneAsync;
    // The loader's screen scaler, and the screen it last followed (engine::Screen, read every frame).
    std::function<void(float match)> canvasScaler;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void Finish();
    void ApplyScalerRule();
    engine::Tween containerTween;
};

}  // namespace game
