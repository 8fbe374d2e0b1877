// The two-step response selector of Zodirid popups: a response stored for later blocks the other
// buttons until the selector is re-initialised; the warnings of the misuse cases.
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/ui/Graphic.h"
#include "game/story/HandlingResponses.h"
#include "game/story/ResponseButtonTemplate.h"

#include <gtest/gtest.h>

namespace {

TEST(HandlingResponses, StoresOneBranchAndBlocksTheOthersUntilReinit) {
    engine::ManualLoop loop;
    engine::LogCapture log;
    engine::Node* popup = loop.Root()->AddChild("Popup");
    auto* handling = popup->AddComponent<game::HandlingResponses>();
    // The button sits on a child of the popup, which puts the selector among its parents. That
    // placement is what lets the selection below reach it.
    auto* inside = popup->AddChild("Response")->AddComponent<game::ResponseButtonTemplate>();
    dialogue::Branch branch;
    branch.BranchId = 3;
    inside->target = branch;

    inside->SetResponseSelected();
    ASSERT_TRUE(handling->chosenBranch.has_value()) << "a free response is stored at once";
    EXPECT_EQ(handling->chosenBranch->BranchId, 3) << "the button's branch";
    // The test adds no OpacityGroup itself; it relies on the popup node having one once the
    // selector is there.
    EXPECT_FALSE(popup->GetComponent<engine::OpacityGroup>()->interactable) << "the other buttons stop taking input";

    handling->Reinit();
    EXPECT_FALSE(handling->chosenBranch.has_value()) << "re-initialising clears the branch";
    EXPECT_TRUE(popup->GetComponent<engine::OpacityGroup>()->interactable) << "and the buttons take input again";

    handling->PlayChosenBranch();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Chosen branch stored is null!")) << "nothing stored to play";

    // The selector is free again after Reinit, so the lock alone keeps the branch from being
    // stored.
    inside->choiceLocked = true;
    inside->SetResponseSelected();
    EXPECT_FALSE(handling->chosenBranch.has_value()) << "a locked choice is never stored";
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "No HandlingResponse script found in parent!"), 1) << "locked warns";

    // This button hangs directly under the root, with no selector above it. It is given a valid
    // branch and no lock, so the missing selector is the only obstacle.
    auto* outside = loop.Root()->AddChild("Loose")->AddComponent<game::ResponseButtonTemplate>();
    outside->target = branch;
    outside->SetResponseSelected();
    // The count runs over the whole capture: one warning from the locked button and one from this
    // one.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "No HandlingResponse script found in parent!"), 2)
        << "a button outside a selector warns";
}

}  // namespace
