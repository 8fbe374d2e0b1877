// Autoplay: the QA bot. It plays as a player would: it answers the Zodirid's popups and pages (a
// seeded answer, or the continue control), types a seeded name on the name page, opens threads that
// hold a message waiting to be seen, and answers every offered choice with a seeded random valid
// response after a short, seeded reading pause. Holds are completed as a player's hold would.
#pragma once

#include "dialogue/FlowPlayer.h"
#include "engine/Behaviour.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace game {
class NpcInfo;
}

namespace app {

class Autoplay : public engine::Behaviour {
public:
    explicit Autoplay(uint64_t seed) : random(seed) {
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
    // Seconds the reply menu stays open before the picked response is confirmed.
    float menuReadingTime = 1.0f;

protected:
    void Start() override;
    void Update() override;

private:
    // Acts on an open Zodirid popup or page; true while one waits (nothing else is done then).
    bool AnswerZodirid();
    float Uniform() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random); }
    std::mt19937_64 random;
    float timer = -1.0f;
    float pendingTimer = 0.0f;
    float zodiridTimer = -1.0f;
    game::NpcInfo* pendingThread = nullptr;
    dialogue::Branch pendingBranch;
};

}  // namespace app
