// Story variables: the store (typed slots, full names, defaults, listeners, the forecast's
// shadow state) and `ArticyGlobalVariables`, the story's variable set grouped by namespace.
//
//     ArticyGlobalVariables& vars = database.GetGlobalVariables();
//     vars.SetByFullName("player.rating", dialogue::Value(true));
//     bool rated = vars.GetBool("player.rating");
//     vars.Store().AddListener("player.rating", [](const std::string& name, const Value& v) { ... });
//
// Index rule: each type (bool, int, string) has its own index sequence, starting at 0 and running
// across the namespaces in declaration order, so the first bool of the second namespace comes right
// after the last bool of the first. Generated-style accessors read and write by that index.
//
// Forecast (shadow) state: while the flow player looks ahead, every write goes to a shadow copy
// (recorded so it can be undone) and no listener fires; leaving the shadow state restores every
// real value. Reads during the shadow state see the shadow values.
//
// Everything runs on the main thread; nothing here throws.
#pragma once

#include "dialogue/Value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace dialogue {

enum class VariableType { Bool, Int, String };

const char* VariableTypeName(VariableType type);  // "bool", "int", "string"

struct VariableInfo {
    std::string fullName;  // "player.rating"
    VariableType type = VariableType::Bool;
    int index = 0;  // index within its type's sequence
    Value defaultValue;
};

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class VariableStore {
public:
    using Listener = std::function<void(const std::string& fullName, const Value& newValue)>;

    // Registers a variable; returns its index within its type, or -1 (and logs) when the name is
    // already taken or the default does not match the type.
    int RegisterVariable(std::string fullName, VariableType type, const Value& defaultValue);

    // Typed access by index (generated-style accessors). An index out of range reads as the type's
    // zero value and writes nothing.
    bool GetBool(int index) const;
    std::int32_t GetInt(int index) const;
    const std::string& GetString(int index) const;
    void SetBool(int index, bool value);
    void SetInt(int index, std::int32_t value);
    void SetString(int index, std::string value);

    // Boxed access by full name. Setting fails (false, warning) for an unknown name or a value of
    // the wrong type; an int value is accepted for a bool variable (0 = false) and vice versa.
    bool SetByFullName(std::string_view fullName, const Value& value);
    std::optional<Value> GetByFullName(std::string_view fullName) const;
    const VariableInfo* Find(std::string_view fullName) const;

    // Every variable as (full name, boxed value), in store order: booleans, then integers, then strings.
    std::vector<std::pair<std::string, Value>> Variables() const;
    // Registered variables in registration order.
    const std::vector<VariableInfo>& Infos() const { return infos; }
    // The set of declared full names.
    const std::unordered_set<std::string, StringHash, std::equal_to<>>& VariableNames() const { return names; }
    std::size_t Count() const { return infos.size(); }

    // Every variable back to its registered default (listeners fire for those that change).
    void ResetToDefaults();

    // Listeners for one full name; they get the full name and the new value after each real change
    // (never during the shadow state). Returns an id for RemoveListener.
    int AddListener(std::string fullName, Listener listener);
    void RemoveListener(int id);

    // The forecast's shadow state (used by the flow player).
    bool IsInShadowState() const { return shadowDepth > 0; }
    void BeginShadowState();
    std::size_t ShadowMark() const { return journal.size(); }
    void RollbackShadowState(std::size_t mark);  // undo shadow writes made after `mark`
    void EndShadowState();                       // undo every shadow write and leave the state

    // Counts real (non-shadow) changes; the flow player uses it to notice stale branches.
    std::uint64_t ChangeCount() const { return changeCount; }

private:
    struct Slot {
        VariableType type;
        int index;
    };
    struct UndoEntry {
        VariableType type;
        int index;
        std::int32_t oldNumber;
        std::string oldText;
    };
    struct ListenerEntry {
        int id;
        std::string fullName;
        Listener fn;
    };

    void Changed(VariableType type, int index);
    const VariableInfo& InfoOf(VariableType type, int index) const;

    std::vector<VariableInfo> infos;
    std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>> byName;  // -> infos index
    std::unordered_set<std::string, StringHash, std::equal_to<>> names;
    std::vector<std::size_t> infoOfBool, infoOfInt, infoOfString;
    std::vector<std::uint8_t> bools;
    std::vector<std::int32_t> ints;
    std::vector<std::string> strings;
    std::vector<ListenerEntry> listeners;
    int nextListenerId = 1;
    int shadowDepth = 0;
    std::vector<UndoEntry> journal;
    std::uint64_t changeCount = 0;
};

class ArticyGlobalVariables;

// One namespace of the variable set ("player"), with its variables in declaration order.
class VariableNamespace {
public:
    const std::string& Name() const { return name; }
    // Full names of the variables, in declaration order.
    const std::vector<std::string>& VariableFullNames() const { return fullNames; }

private:
    friend class ArticyGlobalVariables;
    std::string name;
    std::vector<std::string> fullNames;
};

// The story's variable set: namespaces in declaration order, bound to one store. Created and
// filled by the database loader; the game never creates one.
class ArticyGlobalVariables {
public:
    ArticyGlobalVariables();
    ~ArticyGlobalVariables();
    ArticyGlobalVariables(const ArticyGlobalVariables&) = delete;
    ArticyGlobalVariables& operator=(const ArticyGlobalVariables&) = delete;

    // Declares a namespace (once; later calls return the same one) and a variable in it. Returns
    // false and logs on a duplicate or a bad name.
    VariableNamespace& DeclareNamespace(std::string_view name);
    bool DeclareVariable(std::string_view ns, std::string_view name, VariableType type, const Value& defaultValue);

    const std::vector<VariableNamespace>& Namespaces() const { return namespaces; }
    const VariableNamespace* FindNamespace(std::string_view name) const;

    VariableStore& Store() { return store; }
    const VariableStore& Store() const { return store; }

    // Convenience reads and writes by full name (unknown names read as zero values and log nothing).
    bool GetBool(std::string_view fullName) const;
    std::int32_t GetInt(std::string_view fullName) const;
    // The resolved form: text tokens ("{player.name}") in the value replaced by variable values.
    std::string GetString(std::string_view fullName) const;
    // The value as stored.
    std::string Unresolved_GetString(std::string_view fullName) const;
    bool SetByFullName(std::string_view fullName, const Value& value) { return store.SetByFullName(fullName, value); }

    // Replaces every "{ns.var}" token naming a declared variable by its value; other braces stay.
    // One pass: values are not resolved again.
    std::string ResolveTokens(std::string_view text) const;
    // The same without a copy when `text` holds no token: returns `text` itself, or the resolved
    // text written into `scratch` (its capacity is reused, so a warm buffer does not allocate).
    std::string_view ResolveTokensView(std::string_view text, std::string& scratch) const;

    void ResetToDefaults() { store.ResetToDefaults(); }

    // The variable set of the most recently loaded story database (null when none is alive).
    static ArticyGlobalVariables* Default();
    // Called by the database loader once a story is loaded.
    static void SetDefault(ArticyGlobalVariables* variables);
    // While held on a thread, SetDefault from that thread changes nothing (see Localization's).
    static void HoldDefaultOnThisThread(bool hold);

private:
    VariableStore store;
    std::vector<VariableNamespace> namespaces;
};

}  // namespace dialogue
