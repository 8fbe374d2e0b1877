// ResponseBarStates; see ResponseBarStates.h.
#include "game/story/ResponseBarStates.h"

#include "game/story/ResponseBarElement.h"

namespace game {

// An element that isn't assigned is still entered, as null, so readers of the map check the
// pointer as well as the key.
void ResponseBarStates::Awake() {
    elemDic.clear();
    elemDic[ResponseBarState::NoResponse] = noRespEle;
    elemDic[ResponseBarState::ResponseAvailable] = respAvailEle;
    elemDic[ResponseBarState::ResponseOpen] = showRespEle;
}

void ResponseBarStates::Start() {
    // A state asked for before the first frame (a loaded game resuming on an offer) is kept: going
    // back to the starting state would hide the Reply button for good.
    startDone = true;
    InstantSetStates(changedBeforeStart ? currentResponseBarState : startingResponseBarState);
}

void ResponseBarStates::Update() {
    // A change cut short (a fade, or its start one frame later, stopped as the thread left the
    // screen) must not leave another state's element up for good: once nothing moves, the current
    // state's element is the one shown.
    ResponseBarElement* current = ElementFor(currentResponseBarState);
    if (!current) return;
    bool right = current->FullyShown();
    for (auto& [state, element] : elemDic) {
        if (!element) continue;
        if (element->Settling()) return;
        if (element != current && element->GetNode()->ActiveSelf()) right = false;
    }
    if (!right) InstantSetStates(currentResponseBarState);
}

ResponseBarElement* ResponseBarStates::ElementFor(ResponseBarState state) const {
    auto it = elemDic.find(state);
    return it == elemDic.end() ? nullptr : it->second;
}

// Goes through the whole map, not just the old and new state, so it also ends fades left over from
// earlier changes.
void ResponseBarStates::InstantSetStates(ResponseBarState state) {
    currentResponseBarState = state;
    for (auto& [s, element] : elemDic) {
        if (!element) continue;
        if (s == state)
            element->InstantActive();
        else
            element->InstantInactive();
    }
}

void ResponseBarStates::ChangeState(ResponseBarState newState) {
    if (!startDone) {
        changedBeforeStart = true;
        currentResponseBarState = newState;
        return;
    }
    if (newState == currentResponseBarState) return;
    ResponseBarElement* current = ElementFor(currentResponseBarState);
    currentResponseBarState = newState;
    if (current)
        current->DeactivateState();
    else if (ResponseBarElement* next = ElementFor(newState))
        next->ActivateState();
}

// Starts from opacity 0 even if the element is already fully visible.
void ResponseBarStates::CheckState() {
    if (ResponseBarElement* element = ElementFor(currentResponseBarState)) element->ActivateState();
}

}  // namespace game
