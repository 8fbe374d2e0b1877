/*
 * Runs the scene's behaviours in registration order and carries out queued destruction. Behaviours
 * that are on sit in running, sorted by order; those that cannot simply be appended between
 * updates wait in joining until the next update merges them. Switched-off entries stay in running
 * until it is compacted after the update. Destruction is refused during an update, and clears the
 * raw pointers from these lists before the objects are freed.
 */
#include "engine/Scene.h"

#include "engine/FrameLoop.h"
#include "engine/internal/Guard.h"

#include <algorithm>

namespace engine {

Scene::Scene(FrameLoop* l) : loop(l), root(new Node(this, "Root")) {}

Scene::~Scene() {
    FlushDestroys();
    // Left set for the whole teardown, so a callback that calls FlushDestroys gets an immediate
    // return.
    flushing = true;
    while (!root->children.empty()) DestroyNodeNow(root->children.back().get());
    pendingDestroy.clear();
    behaviours.clear();
    running.clear();
    joining.clear();
    root.reset();
}

void Scene::Register(Behaviour* b) {
    b->order = nextOrder++;
    behaviours.push_back(b);
}

// inRunning covers both running and joining, so a behaviour switched off and on again before
// compaction keeps its place and is not listed twice.
void Scene::BecameOn(Behaviour* b) {
    if (b->inRunning) return;
    b->inRunning = true;
    if (!updating) {
        // With orders 1, 2, 5 in running, 7 is appended directly, while 3 goes to joining.
        if (joining.empty() && (running.empty() || running.back()->order < b->order))
            running.push_back(b);
        else
            joining.push_back(b);
        return;
    }
    // With orders 1, 4, 6 and the cursor on 4, adding 2 puts it at index 1 and moves the cursor to
    // 2, still on 4. This pass then misses 2; an entry inserted after the cursor is still reached.
    auto at = std::lower_bound(running.begin(), running.end(), b->order,
                               [](const Behaviour* x, uint64_t order) { return x->order < order; });
    const size_t index = static_cast<size_t>(at - running.begin());
    running.insert(at, b);
    // Keep the update loop on the component it is at.
    if (updating && index <= cursor) ++cursor;
}

// One sort and one merge replace a shifting insert per newcomer. The merge relies on running being
// sorted already.
void Scene::PlaceJoining() {
    if (joining.empty()) return;
    std::sort(joining.begin(), joining.end(), [](const Behaviour* x, const Behaviour* y) { return x->order < y->order; });
    const auto middle = static_cast<std::ptrdiff_t>(running.size());
    running.insert(running.end(), joining.begin(), joining.end());
    joining.clear();
    std::inplace_merge(running.begin(), running.begin() + middle, running.end(),
                       [](const Behaviour* x, const Behaviour* y) { return x->order < y->order; });
}

void Scene::CompactRunning() {
    if (offInRunning == 0) return;
    offInRunning = 0;
    std::erase_if(running, [](Behaviour* b) {
        if (b->isOn) return false;
        b->inRunning = false;
        return true;
    });
}

void Scene::UpdateBehaviours() {
    // Components registered meanwhile (order past the limit) wait for the next frame; running is
    // sorted by order, so they are all at its end.
    const uint64_t limit = nextOrder;
    PlaceJoining();
    updating = true;
    // The size is read again each round because Start may switch on behaviours and so grow
    // running.
    for (cursor = 0; cursor < running.size(); ++cursor) {
        Behaviour* b = running[cursor];
        if (b->order >= limit) break;
        if (b->isOn && !b->started) {
            // Set before the call, so a component that switches itself off and on in Start is not
            // started again.
            b->started = true;
            internal::Guarded("Start", [b] { return std::string_view(b->Name()); }, [b] { b->Start(); });
        }
    }
    // A second pass lets the Starts of this frame run before its first Update. State is checked
    // again, since a callback may have switched a later behaviour off.
    for (cursor = 0; cursor < running.size(); ++cursor) {
        Behaviour* b = running[cursor];
        if (b->order >= limit) break;
        if (b->isOn && b->started) internal::Guarded("Update", [b] { return std::string_view(b->Name()); }, [b] { b->Update(); });
    }
    updating = false;
    CompactRunning();
}

size_t Scene::ComponentCount() const {
    return static_cast<size_t>(std::count_if(behaviours.begin(), behaviours.end(), [](auto* b) { return b; }));
}

void Scene::DestroyNodeNow(Node* node) {
    std::vector<Node*> nodes;
    node->CollectSubtree(nodes);
    node->destroyRequested = true;
    std::vector<Handle<Node>> handles(nodes.begin(), nodes.end());
    std::vector<Behaviour*> dead;
    for (auto& h : handles) {
        Node* n = h.Get();
        if (!n) continue;
        if (n->routineCount > 0 && loop) loop->Routines().StopOwnedBy(n);
        // Indexed rather than iterated, as callbacks may add components and reallocate the vector.
        for (size_t i = 0; i < n->components.size(); ++i) {
            Behaviour* b = n->components[i].get();
            b->Refresh();  // OnDisable if it was still on
            if (b->awoken) {
                b->awoken = false;
                internal::Guarded("OnDestroy", [b] { return std::string_view(b->Name()); }, [b] { b->OnDestroy(); });
            }
            dead.push_back(b);
        }
    }
    // Sorted by address for the binary searches: with 50 dead, each lookup takes about 6
    // comparisons instead of up to 50.
    std::sort(dead.begin(), dead.end());
    std::erase_if(behaviours, [&](Behaviour* b) { return std::binary_search(dead.begin(), dead.end(), b); });
    std::erase_if(running, [&](Behaviour* b) { return std::binary_search(dead.begin(), dead.end(), b); });
    std::erase_if(joining, [&](Behaviour* b) { return std::binary_search(dead.begin(), dead.end(), b); });
    Handle<Node> self(node);
    if (Node* n = self.Get(); n && n->parent) {
        Node* parent = n->parent;
        // Read now, because the reset below frees n.
        const bool wasShown = n->activeSelf;
        parent->DetachChild(n).reset();  // frees n
        if (wasShown)
            parent->ActiveChildRemoved(n);  // only compared by address: n is gone
        else
            parent->ChildrenChanged();
    }
}

void Scene::FlushDestroys() {
    if (flushing || updating) return;
    flushing = true;
    // OnDestroy may destroy more; a few rounds settle it.
    for (int round = 0; round < 64 && !pendingDestroy.empty(); ++round) {
        // Requests made by callbacks land in the emptied queue and are handled in the next round,
        // so the batch is not changed while it is walked.
        std::vector<Handle<Object>> batch;
        batch.swap(pendingDestroy);
        for (auto& h : batch) {
            Object* o = h.Get();
            // When a parent and its child are both queued, destroying the parent first frees the
            // child, whose handle is then null.
            if (!o) continue;
            if (auto* n = dynamic_cast<Node*>(o)) {
                DestroyNodeNow(n);
            } else if (auto* b = dynamic_cast<Behaviour*>(o)) {
                b->Refresh();
                if (b->awoken) {
                    b->awoken = false;
                    internal::Guarded("OnDestroy", [b] { return std::string_view(b->Name()); }, [b] { b->OnDestroy(); });
                }
                // The lists hold raw pointers, so they must drop b before the erase from its
                // node's components frees it.
                std::erase(behaviours, b);
                std::erase(running, b);
                std::erase(joining, b);
                auto& comps = b->node->components;
                auto it = std::find_if(comps.begin(), comps.end(), [b](const auto& c) { return c.get() == b; });
                if (it != comps.end()) comps.erase(it);
            }
        }
    }
    flushing = false;
}

}  // namespace engine
