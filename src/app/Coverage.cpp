/*
 * Appends the tech name of a dialogue fragment to a file, one a line, skipping null, other kinds
 * of object and a stream that has failed.
 */
#include "app/Coverage.h"

#include "dialogue/Objects.h"

namespace app {

bool CoverageLog::Open(const std::string& path, std::string* error) {
    out.open(path, std::ios::app);
    if (!out) {
        if (error) *error = path + ": cannot be written";
        return false;
    }
    return true;
}

void CoverageLog::Record(const dialogue::ArticyObject* object) {
    if (!out || !object || !object->As<dialogue::DialogueFragment>()) return;
    out << object->TechnicalName << '\n';
    out.flush();
}

}  // namespace app
