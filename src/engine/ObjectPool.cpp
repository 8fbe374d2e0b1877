/*
 * Hands out nodes built from templates and takes them back for reuse. Each node made has a record
 * keyed by its address, which decides whether an entry on its template's stack of returned nodes
 * can still be used. Spawning pops that stack until a usable entry turns up, and builds a node if
 * none does; despawning marks the record free and pushes the node.
 */
#include "engine/ObjectPool.h"

#include "engine/Log.h"

#include <algorithm>

namespace engine {

ObjectPool::Owned* ObjectPool::Find(const Node* instance) {
    auto it = owners.find(instance);
    if (it == owners.end()) return nullptr;
    // The handle of a deleted node gives null, so a new node at the same address does not inherit
    // the old record.
    if (it->second.node.Get() != instance) {
        owners.erase(it);
        return nullptr;
    }
    return &it->second;
}

Node* ObjectPool::Spawn(const NodeTemplate& tmpl, Node* parent) {
    if (!parent) {
        Log::Error("[Pool] Spawn of '{0}' needs a parent", tmpl.Name());
        return nullptr;
    }
    PerTemplate& per = templates[&tmpl];
    // Entries for instances deleted, destroyed or respawned since are skipped here, once each.
    while (!per.freeStack.empty()) {
        Node* n = per.freeStack.back().Get();
        per.freeStack.pop_back();
        Owned* owned = n ? Find(n) : nullptr;
        if (!owned || !owned->free || owned->tmpl != &tmpl || n->IsDestroyed()) continue;
        owned->free = false;
        // SetParent puts the node last by default, so both branches leave it as the last child.
        if (n->Parent() != parent)
            n->SetParent(parent);
        else
            n->SetAsLastSibling();
        n->SetActive(true);
        return n;
    }
    Node* n = tmpl.Build(parent);
    if (!n) {
        Log::Error("[Pool] The template '{0}' built nothing", tmpl.Name());
        return nullptr;
    }
    // Assigning also overwrites a stale record left at a reused address.
    owners[n] = Owned{&tmpl, Handle<Node>(n), false};
    if (owners.size() >= ownersPruneAt) {
        std::erase_if(owners, [](const auto& item) { return !item.second.node; });
        // The limit follows the survivors: 50 of them set it to 100, 10 of them to 64.
        ownersPruneAt = std::max<size_t>(64, owners.size() * 2);
    }
    // Keep the list of made instances from growing with deleted ones: prune when it doubles.
    if (per.made.size() >= 64 && per.made.size() == per.made.capacity())
        std::erase_if(per.made, [](const Handle<Node>& h) { return !h; });
    per.made.emplace_back(n);
    n->SetActive(true);
    return n;
}

void ObjectPool::Despawn(Node* instance) {
    if (!instance) return;
    Owned* owned = Find(instance);
    if (!owned) {
        Log::Warning("[Pool] '{0}' was not made by the pool; it is only deactivated", instance->Name());
        instance->SetActive(false);
        return;
    }
    // The flag allows one stack entry per free instance, so despawning twice cannot hand the same
    // node to two callers.
    if (!owned->free) {
        owned->free = true;
        templates[owned->tmpl].freeStack.emplace_back(instance);
    }
    instance->SetActive(false);
}

size_t ObjectPool::Available(const NodeTemplate& tmpl) const {
    size_t n = 0;
    for (const auto& [address, owned] : owners)
        if (owned.tmpl == &tmpl && owned.free && owned.node && !owned.node->IsDestroyed()) ++n;
    return n;
}

size_t ObjectPool::Made(const NodeTemplate& tmpl) const {
    auto it = templates.find(&tmpl);
    if (it == templates.end()) return 0;
    return static_cast<size_t>(std::count_if(it->second.made.begin(), it->second.made.end(),
                                             [](const Handle<Node>& h) { return h && !h->IsDestroyed(); }));
}

const NodeTemplate* ObjectPool::TemplateOf(const Node* instance) const {
    // Checks the handle as Find does, but leaves a stale record in place because this method is
    // const.
    auto it = owners.find(instance);
    if (it == owners.end() || it->second.node.Get() != instance) return nullptr;
    return it->second.tmpl;
}

}  // namespace engine
