// Node: the scene object. A name, an active flag, a parent, ordered children, a rectangle
// transform and components (Behaviour subclasses).
//
//     engine::Node* panel = scene.Root()->AddChild("Panel");
//     auto* tweener = panel->AddComponent<PanelTweener>();
//     panel->Rect().sizeDelta = {400, 300};
//     panel->SetActive(false);                  // OnDisable on its components, stops its routines
//     panel->StartRoutine(Blink(panel));        // an engine::Routine coroutine (fails when inactive)
//     panel->Destroy();                         // deferred: deleted at the end of the frame
//
// Ownership: a node owns its children and its components; the Scene owns the root. Raw Node*
// stay valid until the end of the frame in which Destroy() was called; keep a Handle<Node> when a
// reference must outlive that. Main thread only.
#pragma once

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Behaviour;
class Scene;

// Component kinds: a few engine components that the frame's hot paths look up on many nodes set a
// bit of their own (in their constructor), so a node knows which of them it may carry and the
// lookup of one of these exact types is a mask test and a static cast instead of RTTI. A class
// opts in by specialising ComponentKindOf with its own bit; classes derived from it do not inherit
// that specialisation (their lookups stay on dynamic_cast), so a bit always means "is this type".
template <class T>
struct ComponentKindOf {
    static constexpr uint32_t value = 0;
};
namespace componentkind {
constexpr uint32_t OpacityGroup = 1u << 0;
constexpr uint32_t Canvas = 1u << 1;
constexpr uint32_t LayoutElement = 1u << 2;
constexpr uint32_t Graphic = 1u << 3;
}  // namespace componentkind

// The rectangle transform of a node, in reference pixels, relative to the parent's rectangle.
// Anchors and pivot are normalised (0..1) in the parent's rectangle / own rectangle; the anchored
// position is the pivot's offset from the anchor reference point; sizeDelta is the size minus the
// anchors' span; rotation is in degrees around the view axis (counter-clockwise positive).
// The UI layer computes world rectangles from these values.
struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f, 0.0f};
    Vec2 sizeDelta{100.0f, 100.0f};
    Vec2 scale{1.0f, 1.0f};
    float rotation = 0.0f;
};

class Node final : public Object {
public:
    ~Node() override;

    const std::string& Name() const { return name; }
    void SetName(std::string newName) { name = std::move(newName); }
    Scene* GetScene() const { return scene; }

    // ---- tree ----
    Node* Parent() const { return parent; }
    // Creates a child, last among its siblings. The child is active by itself.
    Node* AddChild(std::string childName);
    // Moves this node under `newParent` (null: the scene root) at `siblingIndex` (-1: last).
    // The rectangle transform's values are kept as they are. Ignored (with a warning) for the root,
    // for a parent in another scene, or when `newParent` is this node or one of its descendants.
    void SetParent(Node* newParent, int siblingIndex = -1);
    size_t ChildCount() const { return children.size() - holes; }
    // The child at `index`, or null when out of range.
    Node* Child(size_t index) const {
        Compact();
        return index < children.size() ? children[index].get() : nullptr;
    }
    const std::vector<std::unique_ptr<Node>>& Children() const {
        Compact();
        return children;
    }
    // The children whose own active flag is on, in sibling order. Kept until a child is added,
    // removed, moved or (de)activated, so walking a long list of mostly hidden rows costs only the
    // shown ones.
    const std::vector<Node*>& ActiveChildren() const;
    // Changes whenever the children, their order or their active flags change.
    uint64_t ChildrenVersion() const { return childrenVersion; }
    // Position among the parent's children (0 first, drawn first); 0 for the root. Found from the
    // node's last known place, so it stays cheap in a long list (moves shift siblings a little).
    int SiblingIndex() const;
    // Moves to `index` among the siblings (clamped to the valid range).
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(static_cast<int>(parent ? parent->children.size() : 0)); }
    // The first direct child with that name, or null.
    Node* FindChild(std::string_view childName) const;
    // Follows a "a/b/c" path of child names from this node; null when a step is missing.
    Node* Find(std::string_view path) const;
    // True when `ancestor` is this node's parent, grandparent, ...
    bool IsDescendantOf(const Node* ancestor) const;

    // ---- active state ----
    bool ActiveSelf() const { return activeSelf; }
    // Active by itself and every ancestor active too (and not destroyed).
    bool ActiveInHierarchy() const;
    // Activating calls Awake (first time) and OnEnable on the enabled components of every node that
    // becomes active in hierarchy; deactivating calls OnDisable and stops the routines of every node
    // that stops being active in hierarchy.
    void SetActive(bool active);

    // ---- rectangle transform ----
    RectTransform& Rect() { return rect; }
    const RectTransform& Rect() const { return rect; }

    // ---- components ----
    // Adds a component (constructed with `args`). If the node is active in hierarchy, Awake and
    // (when enabled) OnEnable run before this returns. The node owns it.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Behaviour, T>, "components derive from engine::Behaviour");
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        AttachComponent(std::move(owned));
        return raw;
    }
    // The first component of type T (or derived) that is not destroyed, or null.
    template <class T>
    T* GetComponent() const {
        if constexpr (ComponentKindOf<T>::value != 0) {
            constexpr uint32_t kind = ComponentKindOf<T>::value;
            if (!(componentKinds & kind)) return nullptr;
            for (const auto& c : components)
                if ((KindsOf(c.get()) & kind) && !IsComponentDestroyed(c.get())) return static_cast<T*>(c.get());
            return nullptr;
        } else {
            for (const auto& c : components)
                if (auto* t = dynamic_cast<T*>(c.get()); t && !IsComponentDestroyed(c.get())) return t;
            return nullptr;
        }
    }
    // True when a component of one of `kinds` (componentkind bits) may be on this node: false
    // means surely none (a component removed may leave its bit set).
    bool MayHaveKinds(uint32_t kinds) const { return (componentKinds & kinds) != 0; }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsComponentDestroyed(c.get())) out.push_back(t);
        return out;
    }
    // Components of type T on this node and its descendants, depth first, pre-order (a node's own
    // components, then each child's subtree in sibling order). Inactive nodes (and their subtrees)
    // are skipped unless `includeInactive`; disabled components are included.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive, false);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive, true);
        return out.empty() ? nullptr : out.front();
    }
    // The first T on this node or the nearest ancestor that has one.
    template <class T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent)
            if (T* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Behaviour>>& Components() const { return components; }

    // ---- routines ----
    // Starts `routine` owned by this node: it runs at once up to its first wait. Fails (warning,
    // empty handle) when the node is not active in hierarchy or its scene has no frame loop.
    // Deactivating or destroying the node stops it.
    RoutineHandle StartRoutine(Routine routine) { return StartRoutineFor(std::move(routine), nullptr); }
    // The same, also tied to `component` (stopped when that component is destroyed).
    RoutineHandle StartRoutineFor(Routine routine, Behaviour* component);
    void StopRoutine(RoutineHandle& handle) { handle.Stop(); }
    // Stops every routine this node owns.
    void StopAllRoutines();

    // ---- destruction ----
    // Destroys this node and its subtree: from now on it counts as inactive (OnDisable runs now,
    // its routines stop), and at the end of the frame OnDestroy runs and it is deleted.
    // Ignored for the scene root.
    void Destroy();

private:
    friend class Scene;
    friend class Behaviour;
    friend class RoutineScheduler;
    Node(Scene* scene, std::string name);

    void AttachComponent(std::unique_ptr<Behaviour> component);
    static bool IsComponentDestroyed(const Behaviour* b);
    static uint32_t KindsOf(const Behaviour* b);
    void RefreshSubtree();
    void CollectSubtree(std::vector<Node*>& out);

    template <class T>
    bool CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
        if (!includeInactive && !ActiveInHierarchy()) return false;
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsComponentDestroyed(c.get())) {
                out.push_back(t);
                if (firstOnly) return true;
            }
        for (const auto& child : children)
            if (child && child->CollectInChildren<T>(out, includeInactive, firstOnly) && firstOnly) return true;
        return false;
    }

    Scene* scene = nullptr;
    Node* parent = nullptr;
    std::string name;
    bool activeSelf = true;
    int routineCount = 0;  // routines owned, kept by the scheduler (skips scans when 0)
    RectTransform rect;
    // The children in sibling order. A child that leaves (moved away, or to the end of this list)
    // leaves an empty slot behind instead of shifting every sibling after it; the slots are closed
    // up, in one pass, before anything reads the list by position and when they outnumber the
    // children. The last slot is never empty.
    mutable std::vector<std::unique_ptr<Node>> children;
    mutable size_t holes = 0;      // empty slots in `children`
    mutable size_t firstHole = 0;  // the first empty slot (when there is one)
    void Compact() const;
    // Puts `child` (already detached) among the children at `siblingIndex` (-1 or past the end: last).
    void PlaceChild(std::unique_ptr<Node> child, int siblingIndex);
    // Takes `child` out of this node's children (null when it is not one), in constant time.
    std::unique_ptr<Node> DetachChild(Node* child);
    // The slot of this node in its parent's children (searched from `indexHint`); the number of
    // slots when it is not there. Slots keep sibling order but count empty ones.
    size_t IndexInParent() const;
    mutable size_t indexHint = 0;
    // The children changed: an active child came (added, moved in, activated) or went (removed,
    // moved out, deactivated), or the order or an inactive child changed. A short cache of active
    // children is kept in step; a long one is rebuilt when it is next asked for.
    void ActiveChildAdded(Node* child);
    void ActiveChildRemoved(Node* child);
    void ChildrenChanged() { ++childrenVersion; }
    uint64_t childrenVersion = 0;
    mutable std::vector<Node*> activeChildren;
    mutable bool activeChildrenStale = true;
    std::vector<std::unique_ptr<Behaviour>> components;
    uint32_t componentKinds = 0;  // the componentkind bits of every component attached so far
};

}  // namespace engine
