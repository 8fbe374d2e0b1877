// The game closed while the story waits for an answer, then opened again: every way to answer that
// was on offer is on screen again (the Reply bar, the other threads' badges, the Zodirid's page), the
// transcript notes each offer as the screen shows it, and the bot answers through those controls.
// When the screen offers nothing while the story waits, the bot gives up with exit code 3.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "StarterSession.h"
#include "app/GameSession.h"
#include "app/ScreenOffers.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/PlayerInfo.h"
#include "engine/ui/Selectable.h"
#include "game/story/ResponseBarElement.h"
#include "game/story/ResponseBarStates.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/ConversationDisplayManager.h"

namespace {

app::SessionSettings Settings(std::optional<uint64_t> seed, const std::string& transcript = "") {
    app::SessionSettings settings = apptest::StarterSettings();
    settings.autoplaySeed = seed;
    settings.timingSeed = 4;
    settings.backgroundLoad = false;
    settings.transcriptFile = transcript;
    return settings;
}

bool Started(app::GameSession& session) {
    return session.Scene() && session.Scene()->hub && session.Scene()->hub->gameLoadedAndStarted;
}

// What the screen offers, as "where:count" words in their order.
std::string Offers(app::GameSession& session) {
    std::string out;
    for (const app::ScreenOffer& offer : app::OffersOnScreen(*session.Scene()->hub, session.Scene()->backToList))
        out += (out.empty() ? "" : " ") + offer.where + ":" + std::to_string(offer.count);
    return out;
}

size_t PlayerEntries(app::GameSession& session) {
    size_t n = 0;
    for (game::NpcInfo* npc : session.Scene()->conversations->npcsInfoArray)
        for (const game::DialogueEntryLogged& e : *npc->chatLog) n += e.Type == game::MessageType::Player;
    return n;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct PauseCase {
    const char* name;
    // The offer the bot plays up to: where, and its first option (tech name or text; "" for any).
    const char* where;
    const char* first;
    // What the screen offers right after the relaunch.
    const char* offeredAfterRelaunch;
    // The transcript line of the first offer after the relaunch (empty: not checked).
    const char* offeredLine;
};

}  // namespace

TEST(ReplyAfterRelaunch, EveryKindOfPauseWithAnswersIsOfferedAgainAndAnsweredThroughTheScreen) {
    const PauseCase cases[] = {
        {"page", "ZodiridFS", "Zodirid_Welcome_Answer", "ZodiridFS:2", "ZodiridFS\t22:14\tOffered\t2\tNice to meet you!"},
        {"name page", "ZodiridFS", "(name)", "ZodiridFS:1", "ZodiridFS\t22:14\tOffered\t1\t(name)"},
        {"popup after the name", "ZodiridPopup", "(continue)", "ZodiridPopup:1", "ZodiridPopup\t22:14\tOffered\t1\t(continue)"},
        {"two responses", "Maya", "", "Maya:2", ""},
        {"one response", "Maya", "Me_LeoToo", "Maya:1", "Maya\t22:14\tOffered\t1\tSorry, Leo is texting me too."},
        {"two threads", "Leo", "", "Leo:2 Maya:1", ""},
        {"group with a premium price", "LakeCrew", "", "LakeCrew:3", ""},
    };
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dataDir = apptest::FreshDataDir(std::string("data_reply_relaunch_") + c.where);
        {
            // The bot plays until the screen offers that pause, and the game is closed there.
            app::GameSession session(Settings(7));
            ASSERT_TRUE(session.Begin()) << session.Error();
            bool reached = false;
            std::string seen;
            for (int i = 0; i < 30 * 900 && !session.Finished() && !reached; ++i) {
                session.Step();
                if (!Started(session)) continue;
                if (const std::string now = Offers(session); !now.empty() && seen.find("[" + now + "]") == std::string::npos)
                    seen += "[" + now + "]";
                for (const app::ScreenOffer& offer : app::OffersOnScreen(*session.Scene()->hub))
                    if (offer.where == c.where &&
                        (!*c.first || offer.firstTechName == c.first || offer.firstText == c.first) &&
                        Offers(session) == c.offeredAfterRelaunch)
                        reached = true;
            }
            ASSERT_TRUE(reached) << "the bot reached the pause; the screen offered: " << seen;
            session.Quit();
        }
        const std::string transcript = dataDir + "/relaunch.tsv";
        app::GameSession session(Settings(7, transcript));
        ASSERT_TRUE(session.Begin()) << session.Error();
        for (int i = 0; i < 30 * 60 && !Started(session); ++i) {
            session.Step();
            // The bot reads a while first: the screen settles before anything is answered.
            if (session.Bot()) session.Bot()->thinkTimeMin = 8.0f;
        }
        ASSERT_TRUE(Started(session));
        const size_t answeredBefore = PlayerEntries(session);
        // A popup comes after its own short delay; the rest shows at once.
        for (int i = 0; i < 30 * 6 && Offers(session).empty(); ++i) session.Step();
        session.RunFor(0.5);
        EXPECT_EQ(Offers(session), c.offeredAfterRelaunch) << "the same ways to answer, on screen";
        for (game::NpcInfo* npc : session.Scene()->conversations->npcsInfoArray) {
            if (npc->currentResponsesArticy.empty()) continue;
            EXPECT_EQ(npc->buttonState.badgeResponses, static_cast<int32_t>(npc->currentResponsesArticy.size()))
                << npc->GetNode()->Name() << "'s badge counts its responses";
        }
        if (*c.offeredLine) {
            EXPECT_NE(ReadFile(transcript).find(std::string(c.offeredLine) + "\n"), std::string::npos)
                << ReadFile(transcript);
        }

        if (std::string(c.where) == "LakeCrew") {
            // The group's thread, then its menu opened with a tap on Reply, shows the premium
            // response's price.
            game::ConversationDisplayManager& screen = *session.Scene()->screen;
            session.Scene()->backToList->onClick.Invoke();
            session.Step();
            session.Scene()->Conversant("LakeCrew")->button->GetComponent<engine::Button>()->onClick.Invoke();
            session.RunFor(1.0);
            engine::Button* reply =
                screen.responseBar->respAvailEle->GetNode()->GetComponentInChildren<engine::Button>();
            ASSERT_TRUE(reply && reply->GetNode()->ActiveInHierarchy());
            reply->onClick.Invoke();
            session.RunFor(0.5);
            int priced = 0;
            for (game::ResponseButtonTemplate* button : screen.currentDisplayedResponses)
                priced += button->GetNode()->ActiveInHierarchy() && button->choicePrice > 0 && button->priceLabel &&
                          button->priceLabel->GetNode()->ActiveInHierarchy();
            EXPECT_EQ(priced, 1) << "the premium response shows its price";
        }
        session.RunFor(30.0);
        EXPECT_FALSE(session.LockedOut()) << session.Bot()->LockOutMessage();
        if (std::string(c.where) == "ZodiridPopup") {
            EXPECT_FALSE(session.Scene()->conversations->playerInfo->playerName.empty()) << "the name is kept";
        }
        if (std::string(c.where) != "Maya" && std::string(c.where) != "Leo" && std::string(c.where) != "LakeCrew") {
            EXPECT_GT(session.Bot()->zodiridAnswers, 0) << "the page was answered through its controls";
        } else {
            EXPECT_GT(PlayerEntries(session), answeredBefore) << "a response was held and sent";
        }
        session.Quit();
    }
    engine::Files::SetPersistentDataPath("");
}

TEST(ReplyAfterRelaunch, TheBotGivesUpWhenTheStoryWaitsWithNothingOnScreenToAnswer) {
    apptest::FreshDataDir("data_reply_locked_out");
    app::GameSession session(Settings(3));
    ASSERT_TRUE(session.Begin()) << session.Error();
    game::GameManager* hub = nullptr;
    // Once a thread holds responses, the bar never shows them (the fault a relaunch used to make).
    for (int i = 0; i < 30 * 3600 && !session.Finished(); ++i) {
        session.Step();
        if (!Started(session)) continue;
        hub = session.Scene()->hub;
        for (game::NpcInfo* npc : session.Scene()->conversations->npcsInfoArray)
            if (!npc->currentResponsesArticy.empty()) {
                hub->conversationDisplayManager->responseBar->InstantSetStates(game::ResponseBarState::NoResponse);
                npc->buttonState.badgeResponses = 0;
            }
    }
    ASSERT_TRUE(session.LockedOut()) << "the run ended because the bot could not answer";
    EXPECT_NE(session.Bot()->LockOutMessage().find("nothing on screen lets them answer"), std::string::npos)
        << session.Bot()->LockOutMessage();
    EXPECT_NE(session.Bot()->LockOutMessage().find("Maya (2 responses)"), std::string::npos)
        << session.Bot()->LockOutMessage();
    EXPECT_LT(session.GameTime(), 200.0) << "within the 120 s of waiting";
    testing::internal::CaptureStderr();
    EXPECT_EQ(session.LockOutExit(), 3);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("zodirid: autoplay: the story has waited 120 s"),
              std::string::npos);
    engine::Files::SetPersistentDataPath("");
}
