#include "engine/ObjectPool.h"

#include "engine/Log.h"

#include <algorithm>

namespace engine {

void ObjectPool::Prune(std::vector<Entry>& list) {
    for (auto it = list.begin(); it != list.end();) {
        if (!it->node) {
            owners.erase(static_cast<const Node*>(it->node.Address()));
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

Node* ObjectPool::Spawn(const NodeTemplate& tmpl, Node* parent) {
    if (!parent) {
        Log::Error("[Pool] Spawn of '{0}' needs a parent", tmpl.Name());
        return nullptr;
    }
    auto& list = entries[&tmpl];
    Prune(list);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Node* n = it->node.Get();
        if (!it->free || !n || n->IsDestroyed()) continue;
        it->free = false;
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
    list.push_back({Handle<Node>(n), false});
    owners[n] = &tmpl;
    n->SetActive(true);
    return n;
}

void ObjectPool::Despawn(Node* instance) {
    if (!instance) return;
    auto owner = owners.find(instance);
    if (owner == owners.end()) {
        Log::Warning("[Pool] '{0}' was not made by the pool; it is only deactivated", instance->Name());
        instance->SetActive(false);
        return;
    }
    for (Entry& e : entries[owner->second])
        if (e.node.Get() == instance) e.free = true;
    instance->SetActive(false);
}

size_t ObjectPool::Available(const NodeTemplate& tmpl) const {
    auto it = entries.find(&tmpl);
    if (it == entries.end()) return 0;
    return static_cast<size_t>(std::count_if(it->second.begin(), it->second.end(), [](const Entry& e) {
        return e.free && e.node && !e.node->IsDestroyed();
    }));
}

size_t ObjectPool::Made(const NodeTemplate& tmpl) const {
    auto it = entries.find(&tmpl);
    if (it == entries.end()) return 0;
    return static_cast<size_t>(std::count_if(it->second.begin(), it->second.end(),
                                             [](const Entry& e) { return e.node && !e.node->IsDestroyed(); }));
}

const NodeTemplate* ObjectPool::TemplateOf(const Node* instance) const {
    auto it = owners.find(instance);
    return it == owners.end() ? nullptr : it->second;
}

}  // namespace engine
