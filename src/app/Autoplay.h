// Autoplay: the QA bot. It plays as a player would: it answers the Zodirid's popups and pages (a
// seeded answer, or the continue control), types a seeded name on the name page, opens threads that
// hold a message waiting to be seen, and answers every offered choice with a seeded random valid
// response after a short, seeded reading pause. It answers only through what the screen shows (see
// ScreenOffers.h): it taps the thread's button and Reply, and completes the hold of the response's
// button, of a popup's answer or a page's control, as a player's hold would. When the story waits
// for the player for `lockOutLimit` seconds with nothing on screen to answer, it gives up. A
// full-screen ad on screen is watched to its end and closed after a seeded pause (so an offered
// rewarded video pays). Once per chapter (the opening counts as one) it looks through the gallery
// for a few seconds.
#pragma once

#include "dialogue/FlowPlayer.h"
#include "engine/Behaviour.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace engine {
class Button;
}
namespace game {
class NpcInfo;
class GameManager;
}  // namespace game

namespace app {

struct ScreenOffer;

class Autoplay : public engine::Behaviour {
public:
    explicit Autoplay(uint64_t seed, float spendProbability = 0.3f) : spendProbability(spendProbability), random(seed) {
        playerName = names[std::uniform_int_distribution<size_t>(0, names.size() - 1)(random)];
    }

    // The name typed on the name page: one of these, chosen by the seed.
    std::vector<std::string> names = {"Alex", "Robin", "Jules", "Noa", "Charlie", "Maxime", "Élodie", "Yuki"};
    std::string playerName;
    // Seconds of reading before answering or opening a thread: min + random × add.
    float thinkTimeMin = 1.0f;
    float thinkTimeAdd = 2.0f;
    int responsesChosen = 0;
    // Times the bot chose between the local and the cloud save (it keeps the one with more play).
    int savesChosen = 0;
    int zodiridAnswers = 0;
    int galleryVisits = 0;
    // Seconds the gallery stays open on a visit.
    float galleryLookTime = 3.0f;
    // Seconds the reply menu stays open before the picked response is confirmed.
    float menuReadingTime = 1.0f;
    // The chance that the bot pays, when it can, for a premium response on offer or for skipping an
    // interlude's wait (decided once per offer).
    float spendProbability = 0.3f;
    int premiumResponsesBought = 0;
    int skipsBought = 0;
    // The thread header's back arrow to the list (narrow screens; may be null).
    engine::Button* backToList = nullptr;
    // Game seconds the story may wait for the player with nothing on screen to answer before the bot
    // gives up (the run then ends, exit code 3).
    float lockOutLimit = 120.0f;
    // The player is locked out: the story waited `lockOutLimit` with nothing on screen to answer.
    bool LockedOut() const { return !lockOutMessage.empty(); }
    const std::string& LockOutMessage() const { return lockOutMessage; }

protected:
    void Start() override;
    void Update() override;

private:
    // Acts on an open Zodirid popup or page; true while one waits (nothing else is done then).
    bool AnswerZodirid();
    // Picks one of the offered responses: never a locked one; an unpaid premium one only when the
    // balance covers it and the spending draw says so.
    dialogue::Branch PickResponse(const std::vector<dialogue::Branch>& offered);
    // Holds the picked response's button in the open menu (a premium one's hold pays for it); false
    // while that button is not there to hold.
    bool Confirm(game::NpcInfo& thread, const dialogue::Branch& branch);
    // Taps the thread's button in the list, after the back arrow when the list is behind the open
    // thread (a narrow screen); false when neither brings it.
    bool TapThread(game::NpcInfo& thread);
    // The answer under way: open the thread, tap Reply, read, hold. False when it was dropped.
    bool ContinuePendingAnswer(game::GameManager& hub);
    enum class PendingStep { OpenThread, TapReply, Read };
    PendingStep pendingStep = PendingStep::OpenThread;
    // Counts the game time the story waits for the player while the screen offers nothing.
    void WatchForLockOut(game::GameManager& hub, const std::vector<ScreenOffer>& offers);
    float lockedOutFor = 0.0f;
    std::string lockOutMessage;
    // Buys an interlude's skip when it is offered and the draw says so.
    void ConsiderSkip();
    // True while a full-screen ad is up (the bot does nothing else then).
    bool WatchShownAd(game::GameManager& hub);
    float adCloseTimer = -1.0f;
    // Opens the gallery once per chapter and closes it again; true while it is open.
    bool VisitGallery();
    // True while an interlude page is up: the bot starts a free chapter, waits out a wait, and pays the
    // skip when internet time is offline and the balance covers it (nothing else is done then).
    bool HandleInterlude();
    float Uniform() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random); }
    std::mt19937_64 random;
    float timer = -1.0f;
    float pendingTimer = 0.0f;
    float zodiridTimer = -1.0f;
    int galleryChapter = -1;
    float galleryTimer = 0.0f;
    game::NpcInfo* pendingThread = nullptr;
    dialogue::Branch pendingBranch;
    bool skipDecided = false;
    float interludeTimer = -1.0f;
};

}  // namespace app
