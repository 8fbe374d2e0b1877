// ArticyRef: a scene field that names a story object by tech name and resolves it in the database.
#pragma once

#include "dialogue/Database.h"

#include <string>

namespace game {

struct ArticyRef {
    std::string techName;

    bool IsSet() const { return !techName.empty(); }
    // The object among the loaded packages (null when unset or not loaded).
    dialogue::ArticyObject* GetObject(const dialogue::ArticyDatabase* db) const {
        return db && IsSet() ? db->GetObject(techName) : nullptr;
    }
    dialogue::Entity* GetEntity(const dialogue::ArticyDatabase* db) const {
        dialogue::ArticyObject* o = GetObject(db);
        return o ? o->As<dialogue::Entity>() : nullptr;
    }
};

}  // namespace game
