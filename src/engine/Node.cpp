#include "engine/Node.h"

#include "engine/Behaviour.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Scene.h"

#include <algorithm>

namespace engine {

Node::Node(Scene* s, std::string n) : scene(s), name(std::move(n)) {}

Node::~Node() {
    // Children and components go first so that their handles die before ours is observed.
    children.clear();
    components.clear();
}

Node* Node::AddChild(std::string childName) {
    auto child = std::unique_ptr<Node>(new Node(scene, std::move(childName)));
    child->parent = this;
    Node* raw = child.get();
    children.push_back(std::move(child));
    ChildrenChanged();
    return raw;
}

const std::vector<Node*>& Node::ActiveChildren() const {
    if (activeChildrenStale) {
        activeChildren.clear();
        for (const auto& c : children)
            if (c->activeSelf) activeChildren.push_back(c.get());
        activeChildrenStale = false;
    }
    return activeChildren;
}

bool Node::IsDescendantOf(const Node* ancestor) const {
    if (!ancestor) return false;
    for (const Node* p = parent; p; p = p->parent)
        if (p == ancestor) return true;
    return false;
}

void Node::SetParent(Node* newParent, int siblingIndex) {
    if (!parent) {
        Log::Warning("[Scene] The scene root cannot be moved");
        return;
    }
    if (!newParent) newParent = scene->Root();
    if (newParent == this || newParent->IsDescendantOf(this) || newParent->scene != scene) {
        Log::Warning("[Scene] Cannot move node '{0}' under '{1}'", name, newParent->name);
        return;
    }
    bool wasActive = ActiveInHierarchy();
    auto& from = parent->children;
    auto it = std::find_if(from.begin(), from.end(), [this](const auto& c) { return c.get() == this; });
    std::unique_ptr<Node> self = std::move(*it);
    from.erase(it);
    parent->ChildrenChanged();
    auto& to = newParent->children;
    size_t index = siblingIndex < 0 ? to.size() : std::min(static_cast<size_t>(siblingIndex), to.size());
    to.insert(to.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
    newParent->ChildrenChanged();
    parent = newParent;
    if (wasActive != ActiveInHierarchy()) RefreshSubtree();
}

int Node::SiblingIndex() const {
    if (!parent) return 0;
    const auto& s = parent->children;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    if (!parent) return;
    auto& s = parent->children;
    size_t from = static_cast<size_t>(SiblingIndex());
    size_t to = index < 0 ? 0 : std::min(static_cast<size_t>(index), s.size() - 1);
    if (from == to) return;
    std::unique_ptr<Node> self = std::move(s[from]);
    s.erase(s.begin() + static_cast<std::ptrdiff_t>(from));
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(to), std::move(self));
    parent->ChildrenChanged();
}

Node* Node::FindChild(std::string_view childName) const {
    for (const auto& c : children)
        if (c->name == childName && !c->destroyRequested) return c.get();
    return nullptr;
}

Node* Node::Find(std::string_view path) const {
    const Node* n = this;
    while (!path.empty() && n) {
        size_t slash = path.find('/');
        std::string_view step = path.substr(0, slash);
        if (!step.empty()) n = n->FindChild(step);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Node*>(n);
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent)
        if (!n->activeSelf || n->destroyRequested) return false;
    return true;
}

void Node::SetActive(bool active) {
    if (activeSelf == active) return;
    bool wasActive = ActiveInHierarchy();
    activeSelf = active;
    if (parent) parent->ChildrenChanged();
    if (wasActive != ActiveInHierarchy()) RefreshSubtree();
}

void Node::CollectSubtree(std::vector<Node*>& out) {
    out.push_back(this);
    for (auto& c : children) c->CollectSubtree(out);
}

void Node::RefreshSubtree() {
    // Snapshot first: callbacks may add, move or deactivate nodes while we walk.
    std::vector<Node*> nodes;
    CollectSubtree(nodes);
    std::vector<Handle<Node>> handles(nodes.begin(), nodes.end());
    for (auto& h : handles) {
        Node* n = h.Get();
        if (!n) continue;
        bool on = n->ActiveInHierarchy();
        if (!on && n->routineCount > 0 && n->scene->Loop()) n->scene->Loop()->Routines().StopOwnedBy(n);
        std::vector<Handle<Behaviour>> comps(n->components.size());
        for (size_t i = 0; i < n->components.size(); ++i) comps[i] = n->components[i].get();
        for (auto& c : comps)
            if (Behaviour* b = c.Get()) b->Refresh();
    }
}

void Node::AttachComponent(std::unique_ptr<Behaviour> component) {
    Behaviour* b = component.get();
    b->node = this;
    components.push_back(std::move(component));
    scene->Register(b);
    b->Refresh();
}

bool Node::IsComponentDestroyed(const Behaviour* b) {
    return b->IsDestroyed();
}

RoutineHandle Node::StartRoutineFor(Routine routine, Behaviour* component) {
    if (!routine.Valid()) return {};
    if (!ActiveInHierarchy()) {
        Log::Warning("[Routine] Couldn't start a routine on '{0}': the node is inactive", name);
        return {};
    }
    FrameLoop* loop = scene->Loop();
    if (!loop) {
        Log::Warning("[Routine] Couldn't start a routine on '{0}': its scene has no frame loop", name);
        return {};
    }
    return loop->Routines().Start(std::move(routine), this, component);
}

void Node::StopAllRoutines() {
    if (routineCount > 0 && scene->Loop()) scene->Loop()->Routines().StopOwnedBy(this);
}

void Node::Destroy() {
    if (!parent) {
        Log::Warning("[Scene] The scene root cannot be destroyed");
        return;
    }
    if (destroyRequested) return;
    bool wasActive = ActiveInHierarchy();
    destroyRequested = true;
    scene->RequestDestroy(this);
    // Destroyed nodes stop being active at once: no more Update, routines stopped.
    if (wasActive) RefreshSubtree();
}

}  // namespace engine
