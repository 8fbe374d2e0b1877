// Base of scene objects (Node) and components (Behaviour), and the weak handle that notices when
// one of them has been destroyed.
//
//     engine::Handle<engine::Node> target = node;   // does not own
//     if (engine::Node* n = target.Get()) ...       // null once the node is gone
//
// A handle turns null when the object is actually deleted, which for scene objects happens at the
// end of the frame in which Destroy() was called. Object::IsDestroyed() is already true from the
// Destroy() call on. Handles are main-thread objects (not thread safe), cheap to copy.
#pragma once

#include <memory>

namespace engine {

namespace detail {
struct LifeToken {
    bool alive = true;
};
}  // namespace detail

class Object {
public:
    Object() : life(std::make_shared<detail::LifeToken>()) {}
    virtual ~Object() { life->alive = false; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // True from the moment destruction was requested (deferred destroy) until deletion.
    bool IsDestroyed() const { return destroyRequested; }

protected:
    bool destroyRequested = false;

private:
    template <class T>
    friend class Handle;
    std::shared_ptr<detail::LifeToken> life;
};

// Weak, non-owning reference to a Node, a Behaviour or any other Object subclass.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) : ptr(object), life(object ? static_cast<const Object*>(object)->life : nullptr) {}
    template <class U>
    Handle(const Handle<U>& other) : ptr(other.Get()), life(ptr ? static_cast<const Object*>(ptr)->life : nullptr) {}

    // The object, or null when it was never set or has been deleted.
    T* Get() const { return (life && life->alive) ? ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when the handle was set to an object that has since been deleted.
    bool Expired() const { return life && !life->alive; }
    void Reset() {
        ptr = nullptr;
        life.reset();
    }
    // The raw address it was made from (for identity, e.g. kill-by-target), even if deleted.
    const void* Address() const { return ptr; }

    friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Handle& a, const T* b) { return a.Get() == b; }

private:
    T* ptr = nullptr;
    std::shared_ptr<const detail::LifeToken> life;
};

}  // namespace engine
