// HCRewardFeedback: the celebration of every gain of gold kisses. A reward panel pops up with the
// amount, a shine spreads behind it, fourteen gold-kiss icons jump 0.1 s apart from the panel to a
// currency counter (the left menu's when the menu is open and on top, the shop's when the shop is,
// else the feedback's own counter panel) and each one, 0.4 s after it leaves, moves the counters one step of fourteen from the old
// balance to the new one, with a bump. The layer blocks input while it plays (4 s).
//
//     hub->hcRewardFeedback->LaunchHCFeedback("450", 100, 550);   // called by HardCurrencyManager::AddToHC
//
// Timeline of one feedback (seconds): 0-0.6 the panel scales to 1 (OutBack); 0.6 the big-reward
// sound; 0.6-1.6 the shine scales to 1 (OutBack); 1.6 the shine breathes and the icons start;
// 3.0-4.0 the panel fades out; 4.0 the counters show the true balance; then the layer hides.
// A gain during a feedback restarts it with the new values (its start value already holds the
// earlier gain); a loss or an outright set of the balance clears `canChangeHCText`, so the icons
// still fly but no longer move the counters. Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "engine/ObjectPool.h"
#include "engine/Routine.h"
#include "engine/Tween.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {
class Node;
class TextLabel;
class OpacityGroup;
}  // namespace engine

namespace game {

class HCRewardFeedback : public engine::Behaviour {
public:
    // ---- scene data ----
    engine::Node* mainParent = nullptr;     // the feedback layer; active only while a feedback plays
    engine::Node* rewardScreen = nullptr;   // the reward panel, scaled and faded as a whole
    engine::OpacityGroup* rewardScreenOpacity = nullptr;
    engine::Node* bigShineImage = nullptr;  // the shine behind the panel
    engine::Node* gkToAnim = nullptr;       // template icon; its parent is the layer the icons fly in
    engine::TextLabel* rewardText = nullptr;
    static constexpr int numberOfGKToAnim = 14;
    static constexpr float delayBetweenEachGKToAnim = 0.1f;
    engine::Node* gkToAnimTargetLeftMenu = nullptr;
    engine::Node* gkToAnimTargetNoLeftMenu = nullptr;
    // The shop's balance: the icons fly there while the shop is open and on top, and the counter
    // panel (which would sit over it) stays hidden.
    engine::Node* gkToAnimTargetShop = nullptr;
    engine::TextLabel* currentHCText = nullptr;  // its parent is the counter panel, shown or hidden whole

    // ---- state ----
    engine::RoutineHandle poppingGKCoroutine;
    engine::Sequence popSeq;
    bool canChangeHCText = true;
    int32_t startValueHC = 0;
    int32_t endValueHC = 0;
    int bumpI = 0;
    engine::Sequence bumpingHCSeq;

    // Starts (or restarts) the celebration: `labelText` is the amount shown, the counters roll from
    // `startValue` to `endValue`.
    void LaunchHCFeedback(const std::string& labelText, int32_t startValue, int32_t endValue);

    // The counter value after `step` (0-based) of the fourteen: the end value at the last step,
    // else start + the nearest integer to (step + 1) × (end − start) / 14 (single precision, halves
    // to even).
    static int32_t CounterValueAtStep(int32_t startValue, int32_t endValue, int step);

    // Internal steps, public as the scene's animation events may call them.
    void StopMovingGK();
    void ReinitFeedback();
    void PopGKToAnim();
    void BumpText();
    void InitBumpingSequence();
    void LaunchLoopingShining();

    // Icons flying now (tests).
    int IconsInFlight() const;
    // True while a feedback plays (its layer is up).
    bool IsPlaying() const;

protected:
    void OnDestroy() override;

private:
    engine::Routine PopIcons();
    engine::Node* CounterPanel() const;
    engine::Node* SpawnIcon();
    void DespawnIcon(engine::Node* icon);
    void WriteCounters(int32_t value);

    engine::ObjectPool pool;
    std::unique_ptr<engine::NodeTemplate> iconTemplate;
    engine::Tween shineLoop;
};

}  // namespace game
