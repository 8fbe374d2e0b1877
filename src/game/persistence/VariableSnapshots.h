// Story-variable snapshots: every variable of the story's variable set copied into a plain map (for
// the save record and the saved chapters) and put back later.
#pragma once

#include <functional>
#include <string>

#include "game/persistence/SaveRecords.h"

namespace dialogue {
class VariableStore;
}

namespace game {

// Sends an error report: (error_name, error_description).
using ErrorReporter = std::function<void(const std::string& name, const std::string& description)>;

// A new map of every variable under its full name with its current value and kind: all booleans, then
// all integers, then all texts, in the variable set's order.
VariableSnapshot TakeVariableSnapshot(const dialogue::VariableStore& store);

// Resets every variable to its initial value, then sets each entry of the snapshot, in order. A name
// the story no longer declares is reported ("articy variable name not found to set 01", the name) and
// skipped. Values are converted to the variable's kind: integers of either width (and whole doubles) for
// integer variables; bool, integers (non-zero) or "true"/"false" texts for booleans; any value's text
// form for texts. A value that cannot be converted (an integer out of the 32-bit range, a text that is
// no number) leaves that variable at its initial value with a warning; the rest still applies.
void RestoreVariableSnapshot(dialogue::VariableStore& store, const VariableSnapshot& snapshot,
                             const ErrorReporter& report);

}  // namespace game
