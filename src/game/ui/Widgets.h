// The small visual widgets: click ripple, shine, rotating icon, auto-hiding scroll bar handle,
// off-screen culling flag, safe-area fitting and per-platform elements.
//
// Like every component here, their fields are scene data: set them before the node becomes active
// (build the node inactive, configure, then activate), as a scene file would.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ObjectPool.h"
#include "engine/Tween.h"

#include <cstdint>
#include <vector>

namespace engine {
class ScrollRect;
}

namespace game {

// On every press, a ripple from the pressed button (one that clips its content) at the pointer.
class ClickWaveEffect : public engine::Behaviour {
public:
    // The ripple template (a node with an image); ripples are spawned from `pool` and despawned
    // when their animation ends. Without a pool the effect uses one of its own.
    const engine::NodeTemplate* WaveObject = nullptr;
    engine::ObjectPool* pool = nullptr;

protected:
    void Update() override;

private:
    engine::ObjectPool ownPool;
};

// Rectangles that breathe (scale back and forth) while shown.
class Shiner : public engine::Behaviour {
public:
    std::vector<engine::Node*> childrenToTween;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// Turns steadily about the view axis while shown.
class SimpleRotateTween : public engine::Behaviour {
public:
    float rotationSpeed = 10;  // degrees per second

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// Shows the scroll view's vertical handle while scrolling, fades it 3 s after the last scroll.
class ScrollBarAutoHide : public engine::Behaviour {
public:
    engine::ScrollRect* scrollRect = nullptr;
    engine::Color baseColor;
    engine::Sequence waitingSeq;

    void OnScrolled();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    engine::Node* Handle() const;
    bool ready = false;
    int listener = 0;
    engine::ScrollRect* listened = nullptr;
};

// Marks a message element as laid out (one frame after it is shown) so culling may consider it.
class ScrollElementToOptim : public engine::Behaviour {
public:
    bool activeForOptimization = false;

protected:
    void OnEnable() override;
    void Update() override;

private:
    uint64_t enabledFrame = 0;
    bool waiting = false;
};

// Fits the given rectangles to the screen's safe area.
class SafeAreaSetting : public engine::Behaviour {
public:
    std::vector<engine::Node*> parentRects;
    void Apply();

protected:
    void Awake() override { Apply(); }
    void Start() override { Apply(); }
};

// Keeps the ad banner's height free at the bottom of its rectangle while the banner is displayed: the
// bottom edge rises by the strip's height (the top stays where it is) and comes back down when the
// banner goes, so nothing of the screen is ever under the banner.
class BannerRoom : public engine::Behaviour {
public:
    // The height kept free now (0 or the banner's), in reference units.
    float Kept() const { return kept; }

protected:
    void OnEnable() override { Apply(); }
    void Update() override { Apply(); }

private:
    void Apply();
    float kept = 0.0f;
};

enum class Device : int { Android = 1, IOS = 2 };

// An element that exists only on some platforms (this build runs as Android).
class DeviceElement : public engine::Behaviour {
public:
    int AvailableIn = static_cast<int>(Device::Android) | static_cast<int>(Device::IOS);
    bool AvailableInEditor = true;
    static constexpr Device kCurrentPlatform = Device::Android;

    bool IsAvailable(Device device) const {
        const int bits = static_cast<int>(device);
        return (AvailableIn & bits) == bits;
    }

protected:
    void Awake() override;
};

}  // namespace game
