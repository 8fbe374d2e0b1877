// Event<Args...>: a scene event (a button's click, a hold's completion, a panel's intro start).
// The scene builder binds listeners, as a scene editor would; code fires it with Invoke.
//
//     engine::Event<> onClick;
//     int id = onClick.AddListener([] { ... });
//     onClick.Invoke();
//     onClick.RemoveListener(id);
//
// Listeners run in the order added. A listener may add or remove listeners (or destroy the event's
// owner's listeners) while the event runs: the call uses the list as it was when Invoke started,
// skipping listeners removed meanwhile. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace engine {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    int AddListener(Listener listener) {
        const int id = nextId++;
        entries.push_back(std::make_shared<Entry>(Entry{id, std::move(listener), true}));
        return id;
    }
    void RemoveListener(int id) {
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if ((*it)->id == id) {
                (*it)->live = false;
                entries.erase(it);
                return;
            }
    }
    void RemoveAllListeners() {
        for (auto& e : entries) e->live = false;
        entries.clear();
    }
    size_t ListenerCount() const { return entries.size(); }

    void Invoke(Args... args) const {
        const auto snapshot = entries;
        for (const auto& e : snapshot)
            if (e->live && e->fn) e->fn(args...);
    }

private:
    struct Entry {
        int id;
        Listener fn;
        bool live;
    };
    std::vector<std::shared_ptr<Entry>> entries;
    int nextId = 1;
};

}  // namespace engine
