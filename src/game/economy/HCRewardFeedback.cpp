// HCRewardFeedback; see HCRewardFeedback.h. Sections: launch, icons, counters, stopping.
#include "game/economy/HCRewardFeedback.h"

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiTweens.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/services/SoundManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ReadingComfort.h"
#include "game/ui/FadeTweens.h"
#include "game/ui/NavigationManager.h"

#include <cmath>
#include <string>

namespace game {

namespace {
// Tags both the icon flights and the icon-less delayed calls, so a single KillId cancels the
// pending steps of either kind.
constexpr const char* kMovingIconId = "movingGKTween";

HardCurrencyManager* Currency() {
    GameManager* hub = GameManager::instance;
    return hub ? hub->hardCurrencyManager : nullptr;
}

// Where `target`'s centre is, as the anchored position of a centre-anchored child of `layer`.
engine::Vec2 CentreIn(engine::Node* layer, engine::Node* target) {
    // The centre goes from the target's local space to world space and back into the layer's, so
    // the two may sit under different parents and scales. Anchored positions count from the
    // layer's centre, hence the subtraction: in a 400 x 200 layer with its local minimum at (0,
    // 0), a target centred at (300, 150) gives (100, 50).
    const engine::NodeGeometry parent = engine::GeometryOf(layer);
    const engine::NodeGeometry goal = engine::GeometryOf(target);
    const engine::Vec2 goalLocal = goal.LocalMin() + engine::Vec2{goal.size.x * 0.5f, goal.size.y * 0.5f};
    const engine::Vec2 inParent = parent.world.Inverse().Apply(goal.world.Apply(goalLocal));
    const engine::Vec2 parentCentre = parent.LocalMin() + engine::Vec2{parent.size.x * 0.5f, parent.size.y * 0.5f};
    return inParent - parentCentre;
}
}  // namespace

// ---- launch ----

void HCRewardFeedback::LaunchHCFeedback(const std::string& labelText, int32_t startValue, int32_t endValue) {
    ReinitFeedback();
    WriteCounters(startValue);
    // Must follow ReinitFeedback, which clears this flag through StopMovingGK; set earlier, no
    // icon would move the counters.
    canChangeHCText = true;
    startValueHC = startValue;
    endValueHC = endValue;
    if (rewardText) rewardText->SetText("+" + labelText);
    if (mainParent) mainParent->SetActive(true);

    // The callbacks run seconds later, so they hold a handle and test it instead of capturing
    // `this`.
    engine::Handle<HCRewardFeedback> self(this);
    popSeq = engine::Sequence::Create();
    const bool still = ReducedMotion();
    if (still) {
        // Reduced motion: the panel and its shine fade in at their size; no icon flies, no
        // counter jumps (the counters still count up on the flights' beat).
        if (rewardScreen) rewardScreen->Rect().scale = {1, 1};
        if (bigShineImage) bigShineImage->Rect().scale = {1, 1};
        if (rewardScreenOpacity) {
            rewardScreenOpacity->alpha = 0.0f;
            popSeq.Insert(0.0f, engine::UiTween::Fade(rewardScreenOpacity, 1.0f, kReducedMotionFade));
        }
    } else if (rewardScreen) {
        popSeq.Insert(0.0f, engine::Tween::Scale(rewardScreen, 1.0f, 0.6f).SetEase(engine::Ease::OutBack));
    }
    popSeq.InsertCallback(0.6f, [] {
        if (GameManager* hub = GameManager::instance; hub && hub->soundManager) hub->soundManager->bigRewardAS.Play();
    });
    if (bigShineImage && !still)
        popSeq.Insert(0.6f, engine::Tween::Scale(bigShineImage, 1.0f, 1.0f).SetEase(engine::Ease::OutBack));
    // The shine's own scaling ends at 0.6 + 1.0 = 1.6, so the endless loop doesn't compete with
    // it. The last of the fourteen icons leaves about 1.3 s later, near 2.9, bumps near 3.3 and
    // lands near 3.5, ahead of the stop at 4.0.
    popSeq.InsertCallback(1.6f, [self] {
        if (HCRewardFeedback* f = self.Get()) {
            f->LaunchLoopingShining();
            f->PopGKToAnim();
        }
    });
    if (rewardScreenOpacity) popSeq.Insert(3.0f, engine::UiTween::Fade(rewardScreenOpacity, 0.0f, 1.0f));
    // The stop comes before the final write: a bump still pending could otherwise put an
    // intermediate value over the true balance.
    popSeq.InsertCallback(4.0f, [self] {
        HCRewardFeedback* f = self.Get();
        if (!f) return;
        if (f->bigShineImage) engine::Tween::KillTarget(f->bigShineImage);
        f->StopMovingGK();
        if (HardCurrencyManager* hc = Currency()) hc->UpdateHCText();
    });
    popSeq.OnComplete([self] {
        if (HCRewardFeedback* f = self.Get(); f && f->mainParent) f->mainParent->SetActive(false);
    });
}

void HCRewardFeedback::ReinitFeedback() {
    if (engine::Node* panel = CounterPanel()) panel->SetActive(false);
    StopMovingGK();
    // Without this, a restart would still get the earlier run's callbacks, such as its stop at
    // 4.0, in the middle of the new one.
    popSeq.Kill();
    shineLoop.Kill();
    if (bigShineImage) engine::Tween::KillTarget(bigShineImage);
    if (rewardScreen) engine::Tween::KillTarget(rewardScreen);
    if (rewardScreenOpacity) engine::Tween::KillTarget(rewardScreenOpacity);
    // Scale 0 is where the launch's pop tweens start from. Opacity returns to 1 because the
    // previous run faded it to 0; with reduced motion the launch then overrides these values.
    if (bigShineImage) bigShineImage->Rect().scale = {0, 0};
    if (rewardScreen) rewardScreen->Rect().scale = {0, 0};
    if (rewardScreenOpacity) rewardScreenOpacity->alpha = 1.0f;
}

void HCRewardFeedback::LaunchLoopingShining() {
    if (!bigShineImage || ReducedMotion()) return;
    // Swings between full size and 0.8, half a second each way. It has no end of its own, so the
    // stop at 4.0, a restart or OnDestroy has to kill it.
    shineLoop = engine::Tween::Scale(bigShineImage, 0.8f, 0.5f).SetLoops(-1, engine::LoopType::Yoyo);
}

// ---- icons ----

engine::Node* HCRewardFeedback::SpawnIcon() {
    // Null sends PopIcons down its icon-less path, where the counters still roll.
    if (!gkToAnim || !gkToAnim->Parent()) return nullptr;
    if (!iconTemplate) {
        // An icon looks like the template: its sprite and size.
        engine::Node* model = gkToAnim;
        iconTemplate = std::make_unique<engine::NodeTemplate>("GoldKissIcon", [model](engine::Node* parent) {
            engine::Node* icon = parent->AddChild("GoldKissIcon");
            icon->Rect().sizeDelta = model->Rect().sizeDelta;
            auto* image = icon->AddComponent<engine::Image>();
            if (auto* modelImage = model->GetComponent<engine::Image>()) {
                image->SetSprite(modelImage->SpriteName());
                image->preserveAspect = modelImage->preserveAspect;
            }
            image->raycastTarget = false;
            return icon;
        });
    }
    return pool.Spawn(*iconTemplate, gkToAnim->Parent());
}

void HCRewardFeedback::DespawnIcon(engine::Node* icon) {
    // The template must stay in the scene as the model for later icons, so it never enters the
    // pool. Null is accepted because a flight's handle may be empty by the time it completes.
    if (icon && icon != gkToAnim) pool.Despawn(icon);
}

void HCRewardFeedback::PopGKToAnim() {
    // Two routines running together would both feed `bumpI` and push the counters through their
    // steps too fast.
    if (poppingGKCoroutine.IsRunning()) poppingGKCoroutine.Stop();
    poppingGKCoroutine = StartRoutine(PopIcons());
}

engine::Routine HCRewardFeedback::PopIcons() {
    bumpI = 0;
    engine::Handle<HCRewardFeedback> self(this);
    for (int i = 0; i < numberOfGKToAnim; ++i) {
        engine::Node* icon = ReducedMotion() ? nullptr : SpawnIcon();
        if (icon) {
            // A pooled icon comes back as its last flight left it: moved and faded to alpha 0.
            // Tweens, parent, position, scale and colour are therefore all reset here.
            engine::Tween::KillTarget(icon);
            icon->SetActive(true);
            icon->SetParent(gkToAnim->Parent());
            icon->SetAsFirstSibling();  // drawn behind the ones already flying
            auto& rect = icon->Rect();
            // Centre anchors are what CentreIn's result assumes; with others the goal would be
            // offset.
            rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 0.5f};
            rect.anchoredPosition = gkToAnim->Rect().anchoredPosition;
            rect.scale = {1, 1};
            auto* image = icon->GetComponent<engine::Image>();
            if (image) image->color = engine::Color::White();
        }
        // A menu open on top shows its own balance: the icons fly to it and no counter panel covers it.
        engine::Node* target = gkToAnimTargetNoLeftMenu;
        bool toMenu = false;
        if (GameManager* hub = GameManager::instance; hub && hub->navigationManager) {
            const auto onTop = [&](PanelTweener* menu) { return menu && hub->navigationManager->IsOpenedAndAtTop(menu); };
            if (onTop(hub->leftMenu)) {
                toMenu = true;
                if (gkToAnimTargetLeftMenu) target = gkToAnimTargetLeftMenu;
            } else if (gkToAnimTargetShop && onTop(hub->shopScreen)) {
                toMenu = true;
                target = gkToAnimTargetShop;
            }
        }
        if (engine::Node* panel = CounterPanel()) panel->SetActive(!toMenu);
        if (icon) {
            // With no target the icon jumps on the spot, and its bump still comes.
            const engine::Vec2 goal = target ? CentreIn(icon->Parent(), target) : icon->Rect().anchoredPosition;
            engine::Handle<engine::Node> iconHandle(icon);
            engine::Sequence flight = engine::Sequence::Create();
            // The jump lasts 0.6 s, but the icon fades from 0.4 to 0.55 and bumps the counters as
            // the fade begins, so the number changes as the icon seems to merge into it.
            flight.Append(engine::Tween::Jump(icon, goal, 150.0f, 1, 0.6f));
            if (auto* image = icon->GetComponent<engine::Image>())
                flight.Insert(0.4f, engine::UiTween::Fade(image, 0.0f, 0.15f));
            flight.InsertCallback(0.4f, [self] {
                if (HCRewardFeedback* f = self.Get()) f->BumpText();
            });
            flight.SetId(kMovingIconId);
            flight.OnComplete([self, iconHandle] {
                if (HCRewardFeedback* f = self.Get()) f->DespawnIcon(iconHandle.Get());
            });
        } else {
            // No icon to fly (no template in the scene, or reduced motion): the counters still
            // roll on time.
            engine::Tween::DelayedCall(0.4f, [self] {
                if (HCRewardFeedback* f = self.Get()) f->BumpText();
            }).SetId(kMovingIconId);
        }
        co_await engine::Seconds(delayBetweenEachGKToAnim);
    }
}

int HCRewardFeedback::IconsInFlight() const {
    // Counts every active child of the layer except the template, so any other active node placed
    // there would be included.
    if (!gkToAnim || !gkToAnim->Parent()) return 0;
    int n = 0;
    for (const auto& child : gkToAnim->Parent()->Children())
        if (child.get() != gkToAnim && child->ActiveSelf()) ++n;
    return n;
}

bool HCRewardFeedback::IsPlaying() const {
    return mainParent && mainParent->ActiveSelf() && popSeq.IsActive();
}

// ---- counters ----

int32_t HCRewardFeedback::CounterValueAtStep(int32_t startValue, int32_t endValue, int step) {
    // Returning the end value directly keeps rounding out of the final step; steps beyond the last
    // give it too.
    if (step >= numberOfGKToAnim - 1) return endValue;
    // The product is taken in 64 bits, as fourteen times a 32-bit difference can overflow. From
    // 100 to 550, step 0 adds 450 / 14 = 32.14, giving 132; step 6 adds 3150 / 14 = 225, giving
    // 325.
    const int64_t product = static_cast<int64_t>(step + 1) * (static_cast<int64_t>(endValue) - startValue);
    const float share = static_cast<float>(product) / static_cast<float>(numberOfGKToAnim);
    return static_cast<int32_t>(startValue + static_cast<int64_t>(std::nearbyint(share)));
}

engine::Node* HCRewardFeedback::CounterPanel() const {
    return currentHCText ? currentHCText->GetNode()->Parent() : nullptr;
}

void HCRewardFeedback::WriteCounters(int32_t value) {
    // The feedback's own label is written directly and the registered counters through the
    // manager; the balance itself isn't touched.
    if (currentHCText) currentHCText->SetText(HCDisplayText(value));
    if (HardCurrencyManager* hc = Currency()) hc->SetHCTexts(value);
}

void HCRewardFeedback::BumpText() {
    if (canChangeHCText) {
        WriteCounters(CounterValueAtStep(startValueHC, endValueHC, bumpI));
        if (!ReducedMotion()) {
            // Built on first use, then replayed. Bumps come 0.1 s apart and a punch lasts 0.3 s,
            // so each restart cuts the previous punch short.
            if (!bumpingHCSeq.IsActive()) InitBumpingSequence();
            bumpingHCSeq.Restart();
        }
    }
    // Advances even when writing is off: it counts arrivals, not writes.
    ++bumpI;
}

void HCRewardFeedback::InitBumpingSequence() {
    bumpingHCSeq = engine::Sequence::Create();
    if (HardCurrencyManager* hc = Currency())
        for (engine::Node* counter : hc->textHC.Nodes())
            bumpingHCSeq.Join(engine::Tween::PunchScale(counter, {0.2f, 0.2f}, 0.3f, 1, 1.0f));
    if (engine::Node* panel = CounterPanel()) bumpingHCSeq.Join(engine::Tween::PunchScale(panel, {0.2f, 0.2f}, 0.3f, 1, 1.0f));
    // Without this the sequence would be gone after its first run and Restart would have nothing
    // to replay. It starts paused because BumpText triggers it.
    bumpingHCSeq.SetAutoKill(false);
    bumpingHCSeq.Pause();
}

// ---- stopping ----

void HCRewardFeedback::StopMovingGK() {
    // The flag, the pending tweens and the routine all have to stop: a routine left running would
    // launch more icons after the layer was cleared.
    canChangeHCText = false;
    engine::Tween::KillId(kMovingIconId);
    if (poppingGKCoroutine.IsRunning()) poppingGKCoroutine.Stop();
    if (!gkToAnim || !gkToAnim->Parent()) return;
    // Collected first, since despawning may change the child list being walked.
    std::vector<engine::Node*> icons;
    for (const auto& child : gkToAnim->Parent()->Children())
        if (child.get() != gkToAnim) icons.push_back(child.get());
    for (engine::Node* icon : icons) DespawnIcon(icon);
}

// The shine loop and the bump sequence don't end by themselves, so they must be killed along with
// the component.
void HCRewardFeedback::OnDestroy() {
    popSeq.Kill();
    shineLoop.Kill();
    bumpingHCSeq.Kill();
    engine::Tween::KillId(kMovingIconId);
}

}  // namespace game
