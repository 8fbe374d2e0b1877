// A reference to a story object set in the scene (by tech name or id): it resolves to the object
// among loaded packages, as any object or as a given type, and tells whether it is set.
//
//     ArticyRef leoRef{"Leo"};
//     if (Entity* leo = leoRef.GetObject<Entity>(database)) ...
#pragma once

#include "dialogue/Database.h"

#include <string>

namespace dialogue {

struct ArticyRef {
    std::string techName;  // used when set
    ObjectId id = 0;       // used when no tech name is set

    bool IsSet() const { return !techName.empty() || id != 0; }
    // The object (null when not set, unknown or not in a loaded package).
    ArticyObject* GetObject(const ArticyDatabase& db) const {
        if (!techName.empty()) return db.GetObject(techName);
        return id ? db.GetObjectById(id) : nullptr;
    }
    template <class T>
    T* GetObject(const ArticyDatabase& db) const {
        ArticyObject* o = GetObject(db);
        return o ? o->As<T>() : nullptr;
    }
};

}  // namespace dialogue
