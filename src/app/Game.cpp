// The game's run mode. For now: the loader screen (title and spinner) in the app window, which
// quits on the back key or when the window closes.
#include "app/Runners.h"

#include "engine/Behaviour.h"
#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/render/AppRunner.h"
#include "engine/render/Color.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

namespace app {

namespace {

class Spin : public engine::Behaviour {
public:
    float degreesPerSecond = -270;

protected:
    void Update() override { GetNode()->Rect().rotation += degreesPerSecond * engine::Time::DeltaTime(); }
};

class QuitOnBack : public engine::Behaviour {
public:
    engine::AppRunner* runner = nullptr;

protected:
    void Update() override {
        if (runner && engine::Input::Instance().BackKeyPressed()) runner->Quit();
    }
};

engine::Node* Stretched(engine::Node* parent, const char* name) {
    engine::Node* n = parent->AddChild(name);
    n->Rect().anchorMin = {0, 0};
    n->Rect().anchorMax = {1, 1};
    n->Rect().sizeDelta = {0, 0};
    return n;
}

void BuildLoader(engine::Node* root, engine::AppRunner& runner) {
    engine::Node* canvasNode = root->AddChild("LoaderCanvas");
    canvasNode->AddComponent<engine::Canvas>();
    canvasNode->AddComponent<QuitOnBack>()->runner = &runner;
    auto* background = Stretched(canvasNode, "Background")->AddComponent<engine::Image>();
    background->color = engine::ColorFromHex(0x4F46E5);

    engine::Node* title = canvasNode->AddChild("Title");
    title->Rect().sizeDelta = {900, 160};
    title->Rect().anchoredPosition = {0, 180};
    auto* label = title->AddComponent<engine::TextLabel>();
    label->SetText("<b>Zodirid</b>");
    label->style.fontSize = 110;
    label->style.alignment = engine::TextAlignment::Center;
    label->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;

    engine::Node* spinner = canvasNode->AddChild("Spinner");
    spinner->Rect().sizeDelta = {120, 120};
    spinner->Rect().anchoredPosition = {0, -80};
    auto* ring = spinner->AddComponent<engine::Image>();
    ring->SetSprite("ui/ring");
    spinner->AddComponent<Spin>();

    engine::Node* loading = canvasNode->AddChild("Loading");
    loading->Rect().sizeDelta = {900, 80};
    loading->Rect().anchoredPosition = {0, -230};
    auto* text = loading->AddComponent<engine::TextLabel>();
    text->SetText("Loading…");
    text->style.fontSize = 40;
    text->color = engine::Color(1, 1, 1, 0.8f);
    text->style.alignment = engine::TextAlignment::Center;
}

}  // namespace

int RunGame(const AppOptions& options) {
    engine::AppRunnerOptions o;
    o.headless = options.headless;
    o.timeScale = static_cast<float>(options.timeScale);
    o.runFor = options.runFor;
    o.screenshotFile = options.screenshotFile;
    o.screenshotAt = options.screenshotAt;
    engine::AppRunner runner(o);
    if (!runner.Start()) return 1;
    BuildLoader(runner.GetScene().Root(), runner);
    return runner.Run();
}

}  // namespace app
