#include "engine/Scene.h"

#include "engine/FrameLoop.h"
#include "engine/internal/Guard.h"

#include <algorithm>

namespace engine {

Scene::Scene(FrameLoop* l) : loop(l), root(new Node(this, "Root")) {}

Scene::~Scene() {
    FlushDestroys();
    flushing = true;
    while (!root->children.empty()) DestroyNodeNow(root->children.back().get());
    pendingDestroy.clear();
    behaviours.clear();
    root.reset();
}

void Scene::UpdateBehaviours() {
    // Index loops: components added meanwhile are appended and wait for the next frame.
    const size_t n = behaviours.size();
    updating = true;
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = behaviours[i];
        if (b && b->isOn && !b->started) {
            b->started = true;
            internal::Guarded("Start", b->Name(), [b] { b->Start(); });
        }
    }
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = behaviours[i];
        if (b && b->isOn && b->started) internal::Guarded("Update", b->Name(), [b] { b->Update(); });
    }
    updating = false;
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
        for (size_t i = 0; i < n->components.size(); ++i) {
            Behaviour* b = n->components[i].get();
            b->Refresh();  // OnDisable if it was still on
            if (b->awoken) {
                b->awoken = false;
                internal::Guarded("OnDestroy", b->Name(), [b] { b->OnDestroy(); });
            }
            dead.push_back(b);
        }
    }
    std::sort(dead.begin(), dead.end());
    std::erase_if(behaviours, [&](Behaviour* b) { return std::binary_search(dead.begin(), dead.end(), b); });
    Handle<Node> self(node);
    if (Node* n = self.Get(); n && n->parent) {
        auto& siblings = n->parent->children;
        auto it = std::find_if(siblings.begin(), siblings.end(), [n](const auto& c) { return c.get() == n; });
        if (it != siblings.end()) siblings.erase(it);
    }
}

void Scene::FlushDestroys() {
    if (flushing || updating) return;
    flushing = true;
    // OnDestroy may destroy more; a few rounds settle it.
    for (int round = 0; round < 64 && !pendingDestroy.empty(); ++round) {
        std::vector<Handle<Object>> batch;
        batch.swap(pendingDestroy);
        for (auto& h : batch) {
            Object* o = h.Get();
            if (!o) continue;
            if (auto* n = dynamic_cast<Node*>(o)) {
                DestroyNodeNow(n);
            } else if (auto* b = dynamic_cast<Behaviour*>(o)) {
                b->Refresh();
                if (b->awoken) {
                    b->awoken = false;
                    internal::Guarded("OnDestroy", b->Name(), [b] { b->OnDestroy(); });
                }
                std::erase(behaviours, b);
                auto& comps = b->node->components;
                auto it = std::find_if(comps.begin(), comps.end(), [b](const auto& c) { return c.get() == b; });
                if (it != comps.end()) comps.erase(it);
            }
        }
    }
    flushing = false;
}

}  // namespace engine
