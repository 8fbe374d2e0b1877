// ResponseBarStates: the three-state bar at the bottom of the conversation screen (no response,
// responses available, responses open), one ResponseBarElement per state, exactly one shown.
//
//     bar->ChangeState(ResponseBarState::ResponseOpen);   // fades the current element out, then
//                                                          // the element of the state current then in
//
// Scene: the bar node carries this component and a LayoutElement (its preferred size is animated
// to the shown element's height); the three elements are its children. Main thread only.
#pragma once

#include "engine/Behaviour.h"

#include <cstdint>
#include <map>

namespace game {

class ResponseBarElement;

enum class ResponseBarState : int32_t { NoResponse = 0, ResponseAvailable = 1, ResponseOpen = 2 };

class ResponseBarStates : public engine::Behaviour {
public:
    ResponseBarState startingResponseBarState = ResponseBarState::NoResponse;
    ResponseBarState currentResponseBarState = ResponseBarState::NoResponse;
    ResponseBarElement* noRespEle = nullptr;
    ResponseBarElement* respAvailEle = nullptr;
    ResponseBarElement* showRespEle = nullptr;
    std::map<ResponseBarState, ResponseBarElement*> elemDic;

    // Before the bar's first frame it only records the state, which Start then shows at once.
    // Fades out the current state's element; when that ends, the element of the state current at
    // that moment fades in (so quick successive changes end on the last one). Same state: nothing.
    void ChangeState(ResponseBarState newState);
    // Shows the state's element at once at full opacity and hides every other at once.
    void InstantSetStates(ResponseBarState state);
    // Fades in the element of the current state.
    void CheckState();
    // The element of a state, or null.
    ResponseBarElement* ElementFor(ResponseBarState state) const;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    bool startDone = false;
    bool changedBeforeStart = false;
};

}  // namespace game
