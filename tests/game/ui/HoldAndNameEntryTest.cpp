/*
 * Drives hold-to-confirm buttons and a name field through a loop that the tests move on
 * themselves, and checks two text helpers on their own. One fixture makes buttons whose progress
 * shows as the horizontal scale of a bar and appends the name of every confirmed hold to a string.
 * The other joins a field, a submit control with such a button, and story callbacks that write to
 * a map, so a name can be followed from SetText through the hold to the stored values. Waits add
 * up across a test, so a changed RunFor shifts what later checks see.
 */
#include "engine/FrameLoop.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiSystem.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/InputValidation.h"

#include <gtest/gtest.h>

#include <map>

using namespace engine;
using game::HoldingButton;
using game::InputValidation;

namespace {

const Color kBar{0.3f, 0.5f, 0.9f, 1};
const Color kDone{1, 0.8f, 0.2f, 1};

class Holds : public ::testing::Test {
protected:
    void SetUp() override {
        canvas = loop.Root()->AddChild("Canvas");
        canvas->AddComponent<Canvas>();
        group = canvas->AddChild("Responses");
    }
    // The node is switched on only once the button has its bar, end colour and listener, so it is
    // never active half set up. Without a parent the button goes straight into the shared group.
    HoldingButton* MakeButton(const char* name, Node* parent = nullptr) {
        Node* n = (parent ? parent : group)->AddChild(name);
        n->SetActive(false);
        Node* bar = n->AddChild("Fill");
        bar->Rect().scale = {0, 1};
        bar->AddComponent<Image>()->color = kBar;
        auto* b = n->AddComponent<HoldingButton>();
        b->fillingBackground = bar;
        b->endAnimation = kDone;
        // The listener keeps the name as a pointer, not a copy, so pass a string that outlives the
        // button, as the literals here do.
        b->onCompleteFilling.AddListener([this, name] { confirmed += name; });
        n->SetActive(true);
        b->Reinit();  // as the owners do for every spawned button: captures the base colour
        return b;
    }
    float Fill(HoldingButton* b) { return b->fillingBackground->Rect().scale.x; }

    ManualLoop loop;
    Node* canvas = nullptr;
    Node* group = nullptr;
    // Names are appended, so a hold confirmed twice would read "bb" and fail a comparison with
    // "b".
    std::string confirmed;
};

}  // namespace

TEST_F(Holds, ReleasingEarlyDrainsAndConfirmsNothing) {
    HoldingButton* b = MakeButton("a");
    b->BeginFilling();
    // The next test has a bar full after 0.7 s, so 0.3 s is at least 3/7 of the way. OutQuad gives
    // 1 - (4/7)^2 = 0.67 there, while a linear fill of 0.7 s would reach only 0.43.
    loop.RunFor(0.3);
    const float held = Fill(b);
    EXPECT_GT(held, 0.5f) << "filling (OutQuad: fast at first)";
    EXPECT_LT(held, 1.0f);
    b->StopFilling();
    // 0.3 s held plus 0.6 s is more than a full fill takes, so a release that went unnoticed would
    // show as a completed bar.
    loop.RunFor(0.6);
    EXPECT_NEAR(Fill(b), 0, 1e-4) << "drained";
    EXPECT_FALSE(b->fillingComplete);
    EXPECT_EQ(confirmed, "") << "nothing confirmed";
}

TEST_F(Holds, OneBarFillsAtATimeAndCompletingLocksTheGroup) {
    HoldingButton* a = MakeButton("a");
    HoldingButton* b = MakeButton("b");
    Node* nested = group->AddChild("Nested");
    HoldingButton* c = MakeButton("c", nested);  // deeper in the same parent's subtree
    a->BeginFilling();
    loop.RunFor(0.2);
    const float aHeld = Fill(a);
    b->BeginFilling();  // second finger on another response
    loop.RunFor(0.1);
    EXPECT_LT(Fill(a), aHeld) << "the first bar drains while the second fills";
    // Gives b 0.1 + 0.6 = 0.7 s: enough to fill, but less than 0.35 s past completion, so the lock
    // can be seen before the confirmation.
    loop.RunFor(0.6);
    EXPECT_NEAR(Fill(b), 1, 1e-4) << "second bar full";
    EXPECT_NEAR(Fill(a), 0, 1e-4) << "first bar empty";
    EXPECT_TRUE(b->fillingComplete);
    for (HoldingButton* x : {a, b, c}) EXPECT_FALSE(x->interactable) << "every hold button of the group is locked";
    EXPECT_EQ(confirmed, "") << "not yet: the colour change and a short pause come first";
    loop.RunFor(0.25 + 0.1 + 0.05);
    EXPECT_EQ(confirmed, "b") << "confirmed once after 0.35 s";
    EXPECT_TRUE(HoldingButton::SameColor(b->fillingBackground->GetComponent<Image>()->color, kDone)) << "end colour";
    // Called directly on the locked button, so the refusal has to come from BeginFilling itself.
    a->BeginFilling();
    loop.RunFor(0.6);
    EXPECT_NEAR(Fill(a), 0, 1e-4) << "a locked button does not fill";

    // Unlocking (a premium price that could not be paid): the group can be held again.
    b->ActivateAllHoldingButtonsSameParent();
    b->Reinit();
    EXPECT_TRUE(a->interactable);
    EXPECT_NEAR(Fill(b), 0, 1e-4) << "reinit empties the bar";
    EXPECT_TRUE(HoldingButton::SameColor(b->fillingBackground->GetComponent<Image>()->color, kBar))
        << "and gives back the base colour";
    // The last Reinit ran while the bar showed kDone. Had it captured the colour again, the end
    // colour would now be the base.
    EXPECT_TRUE(HoldingButton::SameColor(b->baseColor, kBar)) << "captured from the bar";
    // 1.0000001f is stored as the next float above 1, so an exact comparison would call these two
    // different.
    EXPECT_TRUE(HoldingButton::SameColor(Color(0, 1, 0, 1), Color(0, 1, 0, 1.0000001f))) << "near colours are equal";
    EXPECT_FALSE(HoldingButton::SameColor(Color(0, 1, 0, 1), Color(0, 1, 0, 0.999f)));
}

// Trimming comes first, or the first character would be a space and the letter after it would stay
// small. Accented, Cyrillic and Greek letters take two bytes in UTF-8, so changing single bytes is
// not enough. "ß" stays as it is, its usual capital form being two letters.
TEST(NameText, TrimAndUpperFirstLetter) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"  élodie  ", "Élodie"},
                 {"\tñandu\n", "Ñandu"},
                 {"zoë", "Zoë"},
                 {"ørjan", "Ørjan"},
                 {"łucja", "Łucja"},
                 {"ńika", "Ńika"},
                 {"ярослав", "Ярослав"},
                 {"ελένη", "Ελένη"},
                 {"άννα", "Άννα"},
                 {"sam", "Sam"},
                 {"Max", "Max"},
                 {"1st", "1st"},
                 {"ß", "ß"},
                 {"\u00a0mia\u3000", "Mia"}};
    for (const auto& c : cases)
        EXPECT_EQ(game::UpperFirstLetter(game::TrimWhiteSpace(c.in)), c.out) << "input: " << c.in;
    EXPECT_EQ(game::TrimWhiteSpace("   "), "") << "only spaces";
}

namespace {

class NameEntry : public ::testing::Test {
protected:
    void SetUp() override {
        // The input object is shared by the whole process, so it is reset before and after each
        // test.
        Input::Instance().Reset();
        canvas = loop.Root()->AddChild("Canvas");
        canvas->AddComponent<Canvas>();
        Node* fieldNode = canvas->AddChild("Field");
        fieldNode->AddComponent<Image>();
        field = fieldNode->AddComponent<InputField>();
        field->textComponent = fieldNode->AddChild("Text")->AddComponent<TextLabel>();

        submit = canvas->AddChild("Submit");
        submit->SetActive(false);
        submit->AddComponent<Image>();
        control = submit->AddComponent<Selectable>();
        Node* bar = submit->AddChild("Fill");
        bar->Rect().scale = {0, 1};
        bar->AddComponent<Image>();
        hold = submit->AddComponent<HoldingButton>();
        hold->fillingBackground = bar;
        validation = submit->AddComponent<InputValidation>();
        validation->input = field;
        // Reading an unknown key through the map's operator[] adds it with an empty text.
        validation->story.getText = [this](const std::string& k) { return vars[k]; };
        validation->story.setText = [this](const std::string& k, const std::string& v) { vars[k] = v; };
        validation->story.setPlayerName = [this](const std::string& n) { playerName = n; };
        validation->story.closePage = [this] { ++closed; };
        hold->onCompleteFilling.AddListener([this] { validation->SubmitText(); });
        submit->SetActive(true);
        vars["player.name"] = "Player";
        loop.Step();
    }
    void TearDown() override { Input::Instance().Reset(); }

    ManualLoop loop;
    UiSystem ui{loop.loop};
    Node* canvas = nullptr;
    Node* submit = nullptr;
    InputField* field = nullptr;
    Selectable* control = nullptr;
    HoldingButton* hold = nullptr;
    InputValidation* validation = nullptr;
    std::map<std::string, std::string> vars;
    std::string playerName;
    int closed = 0;
};

}  // namespace

TEST_F(NameEntry, ControlAppearsWithTextAndStoresTheCleanName) {
    EXPECT_FALSE(submit->ActiveSelf()) << "hidden until something is typed";
    field->SetText("   ");
    loop.Step();
    EXPECT_FALSE(submit->ActiveSelf()) << "spaces only: still hidden";
    field->SetText("  élodie ");
    // No step was run since SetText, so the control must be shown within that call.
    EXPECT_TRUE(submit->ActiveSelf()) << "shown";
    EXPECT_FLOAT_EQ(submit->Rect().scale.x, 0.8f) << "pops from 0.8";
    loop.RunFor(0.6);
    EXPECT_NEAR(submit->Rect().scale.x, 1, 1e-3) << "to 1 (OutBack)";
    EXPECT_TRUE(control->interactable());

    hold->BeginFilling();
    loop.RunFor(1.0);
    EXPECT_EQ(vars["player.name"], "Élodie") << "trimmed, first letter upper-cased";
    // The old name has to be read before the new one is written, or both entries would hold
    // "Élodie".
    EXPECT_EQ(vars["player.old_name"], "Player") << "the previous name kept";
    EXPECT_EQ(playerName, "Élodie") << "the player handler's name";
    EXPECT_EQ(closed, 1) << "the page closes";
    EXPECT_FALSE(field->interactable()) << "the field is locked";
    EXPECT_FALSE(control->interactable()) << "and so is the control";
}

TEST_F(NameEntry, EmptyingHidesAndSubmittingSpacesOnlyResetsTheHold) {
    field->SetText("sam");
    loop.RunFor(0.6);
    field->SetText(" ");
    EXPECT_FALSE(control->interactable()) << "non-interactable at once";
    // Stops partway through the shrinking. If typing did not cancel it, its end would hide the
    // control again.
    loop.RunFor(0.15);
    field->SetText("sa");  // typed again while it shrinks
    loop.RunFor(0.6);
    EXPECT_TRUE(submit->ActiveSelf()) << "typing again while it shrinks brings it back";
    EXPECT_NEAR(submit->Rect().scale.x, 1, 1e-3);
    field->SetText("");
    loop.RunFor(0.4);
    EXPECT_FALSE(submit->ActiveSelf()) << "shrunk to 0 and hidden";

    for (const char* refused : {"   ", "<size=10000>Al", "Al>", "Al\x1b[2J"}) {
        field->SetText(refused);
        loop.RunFor(0.4);
        EXPECT_FALSE(submit->ActiveSelf()) << refused << ": the page does not take it";
        // Set by hand, because the hidden control cannot be held. SubmitText must therefore check
        // the text itself and not rely on the control being out of reach.
        hold->fillingComplete = true;
        validation->SubmitText();
        EXPECT_FALSE(hold->fillingComplete) << refused << ": the hold is reset";
        EXPECT_EQ(vars["player.name"], "Player") << refused << ": nothing stored";
        EXPECT_EQ(closed, 0);
    }
}
