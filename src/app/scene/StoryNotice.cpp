// StoryNotice; see StoryNotice.h.
#include "app/scene/StoryNotice.h"

#include "app/scene/GameScene.h"
#include "app/scene/SceneKit.h"
#include "engine/Behaviour.h"
#include "engine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextLabel.h"
#include "game/shell/GameManager.h"

#include <algorithm>

namespace app {

namespace {

using namespace scene;

// Shows the strip for `kShownSeconds` of real time, the last `kFadeSeconds` fading out.
class NoticeStrip : public engine::Behaviour {
public:
    static constexpr float kShownSeconds = 4.0f;
    static constexpr float kFadeSeconds = 0.5f;
    engine::OpacityGroup* group = nullptr;
    engine::TextLabel* label = nullptr;
    // Seconds the strip still has to live, fade included. It only goes down in Update and is
    // refilled by Show.
    float left = 0.0f;

    // A call while the strip is up replaces the line and restarts the full time, so notices never
    // queue. The alpha is set back to 1 because the previous fade left it at 0.
    void Show(const std::string& text) {
        label->SetText(text);
        left = kShownSeconds;
        group->alpha = 1.0f;
        GetNode()->SetActive(true);
    }

protected:
    void Update() override {
        // Unscaled time, so a changed time scale neither holds the notice up nor shortens it.
        left -= engine::Time::UnscaledDeltaTime();
        // With 4 s left the quotient is 8 and clamps to 1. At 0.25 s it gives 0.5, and a last step
        // below zero clamps to 0.
        group->alpha = std::clamp(left / kFadeSeconds, 0.0f, 1.0f);
        if (left <= 0.0f) GetNode()->SetActive(false);
    }
};

}  // namespace

std::function<void(const std::string& text)> BuildStoryNotice(GameScene& s) {
    Node* canvasNode = s.root->AddChild("StoryNoticeCanvas");
    auto* canvas = canvasNode->AddComponent<engine::Canvas>();
    canvas->sortOrder = 130;  // over every screen and popup
    if (s.hub) s.hub->canvasScalers.push_back([canvas](float match) { canvas->matchWidthOrHeight = match; });
    Node* n = canvasNode->AddChild("StoryNotice");
    auto& rt = n->Rect();
    rt.anchorMin = {0, 1};
    rt.anchorMax = {1, 1};
    rt.pivot = {0.5f, 1};
    // The anchors span the canvas width, so -80 leaves a margin of 40 units on each side; the
    // height is 96.
    rt.sizeDelta = {-80, 96};
    rt.anchoredPosition = {0, -210};  // under a thread's header, over the messages
    AddImage(n, "bubbles/pill", engine::WithAlpha(kInk, 0.92f), true)->raycastTarget = false;
    auto* strip = n->AddComponent<NoticeStrip>();
    strip->group = n->AddComponent<engine::OpacityGroup>();
    strip->group->blocksRaycasts = false;
    strip->group->interactable = false;
    Node* text = Stretch(n->AddChild("Text"), 36, 0, 36, 0);
    strip->label = AddText(text, "", 34, Color::White(), true, engine::TextAlignment::Center);
    strip->label->style.wrap = false;
    strip->label->style.ellipsis = true;
    strip->label->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    n->SetActive(false);
    // The returned function can outlive the strip, so it holds a handle and does nothing once the
    // strip is gone.
    engine::Handle<NoticeStrip> handle(strip);
    return [handle](const std::string& line) {
        if (NoticeStrip* shown = handle.Get()) shown->Show(line);
    };
}

}  // namespace app
