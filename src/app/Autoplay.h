// Autoplay: the QA bot. It plays as a player would: it gives the player a name, opens threads that
// hold a message waiting to be seen, and answers every offered choice with a seeded random valid
// response after a short, seeded reading pause.
#pragma once

#include "dialogue/FlowPlayer.h"
#include "engine/Behaviour.h"

#include <cstdint>
#include <random>
#include <string>

namespace game {
class NpcInfo;
}

namespace app {

class Autoplay : public engine::Behaviour {
public:
    explicit Autoplay(uint64_t seed) : random(seed) {}

    std::string playerName = "Alex";
    // Seconds of reading before answering or opening a thread: min + random × add.
    float thinkTimeMin = 1.0f;
    float thinkTimeAdd = 2.0f;
    int responsesChosen = 0;
    // Seconds the reply menu stays open before the picked response is confirmed.
    float menuReadingTime = 1.0f;

protected:
    void Start() override;
    void Update() override;

private:
    float Uniform() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random); }
    std::mt19937_64 random;
    float timer = -1.0f;
    float pendingTimer = 0.0f;
    bool named = false;
    game::NpcInfo* pendingThread = nullptr;
    dialogue::Branch pendingBranch;
};

}  // namespace app
