/*
 * Drives small screen effects and layout adjustments, each a component that works on its own. The
 * animated ones start tweens when they are enabled, pressed or scrolled, and the endless tweens
 * are killed when their component is disabled. Callbacks that may run after a node or component is
 * gone hold engine handles and check them first. The layout ones write anchors or sizes directly,
 * and the banner one does so only when the height it must keep free changes.
 */
#include "game/ui/Widgets.h"
#include "game/economy/AdsManager.h"
#include "game/shell/GameManager.h"

#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Color.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTweens.h"

#include <algorithm>

namespace game {

using engine::Tween;

// ---- ClickWaveEffect ----------------------------------------------------------------------------

void ClickWaveEffect::Update() {
    engine::Input& input = engine::Input::Instance();
    engine::UiSystem* ui = engine::UiSystem::Current();
    if (!input.PointerWentDown() || !ui) return;
    const engine::Vec2 p = input.PointerPosition();
    // Only the first hit that is both a button and a clipping rectangle gets a ripple, so one
    // press never starts two. A button without a mask is passed over, as the growing wave would
    // spill outside it.
    for (const engine::RaycastHit& hit : ui->Raycast(p)) {
        engine::Node* target = hit.node;
        if (!target->GetComponent<engine::Button>() || !target->GetComponent<engine::RectMask>()) continue;
        engine::ObjectPool* ripples = pool ? pool : &ownPool;
        engine::Node* wave = WaveObject ? ripples->Spawn(*WaveObject, target) : nullptr;
        if (!wave) return;
        wave->SetAsFirstSibling();  // above the button's own image, below its label
        // The hit element's graphic, darkened by 0.1 (alpha kept).
        auto* graphic = target->GetComponent<engine::Graphic>();
        engine::Color c = graphic ? graphic->color : engine::Color::White();
        c = {std::max(0.0f, c.r - 0.1f), std::max(0.0f, c.g - 0.1f), std::max(0.0f, c.b - 0.1f), c.a};
        auto* image = wave->GetComponent<engine::Image>();
        // The wave lies over the button's image, so it must not catch pointer hits meant for the
        // button.
        if (image) image->color = c, image->raycastTarget = false;
        // At the pointer, in the hit element's rectangle.
        const engine::NodeGeometry g = engine::GeometryOf(target);
        // The press is brought into the button's own space, then measured from its centre, because
        // the wave is anchored there. In a 200 by 80 button with its local minimum at (0, 0), a
        // press at (150, 40) gives an offset of (50, 0).
        const engine::Vec2 local = g.world.Inverse().Apply(p);
        const engine::Vec2 center = g.LocalMin() + g.size * 0.5f;
        engine::RectTransform& r = wave->Rect();
        r.anchorMin = r.anchorMax = {0.5f, 0.5f};
        r.pivot = {0.5f, 0.5f};
        r.anchoredPosition = local - center;
        r.scale = {0, 0};
        // A pooled node may be handed out again, so tweens left on it or its image are stopped
        // before new ones start.
        Tween::KillTarget(wave);
        if (image) Tween::KillTarget(image);
        engine::Handle<engine::Node> handle = wave;
        Tween::Scale(wave, 2.7f, 0.5f).OnComplete([handle, ripples] {
            if (engine::Node* n = handle.Get()) ripples->Despawn(n);
        });
        if (image) engine::UiTween::Fade(image, 0.0f, 0.5f);
        return;
    }
}

// ---- Shiner ---------------------------------------------------------------------------------------

void Shiner::OnEnable() {
    for (engine::Node* rect : childrenToTween) {
        if (!rect) continue;
        // Disabling can stop a swing halfway, so each rectangle returns to full size first;
        // otherwise the next yoyo would swing from a wrong starting scale.
        rect->Rect().scale = {1, 1};
        // Separate random depth, duration and delay keep the rectangles from pulsing in step.
        const float scale = engine::Random::Range(0.5f, 0.8f);
        const float duration = engine::Random::Range(1.0f, 2.0f);
        const float delay = engine::Random::Range(0.0f, 1.0f);
        Tween::Scale(rect, scale, duration).SetDelay(delay).SetLoops(-1, engine::LoopType::Yoyo);
    }
}

void Shiner::OnDisable() {
    for (engine::Node* rect : childrenToTween)
        if (rect) Tween::KillTarget(rect);
}

// ---- SimpleRotateTween ------------------------------------------------------------------------------

void SimpleRotateTween::OnEnable() {
    Tween::KillTarget(GetNode());
    // Being speed based, the third argument is degrees per second: at 10, each half turn takes 18
    // s. Incremental loops go on from the angle reached, and linear easing hides the seam between
    // them.
    Tween::Rotate(GetNode(), -180.0f, rotationSpeed)
        .SetSpeedBased()
        .SetEase("Linear")
        .SetLoops(-1, engine::LoopType::Incremental);
}

void SimpleRotateTween::OnDisable() {
    Tween::KillTarget(GetNode());
}

// ---- ScrollBarAutoHide ------------------------------------------------------------------------------

engine::Node* ScrollBarAutoHide::Handle() const {
    if (!scrollRect || !scrollRect->verticalScrollbar) return nullptr;
    return scrollRect->verticalScrollbar->handleRect;
}

void ScrollBarAutoHide::Start() {
    if (!scrollRect) scrollRect = GetNode()->GetComponentInParent<engine::ScrollRect>();
    if (!scrollRect) return;
    engine::Handle<ScrollBarAutoHide> self = this;
    // The public `scrollRect` may be reassigned later, so the view actually subscribed to is
    // remembered for OnDestroy.
    listened = scrollRect;
    listener = scrollRect->onValueChanged.AddListener([self](engine::Vec2) {
        if (self) self->OnScrolled();
    });
    engine::Node* handle = Handle();
    auto* image = handle ? handle->GetComponent<engine::Image>() : nullptr;
    if (!image) return;
    // Taken before any fade, since this is the colour OnScrolled restores.
    baseColor = image->color;
    engine::Handle<engine::Node> handleNode = handle;
    // One reusable sequence: 3 s of waiting, a 1 s fade, then the handle is switched off. Without
    // SetAutoKill(false) it would be gone after its first run and could not be restarted.
    waitingSeq = engine::Sequence::Create();
    waitingSeq.AppendInterval(3.0f)
        .Append(engine::UiTween::Fade(image, 0.0f, 1.0f))
        .AppendCallback([handleNode] {
            if (engine::Node* n = handleNode.Get()) n->SetActive(false);
        })
        .SetAutoKill(false);
    // Held until the first scroll, so the handle does not fade merely because the view opened.
    waitingSeq.Pause();
    ready = true;
}

void ScrollBarAutoHide::OnDestroy() {
    if (listened) listened->onValueChanged.RemoveListener(listener);
    waitingSeq.Kill();
}

// Brings the handle back at full colour, even from mid-fade, and starts the wait over: a scroll
// 2.9 s after the last one gives another full 3 s. Scrolls are ignored until Start has built the
// sequence, or while the bar itself is hidden.
void ScrollBarAutoHide::OnScrolled() {
    if (!ready || !scrollRect->verticalScrollbar || !scrollRect->verticalScrollbar->GetNode()->ActiveSelf()) return;
    engine::Node* handle = Handle();
    if (!handle) return;
    handle->SetActive(true);
    if (auto* image = handle->GetComponent<engine::Image>()) image->color = baseColor;
    waitingSeq.Restart();
}

// ---- ScrollElementToOptim ---------------------------------------------------------------------------

void ScrollElementToOptim::OnEnable() {
    enabledFrame = engine::Time::FrameCount();
    waiting = true;
}

void ScrollElementToOptim::Update() {
    // The strict comparison rules out an Update in the enabling frame itself: enabled in frame
    // 100, the element is marked in frame 101 at the earliest.
    if (waiting && engine::Time::FrameCount() > enabledFrame) {
        waiting = false;
        activeForOptimization = true;
    }
}

// ---- SafeAreaSetting -----------------------------------------------------------------------------------

void SafeAreaSetting::Apply() {
    const auto [mn, mx] =
        engine::SafeAreaAnchors(engine::Screen::SafeArea(), engine::Screen::Width(), engine::Screen::Height());
    for (engine::Node* rect : parentRects) {
        if (!rect) continue;
        // Only the anchors change; offsets set in the scene still apply, now relative to the safe
        // area.
        rect->Rect().anchorMin = mn;
        rect->Rect().anchorMax = mx;
    }
}

// ---- BannerRoom ----------------------------------------------------------------------------------------

void BannerRoom::Apply() {
    const GameManager* hub = GameManager::instance;
    const bool shown = hub && hub->adsManager && hub->adsManager->isBannerDisplayed;
    const float wanted = shown ? kBannerHeight : 0.0f;
    // Apply runs every frame, so this return keeps the shift from being added again while the
    // banner state is unchanged.
    if (wanted == kept) return;
    engine::RectTransform& rt = GetNode()->Rect();
    const float rise = wanted - kept;
    rt.sizeDelta.y -= rise;
    // Shrinking happens around the pivot, so the position makes up for the part that would lower
    // the top. For a rise of 100 on a 1000-unit rectangle with pivot 0.5, the centre moves up 50
    // and the height becomes 900: the top stays put and the bottom is 100 higher. A negative rise
    // undoes this exactly.
    rt.anchoredPosition.y += rise * (1.0f - rt.pivot.y);
    kept = wanted;
}

// ---- DeviceElement -------------------------------------------------------------------------------------

void DeviceElement::Awake() {
    // `AvailableIn` is a bit mask: 3 (both platforms) keeps the node on Android, while 2 (IOS
    // alone) lacks bit 1 and the whole node is destroyed, not just this component.
    if (!IsAvailable(kCurrentPlatform)) GetNode()->Destroy();
}

}  // namespace game
