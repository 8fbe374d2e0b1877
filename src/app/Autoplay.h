// Autoplay: the QA bot. It plays as a player would: it answers the Zodirid's popups and pages (a
// seeded answer, or the continue control), types a seeded name on the name page, opens threads that
// hold a message waiting to be seen, and answers every offered choice with a seeded random valid
// response after a short, seeded reading pause. Holds are completed as a player's hold would. A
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

namespace game {
class NpcInfo;
class GameManager;
}  // namespace game

namespace app {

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

protected:
    void Start() override;
    void Update() override;

private:
    // Acts on an open Zodirid popup or page; true while one waits (nothing else is done then).
    bool AnswerZodirid();
    // Picks one of the offered responses: never a locked one; an unpaid premium one only when the
    // balance covers it and the spending draw says so.
    dialogue::Branch PickResponse(const std::vector<dialogue::Branch>& offered);
    // Plays the picked response, paying through its button when it is premium and not yet paid.
    void Confirm(game::NpcInfo& thread, const dialogue::Branch& branch);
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
