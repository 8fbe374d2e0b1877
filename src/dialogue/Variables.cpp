// The variable store and the story's variable set.
#include "dialogue/Variables.h"

#include "dialogue/Log.h"

#include <algorithm>
#include <cctype>

namespace dialogue {

const char* VariableTypeName(VariableType type) {
    switch (type) {
        case VariableType::Bool:
            return "bool";
        case VariableType::Int:
            return "int";
        case VariableType::String:
            return "string";
    }
    // Reached only when the enum holds a value outside the three cases, so messages still get some
    // text.
    return "?";
}

// ---------------------------------------------------------------------------------------------
// VariableStore

int VariableStore::RegisterVariable(std::string fullName, VariableType type, const Value& defaultValue) {
    // Both checks come before the first change to the store, so a rejected declaration leaves
    // nothing half registered. The result is the slot in the array of the variable's own type, not
    // a position in `infos`: after one bool, the first int still gets index 0. A failure gives -1,
    // which the getters and setters by index treat as out of range.
    if (byName.count(fullName) != 0) {
        LogError("[Dialogue] Variable '{}' is declared twice", fullName);
        return -1;
    }
    Value def = defaultValue;
    if (def.IsEmpty()) {
        // An empty default means the zero value of the declared type: false, 0 or the empty text.
        // Only an empty one is replaced; an int default for a bool is refused below, though
        // SetByFullName would convert it.
        def = type == VariableType::Bool ? Value(false) : type == VariableType::Int ? Value(0) : Value(std::string());
    }
    const bool typeOk = (type == VariableType::Bool && def.IsBool()) || (type == VariableType::Int && def.IsInt()) ||
                        (type == VariableType::String && def.IsString());
    if (!typeOk) {
        LogError("[Dialogue] Variable '{}': default {} is not a {}", fullName, def.ToString(), VariableTypeName(type));
        return -1;
    }
    VariableInfo info;
    info.fullName = std::move(fullName);
    info.type = type;
    info.defaultValue = def;
    switch (type) {
        case VariableType::Bool:
            info.index = static_cast<int>(bools.size());
            bools.push_back(def.AsBool() ? 1 : 0);
            // `infos.size()` is the position this record takes once it is pushed at the end, so
            // the reverse map and `byName` must be filled before that push.
            infoOfBool.push_back(infos.size());
            break;
        case VariableType::Int:
            info.index = static_cast<int>(ints.size());
            ints.push_back(def.AsInt());
            infoOfInt.push_back(infos.size());
            break;
        case VariableType::String:
            info.index = static_cast<int>(strings.size());
            strings.push_back(def.AsString());
            infoOfString.push_back(infos.size());
            break;
    }
    byName.emplace(info.fullName, infos.size());
    names.insert(info.fullName);
    infos.push_back(std::move(info));
    return infos.back().index;
}

bool VariableStore::GetBool(int index) const {
    // A bad index, including the -1 of a failed registration, reads as false instead of touching
    // the array.
    return index >= 0 && static_cast<std::size_t>(index) < bools.size() && bools[index] != 0;
}

std::int32_t VariableStore::GetInt(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < ints.size() ? ints[index] : 0;
}

const std::string& VariableStore::GetString(int index) const {
    // Static, because the function returns a reference, which must stay valid after the call for a
    // bad index too.
    static const std::string empty;
    return index >= 0 && static_cast<std::size_t>(index) < strings.size() ? strings[index] : empty;
}

void VariableStore::SetBool(int index, bool value) {
    if (index < 0 || static_cast<std::size_t>(index) >= bools.size()) return;
    const std::uint8_t v = value ? 1 : 0;
    // Setting the value a variable already has is no change: no journal entry, no count, no
    // listener call.
    if (bools[index] == v) return;
    // The old value must be saved before the write below. The write itself is real even in a
    // shadow state, so reads in between see the new value until a rollback restores the old one.
    if (shadowDepth > 0) journal.push_back({VariableType::Bool, index, bools[index], {}});
    bools[index] = v;
    Changed(VariableType::Bool, index);
}

void VariableStore::SetInt(int index, std::int32_t value) {
    if (index < 0 || static_cast<std::size_t>(index) >= ints.size()) return;
    if (ints[index] == value) return;
    if (shadowDepth > 0) journal.push_back({VariableType::Int, index, ints[index], {}});
    ints[index] = value;
    Changed(VariableType::Int, index);
}

void VariableStore::SetString(int index, std::string value) {
    if (index < 0 || static_cast<std::size_t>(index) >= strings.size()) return;
    if (strings[index] == value) return;
    // Text goes in the entry's last field; the number before it is just a filler that the rollback
    // of a string does not read.
    if (shadowDepth > 0) journal.push_back({VariableType::String, index, 0, strings[index]});
    strings[index] = std::move(value);
    Changed(VariableType::String, index);
}

const VariableInfo* VariableStore::Find(std::string_view fullName) const {
    auto it = byName.find(fullName);
    return it == byName.end() ? nullptr : &infos[it->second];
}

// Sets by name with conversion between bool and int only: int 5 makes a bool true, and true makes
// an int 1. Floats, references, empty values and any mix with strings are refused with a warning.
// True means the value was accepted, even if the variable already held it.
bool VariableStore::SetByFullName(std::string_view fullName, const Value& value) {
    const VariableInfo* info = Find(fullName);
    if (!info) {
        LogWarning("[Dialogue] Unknown variable '{}' not set", fullName);
        return false;
    }
    switch (info->type) {
        case VariableType::Bool:
            if (value.IsBool()) return SetBool(info->index, value.AsBool()), true;
            if (value.IsInt()) return SetBool(info->index, value.AsInt() != 0), true;
            break;
        case VariableType::Int:
            if (value.IsInt()) return SetInt(info->index, value.AsInt()), true;
            if (value.IsBool()) return SetInt(info->index, value.AsBool() ? 1 : 0), true;
            break;
        case VariableType::String:
            if (value.IsString()) return SetString(info->index, value.AsString()), true;
            break;
    }
    LogWarning("[Dialogue] Variable '{}' is a {}; value {} not set", fullName, VariableTypeName(info->type),
               value.ToString());
    return false;
}

std::optional<Value> VariableStore::GetByFullName(std::string_view fullName) const {
    const VariableInfo* info = Find(fullName);
    if (!info) return std::nullopt;
    switch (info->type) {
        case VariableType::Bool:
            return Value(GetBool(info->index));
        case VariableType::Int:
            return Value(GetInt(info->index));
        case VariableType::String:
            return Value(GetString(info->index));
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, Value>> VariableStore::Variables() const {
    std::vector<std::pair<std::string, Value>> out;
    out.reserve(infos.size());
    for (std::size_t i = 0; i < bools.size(); ++i)
        out.emplace_back(infos[infoOfBool[i]].fullName, Value(bools[i] != 0));
    for (std::size_t i = 0; i < ints.size(); ++i) out.emplace_back(infos[infoOfInt[i]].fullName, Value(ints[i]));
    for (std::size_t i = 0; i < strings.size(); ++i)
        out.emplace_back(infos[infoOfString[i]].fullName, Value(strings[i]));
    return out;
}

// Goes through the setters, so only variables that differ from their default are counted and
// reported to listeners, and a reset within a shadow state is undone with it.
void VariableStore::ResetToDefaults() {
    for (const VariableInfo& info : infos) {
        switch (info.type) {
            case VariableType::Bool:
                SetBool(info.index, info.defaultValue.AsBool());
                break;
            case VariableType::Int:
                SetInt(info.index, info.defaultValue.AsInt());
                break;
            case VariableType::String:
                SetString(info.index, info.defaultValue.AsString());
                break;
        }
    }
}

// The name is not checked against the declared variables; a listener for an unknown name just
// never matches. Ids count up and are not reused after a removal.
int VariableStore::AddListener(std::string fullName, Listener listener) {
    const int id = nextListenerId++;
    listeners.push_back({id, std::move(fullName), std::move(listener)});
    return id;
}

void VariableStore::RemoveListener(int id) {
    std::erase_if(listeners, [id](const ListenerEntry& e) { return e.id == id; });
}

// Maps a typed slot back to its record through the reverse maps. The index is not checked, so it
// must already be valid; the setters ensure this before they call Changed.
const VariableInfo& VariableStore::InfoOf(VariableType type, int index) const {
    switch (type) {
        case VariableType::Bool:
            return infos[infoOfBool[index]];
        case VariableType::Int:
            return infos[infoOfInt[index]];
        default:
            return infos[infoOfString[index]];
    }
}

// Called after the new value is stored. Within a shadow state it does nothing, so trial writes
// neither raise the change count nor reach listeners.
void VariableStore::Changed(VariableType type, int index) {
    if (shadowDepth > 0) return;
    ++changeCount;
    if (listeners.empty()) return;
    const VariableInfo& info = InfoOf(type, index);
    // A listener may add or remove listeners or set variables: call a snapshot of the matching ones.
    std::vector<Listener> matching;
    for (const ListenerEntry& e : listeners) {
        if (e.fullName == info.fullName) matching.push_back(e.fn);
    }
    if (matching.empty()) return;
    // Read once before the calls, so every listener of this round gets the same value even if an
    // earlier one sets the variable again.
    const std::optional<Value> value = GetByFullName(info.fullName);
    for (const Listener& fn : matching) fn(info.fullName, *value);
}

// Shadow states nest by depth; setters keep a journal while the depth is above 0.
void VariableStore::BeginShadowState() {
    ++shadowDepth;
}

// Undoes the newest writes first until `mark` entries are left, where `mark` is an earlier journal
// size. The order matters when a variable was written twice: for 1 to 2 to 3 the journal holds 1,
// 2, and undoing 2 and then 1 ends at 1. It writes the arrays directly, since the setters would
// add to the journal being emptied.
void VariableStore::RollbackShadowState(std::size_t mark) {
    while (journal.size() > mark) {
        UndoEntry& e = journal.back();
        switch (e.type) {
            case VariableType::Bool:
                bools[e.index] = static_cast<std::uint8_t>(e.oldNumber);
                break;
            case VariableType::Int:
                ints[e.index] = e.oldNumber;
                break;
            case VariableType::String:
                strings[e.index] = std::move(e.oldText);
                break;
        }
        journal.pop_back();
    }
}

void VariableStore::EndShadowState() {
    if (shadowDepth == 0) return;
    // Only the outermost end rolls back, and then everything. Ending an inner state keeps its
    // writes until then, unless the caller rolls back to a mark first.
    if (--shadowDepth == 0) RollbackShadowState(0);
}

// ---------------------------------------------------------------------------------------------
// ArticyGlobalVariables

namespace {
// One slot for the whole process, created on first use.
ArticyGlobalVariables*& DefaultSlot() {
    static ArticyGlobalVariables* current = nullptr;
    return current;
}
// Per thread, unlike the slot: a hold makes SetDefault do nothing on the thread that set it, while
// other threads can still change the shared default.
thread_local bool defaultHeld = false;

bool IsIdentifier(std::string_view s) {
    // The cast is needed because the character functions are undefined for negative values, which
    // a plain char can hold for non-ASCII text. As dots are refused, a full name has exactly one,
    // between namespace and variable.
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}
}  // namespace

ArticyGlobalVariables::ArticyGlobalVariables() = default;

ArticyGlobalVariables::~ArticyGlobalVariables() {
    // Clears the slot only if it still points here, so destroying another set leaves the current
    // default alone. This applies even under a hold.
    if (DefaultSlot() == this) DefaultSlot() = nullptr;
}

ArticyGlobalVariables* ArticyGlobalVariables::Default() {
    return DefaultSlot();
}
void ArticyGlobalVariables::SetDefault(ArticyGlobalVariables* variables) {
    if (!defaultHeld) DefaultSlot() = variables;
}
void ArticyGlobalVariables::HoldDefaultOnThisThread(bool hold) {
    defaultHeld = hold;
}

VariableNamespace& ArticyGlobalVariables::DeclareNamespace(std::string_view name) {
    for (VariableNamespace& ns : namespaces) {
        if (ns.name == name) return ns;
    }
    namespaces.emplace_back();
    namespaces.back().name = std::string(name);
    return namespaces.back();
}

bool ArticyGlobalVariables::DeclareVariable(std::string_view ns, std::string_view name, VariableType type,
                                            const Value& defaultValue) {
    if (!IsIdentifier(ns) || !IsIdentifier(name)) {
        LogError("[Dialogue] Bad variable name '{}.{}'", ns, name);
        return false;
    }
    std::string fullName = std::string(ns) + "." + std::string(name);
    // Registration comes first, so a duplicate name or a default of the wrong type does not leave
    // an empty namespace behind.
    if (store.RegisterVariable(fullName, type, defaultValue) < 0) return false;
    DeclareNamespace(ns).fullNames.push_back(std::move(fullName));
    return true;
}

const VariableNamespace* ArticyGlobalVariables::FindNamespace(std::string_view name) const {
    for (const VariableNamespace& ns : namespaces) {
        if (ns.name == name) return &ns;
    }
    return nullptr;
}

// The typed getters do not convert, unlike SetByFullName: an int variable holding 1 reads as false
// here, just like an unknown name.
bool ArticyGlobalVariables::GetBool(std::string_view fullName) const {
    const VariableInfo* info = store.Find(fullName);
    return info && info->type == VariableType::Bool && store.GetBool(info->index);
}

std::int32_t ArticyGlobalVariables::GetInt(std::string_view fullName) const {
    const VariableInfo* info = store.Find(fullName);
    return info && info->type == VariableType::Int ? store.GetInt(info->index) : 0;
}

std::string ArticyGlobalVariables::Unresolved_GetString(std::string_view fullName) const {
    const VariableInfo* info = store.Find(fullName);
    return info && info->type == VariableType::String ? store.GetString(info->index) : std::string();
}

std::string ArticyGlobalVariables::GetString(std::string_view fullName) const {
    return ResolveTokens(Unresolved_GetString(fullName));
}

std::string ArticyGlobalVariables::ResolveTokens(std::string_view text) const {
    std::string scratch;
    const std::string_view resolved = ResolveTokensView(text, scratch);
    // The view points either into `text` or into `scratch`. Comparing the data pointers tells
    // which, so a text built in `scratch` is moved out and an untouched one is copied.
    return resolved.data() == scratch.data() ? std::move(scratch) : std::string(resolved);
}

// Replaces {full.name} with the variable's value. The result is valid only while both `text` and
// `scratch` live, and `text` must not lie in `scratch`, which is cleared. For "Hi {player.name}!"
// with the value Ann, `open` is 3 and `close` 15; "Hi " and "Ann" are appended, `i` becomes 16 and
// the tail adds "!".
std::string_view ArticyGlobalVariables::ResolveTokensView(std::string_view text, std::string& scratch) const {
    // Without a brace the input comes back as it is, with no copy, and `scratch` keeps its old
    // content.
    if (text.find('{') == std::string_view::npos) return text;
    scratch.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('{', i);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find('}', open + 1);
        // An opening brace that is never closed ends the search; it stays in the text as part of
        // the tail.
        if (close == std::string_view::npos) break;
        scratch.append(text.substr(i, open - i));
        const std::string_view name = text.substr(open + 1, close - open - 1);
        if (auto value = store.GetByFullName(name)) {
            // The search goes on in `text`, not in the inserted value, so braces within a value
            // are not resolved again.
            scratch += value->ToString();
        } else {
            // An unknown name stays as written, braces included. In "{x {a.b}" the name runs from
            // the first brace to the closing one, "x {a.b", so the whole piece is kept.
            scratch.append(text.substr(open, close - open + 1));
        }
        i = close + 1;
    }
    scratch.append(text.substr(i));
    return scratch;
}

}  // namespace dialogue
