// Conversation screen decisions: grouping, end seen, go-to-bottom, badges and culling.
#include "game/ui/ConversationDisplayManagerRules.h"
#include "game/ui/UiTexts.h"

#include <gtest/gtest.h>

namespace {

using game::ThreadEntryType;

TEST(ThreadRules, GroupingOfConsecutiveMessages) {
    // Only the addresses matter: each variable stands for one character, and speakers are compared
    // by identity. The values are not used.
    int maya = 0, leo = 0;
    struct Case {
        const char* what;
        // In the rows the fields are, in order, whether there is a previous element, whether it
        // has a bubble view, its type and its speaker. An empty one means the thread has just
        // begun.
        game::PreviousThreadElement prev;
        ThreadEntryType type;
        const void* speaker;
        bool same, hidePortrait;
    };
    // Conversants group only when both speaker pointers are equal and not null, so two unknown
    // speakers stay apart. Player and thought entries have no speaker here and group by type
    // alone. Thoughts group too but leave the previous portrait as it is.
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
        // The scroll position is 0 at the bottom and grows upwards; content and view are heights
        // in the same unit.
        float pos, content, view;
        bool seen, goToBottom;
    };
    // A position up to and including 0.02 counts as the bottom. When the content is no taller than
    // the view, as with 800 or 1000 in 1000, the position is ignored. A covering menu or a missing
    // scroll view prevents "seen" even though the thread would fit.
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
        // This decision takes neither the menu nor the scroll view into account, so it is not
        // simply the opposite of "seen": both are false in the last two rows.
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
    // With the margin, the kept range runs from -50 to 1050. The first element's lower edge, 1200,
    // is over 1050, so it is culled above; the second's, 1040, is not. At the bottom, an upper
    // edge of -40 stays while -60 is culled.
    const auto got = game::PlanCulling(elements, 1000, 50);
    using A = game::CullingAction;
    const std::vector<A> expected{A::DeactivateAbove, A::Activate,        A::Skip,           A::Activate,
                                  A::Activate,        A::DeactivateBelow, A::DeactivateBelow};
    EXPECT_EQ(got.actions, expected) << "one action per element";
    // Only the first element counts. The one skipped at 1900 to 2000 is also 100 high, but adding
    // it would make the spacer 200 and shift the content.
    EXPECT_FLOAT_EQ(got.aboveHeight, 100) << "above spacer takes the culled heights above";
    // The last two elements add up: 60 + 100.
    EXPECT_FLOAT_EQ(got.belowHeight, 160) << "below spacer takes the culled heights below";
}

}  // namespace

namespace {

// The time defaults to midnight, so a bare date can be compared directly with the days that
// EntryDays returns.
engine::DateTime At(int y, int mo, int d, int h = 0, int mi = 0) {
    return engine::DateTime(y, mo, d, h, mi, 0);
}

TEST(ThreadRules, EachEntryGetsItsDayFromTheClockOrFromWhatWasSeenLogged) {
    using game::DialogueEntryLogged;
    using game::MessageType;
    // Oldest entry first. The stored times have no date, and the thought has no time at all, so
    // days can only be worked out by comparing neighbours.
    const game::ChatLogList log = {
        {"a", MessageType::Conversant, "22:10"}, {"b", MessageType::Player, "23:50"},
        {"t", MessageType::Thought, ""},         {"c", MessageType::Conversant, "00:05"},
        {"d", MessageType::Conversant, "09:00"}, {"e", MessageType::Player, "08:30"},
    };
    const engine::DateTime now = At(2016, 11, 20, 9, 15);
    // Nothing seen logged (a reloaded thread): each step back to a later time is a day earlier.
    auto days = game::EntryDays(log, {}, now);
    // The checks below index and dereference, so a wrong size has to stop the test here.
    ASSERT_EQ(days.size(), log.size());
    // The walk goes from the newest entry to the oldest, starting at the clock. 08:30 is not later
    // than 09:15 and stays on the 20th; 09:00 is later than 08:30, so it must belong to the 19th.
    EXPECT_EQ(*days[5], At(2016, 11, 20)) << "08:30 before the clock's 09:15: today";
    EXPECT_EQ(*days[4], At(2016, 11, 19)) << "09:00 before 08:30: the day before";
    EXPECT_EQ(*days[3], At(2016, 11, 19)) << "00:05 before 09:00: the same day";
    EXPECT_FALSE(days[2].has_value()) << "a thought has no day";
    // The thought between them is passed over: 23:50 is compared with 00:05, is later, and so
    // falls on the 18th. The 22:10 before it is earlier than 23:50 and keeps that day.
    EXPECT_EQ(*days[1], At(2016, 11, 18)) << "23:50 before 00:05: past midnight";
    EXPECT_EQ(*days[0], At(2016, 11, 18));

    // Days seen as the entries were logged win over the guess (a jump of several days), and the
    // entries before them count back from there; a known day of another entry is ignored.
    std::vector<game::LoggedDay> known(6);
    // The list runs parallel to the log, and an item counts only if its key matches the entry at
    // the same index. "c" matches entry 3; "x" does not match "e" at entry 5. The 00:05 given here
    // is dropped from the result, which is a plain date.
    known[3] = {"c", At(2016, 11, 17, 0, 5)};
    known[5] = {"x", At(2016, 11, 1)};
    days = game::EntryDays(log, known, now);
    EXPECT_EQ(*days[5], At(2016, 11, 20)) << "a known day of a different entry does not count";
    EXPECT_EQ(*days[3], At(2016, 11, 17)) << "seen logged three days back";
    // Entry 3 is fixed on the 17th, and 23:50 is later than its 00:05, so this entry goes one day
    // back from there instead of from the 19th.
    EXPECT_EQ(*days[1], At(2016, 11, 16)) << "counted back from the known day";
}

TEST(ThreadRules, DaysAreNamedFromTheStoryClock) {
    const engine::DateTime today = At(2016, 11, 20, 9, 15);  // a Sunday
    // From the 20th, the 14th is six days back and still gets its weekday name. The 13th is seven
    // days back and also a Sunday, like today, so the name would be ambiguous and the full date is
    // used.
    const struct {
        engine::DateTime day;
        const char* separator;
        const char* row;
    } cases[] = {
        {At(2016, 11, 20), "Today", "08:30"},
        {At(2016, 11, 19), "Yesterday", "Yesterday"},
        {At(2016, 11, 17), "Thursday", "Thursday"},
        {At(2016, 11, 14), "Monday", "Monday"},
        {At(2016, 11, 13), "November 13, 2016", "11/13/16"},
        {At(2016, 12, 1), "December 1, 2016", "12/01/16"},  // a clock set back: the date
    };
    for (const auto& c : cases) {
        EXPECT_EQ(game::DayName(c.day, today), c.separator) << c.separator;
        // The clock time passed in is shown only for today; for older days the row shows the day
        // name or a short date instead.
        EXPECT_EQ(game::RowTime(c.day, "08:30", today), c.row) << c.row;
    }
}

}  // namespace
