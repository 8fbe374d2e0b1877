/*
 * Turns a component's enabled flag, its node's active state and a pending destroy into Awake,
 * OnEnable and OnDisable calls. SetEnabled and Destroy record the change first, then call Refresh,
 * which runs OnEnable or OnDisable only when the wanted state differs from isOn.
 */
#include "engine/Behaviour.h"

#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/internal/Guard.h"

namespace engine {

const std::string& Behaviour::Name() const {
    static const std::string none;
    return node ? node->Name() : none;
}

void Behaviour::SetEnabled(bool on) {
    if (enabled == on) return;
    enabled = on;
    Refresh();
}

void Behaviour::Destroy() {
    if (destroyRequested || !node) return;
    destroyRequested = true;
    node->GetScene()->RequestDestroy(this);
    if (routineCount > 0 && node->GetScene()->Loop()) node->GetScene()->Loop()->Routines().StopStartedBy(this);
    Refresh();
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    if (!node) return {};
    return node->StartRoutineFor(std::move(routine), this);
}

void Behaviour::Refresh() {
    if (!node) return;
    bool nodeOn = node->ActiveInHierarchy() && !destroyRequested;
    if (nodeOn && !awoken) {
        awoken = true;
        internal::Guarded("Awake", [this] { return std::string_view(Name()); }, [this] { Awake(); });
        // Awake may have destroyed this component or deactivated its node, so the state is read
        // again before OnEnable is considered.
        nodeOn = node->ActiveInHierarchy() && !destroyRequested;
    }
    bool should = nodeOn && enabled;
    if (should && !isOn) {
        // Set before the callback: if OnEnable calls SetEnabled(false), the nested Refresh sees
        // isOn and runs OnDisable.
        isOn = true;
        if (node->scene) node->scene->BecameOn(this);
        internal::Guarded("OnEnable", [this] { return std::string_view(Name()); }, [this] { OnEnable(); });
    } else if (!should && isOn) {
        isOn = false;
        if (node->scene) node->scene->BecameOff();
        internal::Guarded("OnDisable", [this] { return std::string_view(Name()); }, [this] { OnDisable(); });
    }
}

}  // namespace engine
