// ObjectPool: reuse of nodes built from templates (thread lines, response buttons, photos, reward
// icons, ripples).
//
//     engine::NodeTemplate bubbleTemplate("TextingLine", [](engine::Node* parent) {
//         engine::Node* n = parent->AddChild("TextingLine");
//         n->AddComponent<TextingLineTemplate>();
//         return n;
//     });
//     engine::Node* bubble = pool.Spawn(bubbleTemplate, content);   // reused or built, then active
//     ...
//     pool.Despawn(bubble);                                         // inactive, kept for reuse
//
// Spawn reuses an instance of that template that was despawned (most recent first) and not
// destroyed since, moving it under `parent` as its last child; otherwise it builds a new one with
// the template's factory. Either way the instance comes back active; callers re-initialise it.
// Despawn deactivates and keeps the instance where it is in the tree. Templates are keyed by
// identity and must outlive the pool's use of them. Spawn and Despawn take constant time (amortised),
// whatever the number of instances; Available and Made count and are meant for tests. Main thread only.
#pragma once

#include "engine/Node.h"
#include "engine/Object.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// A named factory for one kind of pooled node.
class NodeTemplate {
public:
    // Builds a new instance under the given parent and returns it (null on failure).
    using Factory = std::function<Node*(Node* parent)>;

    NodeTemplate(std::string name, Factory factory) : name(std::move(name)), factory(std::move(factory)) {}
    const std::string& Name() const { return name; }
    Node* Build(Node* parent) const { return factory ? factory(parent) : nullptr; }

private:
    std::string name;
    Factory factory;
};

class ObjectPool {
public:
    // An active instance of `tmpl` under `parent` (must not be null); null (with an error) when the
    // template builds nothing.
    Node* Spawn(const NodeTemplate& tmpl, Node* parent);
    // Deactivates `instance` and keeps it for its template. Nodes the pool did not make are only
    // deactivated (with a warning); despawning twice is harmless.
    void Despawn(Node* instance);
    // Instances waiting for reuse / made in all, for that template (destroyed ones not counted).
    size_t Available(const NodeTemplate& tmpl) const;
    size_t Made(const NodeTemplate& tmpl) const;
    // The template an instance was made from, or null.
    const NodeTemplate* TemplateOf(const Node* instance) const;

private:
    // What the pool knows of each instance it made, keyed by address; the handle tells a live
    // instance from a deleted one whose address was reused.
    struct Owned {
        const NodeTemplate* tmpl = nullptr;
        Handle<Node> node;
        bool free = false;
    };
    struct PerTemplate {
        std::vector<Handle<Node>> freeStack;  // despawned instances, most recent last; may hold stale ones
        std::vector<Handle<Node>> made;       // every instance made (for Made), pruned of deleted ones lazily
    };
    std::unordered_map<const NodeTemplate*, PerTemplate> templates;
    std::unordered_map<const Node*, Owned> owners;
    size_t ownersPruneAt = 64;  // records of deleted instances are dropped when the map reaches this
    // The live record of `instance`, or null (a stale record of a deleted node is dropped).
    Owned* Find(const Node* instance);
};

}  // namespace engine
