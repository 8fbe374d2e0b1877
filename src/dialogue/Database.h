// The story database: loads a story export (JSON, format in content/README.md), owns every object,
// the packages, the variable set, the compiled scripts and the localisation.
//
//     dialogue::LoadResult r = dialogue::ArticyDatabase::LoadFromFile(path);
//     if (!r) { log(r.error); fall back; }
//     ArticyDatabase& db = *r.database;
//     db.LoadPackage("All_Time_Refs");
//     auto* f = db.GetObject<DialogueFragment>("Leo_Chat_001");   // null unless in a loaded package
//
// Loading never throws: a malformed export yields no database and one message naming the object
// and the problem. Lookups by tech name or id see only objects of loaded packages; the flow player
// passes every object (packages decide what the game can look up, not where the flow may go).
#pragma once

#include "dialogue/Localization.h"
#include "dialogue/Objects.h"
#include "dialogue/Script.h"
#include "dialogue/Variables.h"
#include "dialogue/internal/FlatIndex.h"
#include "dialogue/internal/Hash.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dialogue {

class ArticyDatabase;
class DatabaseLoader;
namespace internal {
class Arena;
class MappedFile;
}

// Objects live in their database's storage: destroying one runs its destructor only.
struct ObjectDestroy {
    void operator()(ArticyObject* object) const { object->~ArticyObject(); }
};
using ObjectPtr = std::unique_ptr<ArticyObject, ObjectDestroy>;

struct LoadResult {
    std::unique_ptr<ArticyDatabase> database;
    std::string error;  // "<source>: <object or place>: <problem>" when database is null
    explicit operator bool() const { return database != nullptr; }
};

struct Package {
    std::string Name;
    bool LoadedByDefault = false;
    bool Loaded = false;
};

// A story handed to a database piece by piece instead of as an export: the story compiler builds
// the database of what it compiled this way, with no export written and read in between. The
// pieces are the export's (content/README.md), given in its order: languages, packages,
// namespaces and their variables, conditions then instructions, objects, texts, renames, start.
// What loading the export would refuse is refused here with the same message.
class DatabaseBuilder {
public:
    struct Connection {
        ObjectId target = 0, pin = 0;
    };
    struct PinRecord {
        ObjectId id = 0;
        bool hasScript = false;
        std::int32_t script = 0;  // a condition on an input pin, an instruction on an output pin
        std::span<const Connection> connections;
    };
    // One property of a feature ("AI", "Writing_AI"); a property given twice keeps the last value.
    struct FeatureValue {
        std::string_view feature, property;
        const Value* value = nullptr;
    };
    // An object as the export writes it; empty fields are absent from the export.
    struct ObjectRecord {
        ObjectKind kind = ObjectKind::DialogueFragment;
        std::string_view templ, techName, package;
        ObjectId id = 0;
        bool hasPosition = false;
        Vector2 position;
        ObjectId speaker = 0, target = 0;  // a fragment's speaker, a jump's target
        std::string_view text, menuText, stageDirections, displayName;  // localisation keys
        bool hasExpression = false;
        std::int32_t expression = 0;
        std::span<const PinRecord> inputs, outputs;
        std::span<const FeatureValue> features;
    };

    void Language(std::string_view id);
    void AddPackage(std::string_view name, bool loadedByDefault);
    void Namespace(std::string_view name);
    void Variable(std::string_view ns, std::string_view name, VariableType type, const Value& def);
    void Script(bool condition, std::int32_t hash, std::string_view text, std::string_view origin);
    void Objects(std::size_t count);  // once, before the first object
    void Object(const ObjectRecord& object);
    void Texts(std::string_view language, std::size_t count);  // before the texts of that language
    void Text(std::string_view language, std::string_view key, std::string_view text);
    void Rename(std::string_view from, std::string_view to);
    void Start(std::string_view techName);

private:
    friend class ArticyDatabase;
    explicit DatabaseBuilder(DatabaseLoader& loader) : loader(loader) {}
    DatabaseLoader& loader;
};

class ArticyDatabase {
public:
    ArticyDatabase();
    ~ArticyDatabase();
    ArticyDatabase(const ArticyDatabase&) = delete;
    ArticyDatabase& operator=(const ArticyDatabase&) = delete;

    // `sourceName` names the export in error messages.
    static LoadResult LoadFromString(std::string_view json, std::string_view sourceName = "story");
    // A JSON export; when its compact form (CompactStory.h) lies beside it and was built from this
    // very JSON, that is read instead. A damaged or stale compact file is logged and the JSON read.
    static LoadResult LoadFromFile(const std::filesystem::path& path);
    // A compact story file alone (no JSON to check it against); `json` is the export's text when
    // the caller has it, to check the file was built from it.
    static LoadResult LoadFromCompactFile(const std::filesystem::path& path);
    static LoadResult LoadFromCompact(std::unique_ptr<char[]> bytes, std::size_t size, std::string_view sourceName);
    // A database of the pieces `fill` hands the builder; `sizeHint` is about the bytes its export
    // would have (storage is reserved for them).
    static LoadResult Build(std::string_view sourceName, std::size_t sizeHint,
                            const std::function<void(DatabaseBuilder&)>& fill);

    // Packages. Loading or unloading an unknown name logs a warning and returns false.
    bool LoadPackage(std::string_view name);
    bool UnloadPackage(std::string_view name);
    std::vector<std::string> GetLoadedPackagesNames() const;
    std::vector<std::string> GetPackagesNames() const;
    const std::vector<Package>& Packages() const { return packages; }

    // Lookups among loaded packages (null otherwise).
    ArticyObject* GetObject(std::string_view techName) const;
    template <class T>
    T* GetObject(std::string_view techName) const {
        ArticyObject* o = GetObject(techName);
        return o ? o->As<T>() : nullptr;
    }
    ArticyObject* GetObjectById(ObjectId id) const;
    bool IsInLoadedPackage(const ArticyObject* object) const;

    // Any object, loaded or not (the flow player and references use these).
    ArticyObject* FindObject(std::string_view techName) const;
    ArticyObject* FindObjectById(ObjectId id) const;
    const std::vector<ObjectPtr>& Objects() const { return objects; }

    ArticyGlobalVariables& GetGlobalVariables() { return variables; }
    const ArticyGlobalVariables& GetGlobalVariables() const { return variables; }
    ArticyScriptFragments& GetScriptFragments() { return scripts; }
    const ArticyScriptFragments& GetScriptFragments() const { return scripts; }
    Localization& GetLocalization() { return localization; }
    const Localization& GetLocalization() const { return localization; }

    // The tech name of the object a new run starts on ("" when the export names none).
    const std::string& StartObjectName() const { return startObject; }
    // The current name of something a save made with an earlier version of the story names: its new
    // name when the story renamed it (`renamed OLD -> NEW`, followed through chains), else itself.
    std::string_view CurrentName(std::string_view savedName) const;

    // Localised text of a key with text tokens resolved (what text getters return).
    std::string ResolveText(std::string_view text) const { return variables.ResolveTokens(text); }
    std::string_view ResolveTextView(std::string_view text, std::string& scratch) const {
        return variables.ResolveTokensView(text, scratch);
    }

    // A copy of `text` kept as long as the database (strings set on its objects at run time).
    std::string_view KeepString(std::string_view text) const;
    // The same as a u32 byte count followed by the bytes (how features store strings).
    const char* KeepCountedString(std::string_view text) const;
    // Storage for `n` feature records (sizeof(Feature) each), kept as long as the database.
    unsigned char* AllocateFeatures(std::size_t n);
    // The record of an object's rarely set fields (made on the first call).
    ObjectExtras& ExtrasOf(const ArticyObject& object) const { return extras[&object]; }
    void ForgetExtras(const ArticyObject& object) const { extras.erase(&object); }
    // The stage directions of a fragment that has them (made on the first call).
    LocalizableText& StageDirectionsOf(const DialogueFragment& fragment) const { return stageDirections[&fragment]; }
    void ForgetStageDirections(const DialogueFragment& fragment) const { stageDirections.erase(&fragment); }
    // Bytes of the database's own storage (objects, pins, connections, features, strings).
    std::size_t StorageBytes() const;
    // Bytes of the compact file the database reads its strings from in place (0 when it was
    // loaded from JSON or from bytes in memory): file pages, not heap.
    std::size_t MappedBytes() const;

    // The connections arriving at a pin, in the order of the objects they leave (gathered for
    // every pin on the first call).
    std::span<const IncomingConnection> IncomingConnections(const Pin& pin) const;

private:
    friend class DatabaseLoader;
    friend class CompactStory;
    // A new database filled by `load`, with storage reserved for `reserve` bytes: a load's fault
    // (LoadFailure) gives no database and its message.
    static LoadResult LoadWith(std::string_view sourceName, std::size_t reserve,
                               const std::function<void(DatabaseLoader&)>& load);
    static LoadResult LoadFromMappedCompact(std::unique_ptr<internal::MappedFile> file, std::string_view sourceName);
    static LoadResult LoadCompactPayload(std::unique_ptr<ArticyDatabase> db, std::string_view payload,
                                         const std::string& source);
    std::unique_ptr<internal::Arena> arena;  // first: it outlives everything that lives in it
    std::unique_ptr<internal::MappedFile> mapped;  // the compact file strings are views of
    std::vector<ObjectPtr> objects;
    struct ById {
        using Key = ObjectId;
        const std::vector<ObjectPtr>& objects;
        ObjectId key(std::uint32_t i) const { return objects[i]->Id; }
        static std::uint64_t hash(ObjectId id) { return internal::MixId(id); }
    };
    struct ByName {
        using Key = std::string_view;
        const std::vector<ObjectPtr>& objects;
        std::string_view key(std::uint32_t i) const { return objects[i]->TechnicalName.view(); }
        static std::uint64_t hash(std::string_view name) { return internal::HashText(name); }
    };
    // Built as the JSON is read (it refuses an id or name used twice); a compact story, whose
    // writer checked that, leaves them to the first lookup.
    mutable internal::IndexLookup<ById> byId;
    mutable internal::IndexLookup<ByName> byTechName;
    mutable bool indexed = true;
    void BuildIndexes() const;
    // Adds `object` (not yet in `objects`) to the lookups; false when its id or name is taken.
    bool IndexId(ArticyObject& object);
    bool IndexName(ArticyObject& object);
    static constexpr std::uint32_t kNoIndex = 0xffffffffu;
    // The place in `objects` of the object with `id` (kNoIndex when none).
    std::uint32_t IndexOfId(ObjectId id) const;
    mutable std::unordered_map<const ArticyObject*, ObjectExtras> extras;  // of the few objects that set any
    mutable std::unordered_map<const DialogueFragment*, LocalizableText> stageDirections;  // of the few that have them
    mutable std::unordered_map<const Pin*, std::span<const IncomingConnection>> incoming;
    mutable std::vector<IncomingConnection> incomingAll;
    mutable bool incomingGathered = false;
    std::vector<Package> packages;
    ArticyGlobalVariables variables;
    ArticyScriptFragments scripts;
    Localization localization;
    std::string startObject;
    std::unordered_map<std::string, std::string, StringHash, std::equal_to<>> renamed;  // old -> new
};

}  // namespace dialogue
