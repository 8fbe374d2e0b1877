// Behaviour: the base of every component attached to a Node.
//
// Life cycle (all on the main thread, driven by the node's active state and the frame loop):
//   Awake      once, when the component is first on a node that is active in hierarchy
//   OnEnable   each time it becomes enabled while its node is active in hierarchy (after Awake)
//   Start      once, in the Update phase of the first frame it is enabled, before its first Update
//   Update     every frame while enabled and its node is active in hierarchy
//   OnDisable  each time it stops being enabled-and-active (also at once when it or its node is
//              destroyed)
//   OnDestroy  once, at the end of the frame in which it or its node was destroyed (only if awoken)
//
//     class Spinner : public engine::Behaviour {
//     protected:
//         void Update() override { GetNode()->Rect().rotation -= 90.0f * engine::Time::DeltaTime(); }
//     };
#pragma once

#include "engine/Node.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class Behaviour : public Object {
public:
    Behaviour() = default;
    ~Behaviour() override = default;

    // The node this component is attached to (never null once attached).
    Node* GetNode() const { return node; }
    const std::string& Name() const;

    bool Enabled() const { return enabled; }
    // Enabling/disabling calls OnEnable/OnDisable when the node is active in hierarchy.
    void SetEnabled(bool on);
    // Enabled, on a node active in hierarchy, and not destroyed.
    bool IsActiveAndEnabled() const { return isOn; }

    // Removes this component: OnDisable now, OnDestroy and deletion at the end of the frame.
    void Destroy();

    // Starts a routine owned by this component's node (see Node::StartRoutine); destroying this
    // component stops it too.
    RoutineHandle StartRoutine(Routine routine);

    template <class T>
    T* GetComponent() const {
        return node ? node->GetComponent<T>() : nullptr;
    }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Called by a component class that has a componentkind bit, in its constructor.
    void AddComponentKind(uint32_t kind) { kinds |= kind; }

private:
    friend class Node;
    friend class Scene;
    friend class RoutineScheduler;
    // Brings the callbacks in line with enabled && node active && !destroyed.
    void Refresh();

    Node* node = nullptr;
    bool enabled = true;
    bool awoken = false;
    bool started = false;
    bool isOn = false;
    bool inRunning = false;  // listed in the scene's per-frame update list
    uint64_t order = 0;      // registration order in the scene
    int routineCount = 0;    // routines it started that still run (kept by the scheduler)
    uint32_t kinds = 0;      // componentkind bits of its class and bases
};

}  // namespace engine
