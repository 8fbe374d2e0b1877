// Conversation screen decisions: grouping, end seen, go-to-bottom, badges and culling.
#include "game/ui/ConversationDisplayManagerRules.h"

#include <gtest/gtest.h>

namespace {

using game::ThreadEntryType;

TEST(ThreadRules, GroupingOfConsecutiveMessages) {
    int maya = 0, leo = 0;
    struct Case {
        const char* what;
        game::PreviousThreadElement prev;
        ThreadEntryType type;
        const void* speaker;
        bool same, hidePortrait;
    };
    const Case cases[] = {
        {"first element of a thread", {}, ThreadEntryType::Conversant, &maya, false, false},
        {"same character twice",
         {true, true, ThreadEntryType::Conversant, &maya},
         ThreadEntryType::Conversant,
         &maya,
         true,
         true},
        {"two characters in a group",
         {true, true, ThreadEntryType::Conversant, &maya},
         ThreadEntryType::Conversant,
         &leo,
         false,
         false},
        {"unknown previous speaker",
         {true, true, ThreadEntryType::Conversant, nullptr},
         ThreadEntryType::Conversant,
         &maya,
         false,
         false},
        {"both speakers unknown",
         {true, true, ThreadEntryType::Conversant, nullptr},
         ThreadEntryType::Conversant,
         nullptr,
         false,
         false},
        {"player twice", {true, true, ThreadEntryType::Player, nullptr}, ThreadEntryType::Player, nullptr, true, true},
        {"thought twice groups without portrait",
         {true, true, ThreadEntryType::Thought, nullptr},
         ThreadEntryType::Thought,
         nullptr,
         true,
         false},
        {"previous element without bubble view",
         {true, false, ThreadEntryType::Thought, nullptr},
         ThreadEntryType::Thought,
         nullptr,
         false,
         false},
        {"type changes",
         {true, true, ThreadEntryType::Player, nullptr},
         ThreadEntryType::Conversant,
         &maya,
         false,
         false},
    };
    for (const Case& c : cases) {
        const auto got = game::DecideGrouping(c.prev, c.type, c.speaker);
        EXPECT_EQ(got.sameSpeaker, c.same) << c.what;
        EXPECT_EQ(got.hidePreviousPortrait, c.hidePortrait) << c.what;
    }
}

TEST(ThreadRules, EndSeenAndGoToBottom) {
    struct Case {
        const char* what;
        bool hidden, hasScroll;
        float pos, content, view;
        bool seen, goToBottom;
    };
    const Case cases[] = {
        {"at the bottom", false, true, 0.0f, 2000, 1000, true, false},
        {"exactly at the threshold", false, true, 0.02f, 2000, 1000, true, false},
        {"scrolled up", false, true, 0.5f, 2000, 1000, false, true},
        {"short thread, any position", false, true, 0.7f, 800, 1000, true, false},
        {"content exactly fits", false, true, 0.7f, 1000, 1000, true, false},
        {"covered by a menu", true, true, 0.0f, 800, 1000, false, false},
        {"no scroll view", false, false, 0.0f, 800, 1000, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(game::IsThreadEndSeen(c.hidden, c.hasScroll, c.pos, c.content, c.view), c.seen) << c.what;
        EXPECT_EQ(game::ShouldShowGoToBottom(c.pos, c.content, c.view), c.goToBottom) << c.what;
    }
}

TEST(ThreadRules, BadgeShowsMessagesBeforeResponses) {
    EXPECT_EQ(game::DecideBadge(3, 2), game::BadgeMode::Messages) << "3 messages, 2 responses";
    EXPECT_EQ(game::DecideBadge(0, 2), game::BadgeMode::Responses) << "responses only";
    EXPECT_EQ(game::DecideBadge(0, 0), game::BadgeMode::Hidden) << "nothing";
    EXPECT_EQ(game::DecideBadge(-1, 0), game::BadgeMode::Hidden) << "a negative count hides";
}

TEST(ThreadRules, CullingKeepsTheContentHeight) {
    // Screen 1000 high, margin 50: an element is culled only when wholly outside the margin.
    const std::vector<game::CullingElement> elements{
        {true, 1300, 1200, 100},   // far above
        {true, 1060, 1040, 20},    // inside the top margin: stays
        {false, 2000, 1900, 100},  // not (yet) taking part
        {true, 500, 400, 100},     // on screen
        {true, -40, -90, 50},      // straddles the bottom margin: stays
        {true, -60, -120, 60},     // far below
        {true, -200, -300, 100},   // far below
    };
    const auto got = game::PlanCulling(elements, 1000, 50);
    using A = game::CullingAction;
    const std::vector<A> expected{A::DeactivateAbove, A::Activate,        A::Skip,           A::Activate,
                                  A::Activate,        A::DeactivateBelow, A::DeactivateBelow};
    EXPECT_EQ(got.actions, expected) << "one action per element";
    EXPECT_FLOAT_EQ(got.aboveHeight, 100) << "above spacer takes the culled heights above";
    EXPECT_FLOAT_EQ(got.belowHeight, 160) << "below spacer takes the culled heights below";
}

}  // namespace
