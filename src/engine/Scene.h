// Scene: the tree of nodes, the list of components the frame loop updates, and the deferred
// destroy queue.
//
//     engine::FrameLoop loop(clock);            // owns a Scene: loop.GetScene()
//     engine::Node* canvas = loop.GetScene().Root()->AddChild("Canvas");
//
// A Scene can also stand alone (no frame loop): its nodes then cannot start routines, and
// destroys are flushed only by FlushDestroys() or the destructor. Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Node.h"

#include <memory>
#include <vector>

namespace engine {

class FrameLoop;

class Scene {
public:
    explicit Scene(FrameLoop* loop = nullptr);
    // Destroys every node (OnDisable / OnDestroy run).
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The invisible root every node hangs under; it is never destroyed before the scene.
    Node* Root() const { return root.get(); }
    // Shortcut for Root()->AddChild(name).
    Node* CreateNode(std::string name) { return root->AddChild(std::move(name)); }
    // The loop driving this scene, or null.
    FrameLoop* Loop() const { return loop; }

    // Frame loop phase: Start (first time) then Update of every active, enabled component, in the
    // order they were added. Components added during this phase start on the next frame.
    void UpdateBehaviours();
    // Frame loop phase: deletes what Destroy() requested (also what those OnDestroy request).
    void FlushDestroys();
    // Number of components alive (for tests and diagnostics).
    size_t ComponentCount() const;

private:
    friend class Node;
    friend class Behaviour;
    void Register(Behaviour* b);
    // The per-frame update list holds only components that are on (active and enabled), in
    // registration order, so components of inactive subtrees (culled rows) cost nothing a frame.
    void BecameOn(Behaviour* b);
    void BecameOff() { ++offInRunning; }
    void CompactRunning();
    // Puts the components that came on between two update phases into `running`, in one merge.
    void PlaceJoining();
    void RequestDestroy(Object* object) { pendingDestroy.emplace_back(object); }
    void DestroyNodeNow(Node* node);

    FrameLoop* loop;
    std::unique_ptr<Node> root;
    std::vector<Behaviour*> behaviours;  // in the order added
    std::vector<Behaviour*> running;     // those that are on (and some just turned off), by order
    // Turned on outside the update phase and not yet in `running` (in any order): a thread of pooled
    // rows coming back on at once is merged in one pass instead of one insertion each.
    std::vector<Behaviour*> joining;
    uint64_t nextOrder = 0;
    size_t cursor = 0;        // the update loop's place in `running`
    size_t offInRunning = 0;  // entries of `running` that turned off since the last compaction
    std::vector<Handle<Object>> pendingDestroy;
    bool flushing = false;
    bool updating = false;
};

}  // namespace engine
