/*
 * Keeps the scene tree consistent while nodes are added, moved, switched on or off and destroyed.
 * Children sit in a slot list that may hold empty slots, so a removal need not shift the siblings
 * behind it; a second list caches the children whose own flag is on, and each structural change
 * must update it or at least bump the version. Changes that can alter the effective active state
 * compare it before and after, and on a difference RefreshSubtree passes it on to routines and
 * components. Destroy only marks the node and hands it to the scene.
 */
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

// The child needs its parent pointer and its slot before ActiveChildAdded, which looks up its
// position through both.
Node* Node::AddChild(std::string childName) {
    auto child = std::unique_ptr<Node>(new Node(scene, std::move(childName)));
    child->parent = this;
    Node* raw = child.get();
    PlaceChild(std::move(child), -1);
    ActiveChildAdded(raw);
    return raw;
}

// Appending leaves empty slots alone. Inserting closes them first, because siblingIndex counts
// children, not slots; the siblings pushed back keep a hint that is one too low, which
// IndexInParent corrects when asked.
void Node::PlaceChild(std::unique_ptr<Node> child, int siblingIndex) {
    Node* raw = child.get();
    if (siblingIndex < 0 || static_cast<size_t>(siblingIndex) >= ChildCount()) {
        raw->indexHint = children.size();
        children.push_back(std::move(child));
        return;
    }
    Compact();
    const size_t index = static_cast<size_t>(siblingIndex);
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    raw->indexHint = index;
}

// Slides the children down over the empty slots in one pass, keeping their order. With slots A, -,
// B, -, C and firstHole 1, B moves to 1, C to 2 and the list shrinks to 3. Each target slot is
// already empty, so no node is deleted by the assignment.
void Node::Compact() const {
    if (holes == 0) return;
    size_t to = firstHole;
    for (size_t from = firstHole; from < children.size(); ++from) {
        if (!children[from]) continue;
        children[from]->indexHint = to;
        if (from != to) children[to] = std::move(children[from]);
        ++to;
    }
    children.resize(to);
    holes = 0;
}

// Touches neither the child's parent pointer nor the active cache: the caller must update both.
std::unique_ptr<Node> Node::DetachChild(Node* child) {
    const size_t slot = child->IndexInParent();
    if (slot >= children.size()) return nullptr;
    std::unique_ptr<Node> owned = std::move(children[slot]);
    if (slot + 1 == children.size()) {
        // The last one: no empty slot, and the ones before it are dropped with it.
        children.pop_back();
        // Keeps the last slot filled: taking C out of A, -, C leaves just A, with no holes.
        while (!children.empty() && !children.back()) {
            children.pop_back();
            --holes;
        }
    } else {
        if (holes == 0 || slot < firstHole) firstHole = slot;
        // For instance, the 17th hole in a list of 33 slots triggers the pass (34 > 33), but in a
        // list of 34 it does not.
        ++holes;
        // Closed up once they are half the slots: every pass is paid for by as many moves.
        if (holes > 16 && holes * 2 > children.size()) Compact();
    }
    return owned;
}

size_t Node::IndexInParent() const {
    if (!parent) return 0;
    const auto& s = parent->children;
    const size_t n = s.size();
    if (n == 0) return 0;
    // The list may have shrunk since the hint was stored, so it is clamped to the last slot.
    const size_t hint = std::min(indexHint, n - 1);
    if (hint < n && s[hint].get() == this) return hint;
    // Outwards from the last known place: a sibling added or removed before it shifted it by one.
    for (size_t d = 1; d <= hint || hint + d < n; ++d) {
        // With hint 5 and 8 slots the order is 6, 4, 7, 3, 2, 1, 0. A hit is stored as the new
        // hint.
        if (hint + d < n && s[hint + d].get() == this) return indexHint = hint + d;
        if (d <= hint && s[hint - d].get() == this) return indexHint = hint - d;
    }
    return n;
}

namespace {
// Beyond this many entries the cache of active children is not searched: it is rebuilt instead.
constexpr size_t kActiveCacheSearch = 64;
}  // namespace

// Call it once the child is in its slot with its parent set. Slot numbers are enough for
// comparing, as empty slots do not change the order.
void Node::ActiveChildAdded(Node* child) {
    ++childrenVersion;
    if (activeChildrenStale) return;
    // After the cached children placed before it: usually the end, or just before a trailing few.
    const size_t index = child->IndexInParent();
    size_t at = activeChildren.size();
    for (size_t steps = 0; at > 0 && activeChildren[at - 1]->IndexInParent() > index; --at)
        if (++steps > kActiveCacheSearch) {
            activeChildrenStale = true;
            return;
        }
    activeChildren.insert(activeChildren.begin() + static_cast<std::ptrdiff_t>(at), child);
}

// Looks by pointer through the last 64 entries only, so it also works after the child has left its
// slot. A child further forward makes the cache stale, to be rebuilt by ActiveChildren.
void Node::ActiveChildRemoved(Node* child) {
    ++childrenVersion;
    if (activeChildrenStale) return;
    const size_t size = activeChildren.size();
    for (size_t k = size; k > 0 && size - k < kActiveCacheSearch; --k)
        if (activeChildren[k - 1] == child) {
            activeChildren.erase(activeChildren.begin() + static_cast<std::ptrdiff_t>(k - 1));
            return;
        }
    activeChildrenStale = true;
}

// Returns the cache itself: adding, removing or toggling a child during a walk can change the
// vector being walked.
const std::vector<Node*>& Node::ActiveChildren() const {
    if (activeChildrenStale) {
        activeChildren.clear();
        for (const auto& c : children)
            if (c && c->activeSelf) activeChildren.push_back(c.get());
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

// The index counts the siblings left after this node is taken out, even under the same parent:
// moving A to 1 in A, B, C gives B, A, C. A move that leaves the effective active state unchanged
// triggers no refresh.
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
    std::unique_ptr<Node> self = parent->DetachChild(this);
    if (activeSelf)
        parent->ActiveChildRemoved(this);
    else
        parent->ChildrenChanged();
    newParent->PlaceChild(std::move(self), siblingIndex);
    // Must come before ActiveChildAdded, which would otherwise search the old parent's slots.
    parent = newParent;
    if (activeSelf)
        newParent->ActiveChildAdded(this);
    else
        newParent->ChildrenChanged();
    if (wasActive != ActiveInHierarchy()) RefreshSubtree();
}

int Node::SiblingIndex() const {
    if (!parent) return 0;
    // Slot numbers equal sibling positions only once the empty slots are closed.
    parent->Compact();
    const size_t index = IndexInParent();
    return index < parent->children.size() ? static_cast<int>(index) : 0;
}

void Node::SetSiblingIndex(int index) {
    if (!parent) return;
    auto& s = parent->children;
    const size_t count = parent->ChildCount();
    const size_t from = IndexInParent();
    if (from >= s.size()) return;
    // With 5 children, index 4 or more means the end; 3 is the highest that reaches the insert
    // below, where 4 siblings remain after the erase.
    if (index >= 0 && static_cast<size_t>(index) + 1 >= count) {
        // To the end: its slot is left empty, nothing behind it moves.
        if (from + 1 == s.size()) return;
        parent->PlaceChild(parent->DetachChild(this), -1);
    } else {
        parent->Compact();
        const size_t at = IndexInParent();
        const size_t to = index < 0 ? 0 : static_cast<size_t>(index);
        if (at == to) return;
        std::unique_ptr<Node> self = std::move(s[at]);
        s.erase(s.begin() + static_cast<std::ptrdiff_t>(at));
        s.insert(s.begin() + static_cast<std::ptrdiff_t>(to), std::move(self));
        indexHint = to;
    }
    if (activeSelf) {
        // Its place among the active children moves with it.
        parent->ActiveChildRemoved(this);
        parent->ActiveChildAdded(this);
    } else {
        parent->ChildrenChanged();
    }
}

// Skips children already marked for destruction, so a replacement with the same name is found
// within the same frame.
Node* Node::FindChild(std::string_view childName) const {
    for (const auto& c : children)
        if (c && c->name == childName && !c->destroyRequested) return c.get();
    return nullptr;
}

// Empty steps are ignored, so "/a//b/" finds the same node as "a/b", and an empty path gives this
// node.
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

// Under an inactive ancestor only the flag and the parent's cache change. The cache is updated
// before the refresh, so callbacks already see the new list.
void Node::SetActive(bool active) {
    if (activeSelf == active) return;
    bool wasActive = ActiveInHierarchy();
    activeSelf = active;
    if (parent) {
        if (active)
            parent->ActiveChildAdded(this);
        else
            parent->ActiveChildRemoved(this);
    }
    if (wasActive != ActiveInHierarchy()) RefreshSubtree();
}

void Node::CollectSubtree(std::vector<Node*>& out) {
    out.push_back(this);
    for (auto& c : children)
        if (c) c->CollectSubtree(out);
}

void Node::RefreshSubtree() {
    // Snapshot first: callbacks may add, move or deactivate nodes while we walk. A child that is
    // off by itself stays inactive in hierarchy whatever happens above it: its subtree is skipped.
    std::vector<Node*> nodes;
    const auto collect = [&nodes](const auto& self, Node* n) -> void {
        nodes.push_back(n);
        for (auto& c : n->children)
            if (c && c->activeSelf) self(self, c.get());
    };
    // This node is collected whatever its own flag says, since it may be the one just switched
    // off.
    collect(collect, this);
    std::vector<Handle<Node>> handles(nodes.begin(), nodes.end());
    std::vector<Handle<Behaviour>> comps;
    for (auto& h : handles) {
        Node* n = h.Get();
        if (!n) continue;
        // Worked out again for each node, because a callback on an earlier one may have changed
        // it.
        bool on = n->ActiveInHierarchy();
        if (!on && n->routineCount > 0 && n->scene->Loop()) n->scene->Loop()->Routines().StopOwnedBy(n);
        comps.assign(n->components.size(), Handle<Behaviour>());
        // Handles are taken before any callback runs, as a callback may add components and
        // reallocate the vector.
        for (size_t i = 0; i < n->components.size(); ++i) comps[i] = n->components[i].get();
        for (auto& c : comps)
            if (Behaviour* b = c.Get()) b->Refresh();
    }
}

// The component is linked, stored and registered before Refresh, so its first callbacks can
// already find it through the node.
void Node::AttachComponent(std::unique_ptr<Behaviour> component) {
    Behaviour* b = component.get();
    b->node = this;
    componentKinds |= b->kinds;
    components.push_back(std::move(component));
    scene->Register(b);
    b->Refresh();
}

// Defined here because the header's templates see Behaviour only as a forward declaration.
bool Node::IsComponentDestroyed(const Behaviour* b) {
    return b->IsDestroyed();
}

uint32_t Node::KindsOf(const Behaviour* b) {
    return b->kinds;
}

// An invalid routine gives an empty handle without a warning; an inactive node or a scene without
// a loop logs one.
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
    // Set before the refresh: ActiveInHierarchy then returns false for the whole subtree, though
    // activeSelf stays as it was. It also makes a second Destroy do nothing.
    destroyRequested = true;
    scene->RequestDestroy(this);
    // Destroyed nodes stop being active at once: no more Update, routines stopped.
    if (wasActive) RefreshSubtree();
}

}  // namespace engine
