// The story database and its loader.
//
// Sections: 1. loader (JSON export -> objects, variables, scripts, localisation)  2. packages and lookups
#include "dialogue/Database.h"

#include "dialogue/CompactStory.h"
#include "dialogue/Log.h"

#include "dialogue/internal/Arena.h"
#include "dialogue/internal/Json.h"
#include "dialogue/internal/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include <cstdio>
#include <fstream>

namespace dialogue {

using JValue = json::Value;

// ---------------------------------------------------------------------------------------------
// 1. Loader

// The newest export version this loader reads.
constexpr std::uint64_t kExportVersion = 1;

// Thrown by Fail and turned into LoadResult::error by LoadWith and LoadCompactPayload. It does not
// derive from std::exception, so both functions need a handler for it beside the one for library
// exceptions.
struct LoadFailure {
    std::string message;
};

// Fills one empty ArticyDatabase, by one of three routes: Load walks a JSON export, the Add
// functions take pieces from DatabaseBuilder and end with FinishBuild, and LoadCompact reads a
// binary payload. The first two collect connections as ids in pendingConnections and resolve them
// in Link, because a connection may lead to an object that comes later. The compact route stores
// places instead and resolves them in LinkCompact. A fault on any route leaves through Fail, so
// the half-filled database has to be thrown away by the caller.
class DatabaseLoader {
public:
    // `source` is kept as a view and put in front of every message from Fail, so the text behind
    // it must outlive the loader.
    DatabaseLoader(ArticyDatabase& db, std::string_view source) : db(db), source(source) {}

    // The order of the steps matters. Scripts compile against the variables, objects look up their
    // package by name, Link needs every object in place, and the texts are checked against the
    // declared languages.
    void Load(JValue root) {
        if (!root.is_object()) Fail("the export must be a JSON object");
        // Both keys may be absent; only a value that is present and wrong is refused. With
        // kExportVersion at 1, a version of 0 or 1 passes, while 2, -1 and "1" all fail.
        if (JValue f = Find(root, "Format"); f && (!f.is_string() || f.str() != "zodirid-story"))
            Fail("'Format' must be \"zodirid-story\"");
        if (JValue v = Find(root, "Version"); v && (!v.is_number_unsigned() || v.get_uint64() > kExportVersion))
            Fail("'Version' " + v.dump() + " is not one this game reads (up to " + std::to_string(kExportVersion) +
                 ")");
        // An export without packages or objects holds no story: refuse it here, with the story's
        // name, rather than as a configuration that names entities the story lacks.
        if (!Find(root, "Packages") && !Find(root, "Objects"))
            Fail("not a story export: it has neither 'Packages' nor 'Objects'");
        LoadLanguages(root);
        LoadPackages(root);
        LoadVariables(root);
        LoadScripts(root, "Conditions", true);
        LoadScripts(root, "Instructions", false);
        LoadObjects(root);
        Link();
        LoadLocalization(root);
        if (JValue r = Find(root, "Renamed")) {
            if (!r.is_object()) Fail("'Renamed' must be an object of old names to new ones");
            for (JValue to : r) {
                if (!to.is_string()) Fail("'Renamed." + std::string(to.key()) + "' must be a string");
                db.renamed.emplace(std::string(to.key()), to.get_string());
            }
        }
        // Checked after the objects are in, since FindObject can only find what is already loaded.
        // An empty string is accepted and means that no start object is named.
        if (JValue s = Find(root, "Start")) {
            if (!s.is_string()) Fail("'Start' must be a string");
            db.startObject = s.get_string();
            if (!db.startObject.empty() && !db.FindObject(db.startObject))
                Fail("'Start' names '" + db.startObject + "', which is not an object");
        }
        // Done last, so a package's loaded state begins at its default whichever route filled the
        // list. LoadPackage and UnloadPackage change it from then on.
        for (Package& p : db.packages) p.Loaded = p.LoadedByDefault;
    }

    // The pieces of DatabaseBuilder, read as the export's are.
    void AddLanguage(std::string_view id) {
        if (id.empty()) Fail("'Languages' must hold language identifiers");
        db.localization.AddLanguage(std::string(id));
    }
    // The index stored for the name is the list's size before the push, which is the place the
    // package is about to take. Objects keep that number, so packages must not be reordered or
    // removed once objects are attached.
    void AddPackage(std::string_view name, bool loadedByDefault) {
        Package pkg;
        pkg.Name = std::string(name);
        pkg.LoadedByDefault = loadedByDefault;
        if (pkg.Name.empty()) Fail("a package has an empty name");
        if (packageIndex.count(pkg.Name)) Fail("package '" + pkg.Name + "' is declared twice");
        if (db.packages.size() >= kMostPackages) Fail("more packages than a story can have");
        packageIndex.emplace(pkg.Name, static_cast<int>(db.packages.size()));
        db.packages.push_back(std::move(pkg));
    }
    void AddNamespace(std::string_view name) { db.variables.DeclareNamespace(std::string(name)); }
    // The store knows a variable by its namespace and name joined by a dot, as in "Game.Day". The
    // duplicate is looked for first so that a false from DeclareVariable can be reported as a bad
    // name.
    void AddVariable(std::string_view ns, std::string_view var, VariableType type, const Value& def) {
        const std::string full = std::string(ns) + "." + std::string(var);
        if (db.variables.Store().Find(full)) Fail("variable '" + full + "' is declared twice");
        if (!db.variables.DeclareVariable(std::string(ns), std::string(var), type, def))
            Fail("variable '" + full + "': bad name");
    }
    // The text is copied into the arena before AddScript sees it, because the script tables keep a
    // view of it and the caller's buffer may be gone after the call.
    void AddKeptScript(bool conditions, std::int32_t hash, std::string_view text, std::string_view origin) {
        AddScript(conditions, hash, db.arena->Copy(text), origin);
    }
    // Only a sizing hint: the lists still grow when more objects arrive. Two pins an object is the
    // estimate for the pin lookup.
    void ReserveObjects(std::size_t n) {
        db.objects.reserve(n);
        db.byId.Reserve(n, {db.objects});
        db.byTechName.Reserve(n, {db.objects});
        ReservePins(n * 2);
    }
    // The builder's counterpart of one turn of the loop in LoadObjects, with the same checks in
    // nearly the same order. A rule changed in one has to be changed in the other, or the two
    // routes will accept different stories.
    void AddObject(const DatabaseBuilder::ObjectRecord& r) {
        if (r.techName.empty())
            Fail("object #" + std::to_string(db.objects.size() + 1) + ": 'TechnicalName' must be a non-empty string");
        ObjectPtr made = Make(*db.arena, r.kind, r.templ);
        if (!made)
            Fail("object '" + std::string(r.techName) + "': unknown template '" + std::string(r.templ) + "' for a " +
                 ObjectKindName(r.kind));
        // The object joins the list before its id and name are set, because IndexId and IndexName
        // index the last entry of the list and the lookups read their keys back from there.
        db.objects.push_back(std::move(made));
        ArticyObject* const obj = db.objects.back().get();
        obj->Id = r.id;
        if (obj->Id == 0) Fail("object '" + std::string(r.techName) + "': 'Id' must not be 0");
        obj->TechnicalName.SetCountedView(CountedView(db.KeepCountedString(r.techName)));
        // Only a fault spells out which object it is.
        const auto where = [obj] { return Describe(*obj); };
        // The package must have been added already: the name is resolved here and now, not when
        // the build finishes.
        auto pk = packageIndex.find(std::string(r.package));
        if (pk == packageIndex.end()) Fail(where() + ": unknown package '" + std::string(r.package) + "'");
        obj->Attach(&db, pk->second);
        if (r.hasPosition) obj->Position = r.position;
        if (!db.IndexId(*obj)) Fail(where() + ": id is used twice");
        if (!db.IndexName(*obj)) Fail(where() + ": tech name is used twice");
        if (auto* flow = obj->As<FlowObject>()) {
            std::vector<Pin*>& pins = pinScratch;
            pins.clear();
            // All pins of the object are made in one block first, inputs before outputs, and `i`
            // below runs on across both sides. With two inputs and one output, pins[2] is the
            // output pin.
            PlacePins(*flow, r.inputs.size(), r.outputs.size(), pins);
            std::size_t i = 0;
            for (const auto side : {r.inputs, r.outputs}) {
                for (const DatabaseBuilder::PinRecord& p : side) {
                    Pin& pin = *pins[i++];
                    pin.Id = p.id;
                    if (pin.Id == 0) Fail(where() + ": a pin has id 0");
                    pin.HasScript = p.hasScript;
                    pin.ScriptHash = p.hasScript ? p.script : 0;
                    for (const DatabaseBuilder::Connection& c : p.connections) {
                        if (c.target == 0) Fail(where() + ": 'Target' is missing");
                        // The target may not exist yet, so only the ids are noted. Link later
                        // takes these entries by running number, so they must be pushed in the
                        // order LinkConnections walks: object by object, inputs before outputs,
                        // each pin's connections in turn.
                        pendingConnections.push_back({c.target, c.pin});
                    }
                    CountConnections(pin, p.connections.size());
                }
            }
            // A second pass, after every pin has its id, since the pin lookup reads the id out of
            // the pin itself.
            for (Pin* p : pins) {
                if (!AddPin(p)) Fail(where() + ": pin id " + std::to_string(p->Id) + " is used twice");
            }
        } else if (!r.inputs.empty() || !r.outputs.empty()) {
            Fail(where() + ": a " + ObjectKindName(r.kind) + " has no pins");
        }
        // Catches a pin of an earlier object that already uses this id. The other direction, a pin
        // reusing the id of an object already read, is caught in AddPin.
        if (IsPinId(obj->Id)) Fail(where() + ": id is already a pin's id");
        // An empty key stays an empty view and takes no storage. Any other key is copied into the
        // arena with its length in front, the form the SetCounted functions take.
        const auto counted = [&](std::string_view key) {
            return key.empty() ? std::string_view() : CountedView(db.KeepCountedString(key));
        };
        const auto containerTexts = [&](auto& container) {
            container.DisplayName.SetCountedLocaKey(counted(r.displayName));
            container.Text.SetCountedLocaKey(counted(r.text));
        };
        switch (r.kind) {
            case ObjectKind::DialogueFragment: {
                auto& f = static_cast<DialogueFragment&>(*obj);
                f.SpeakerRef.id = r.speaker;
                f.text.SetCountedLocaKey(counted(r.text));
                f.menuText.SetCountedLocaKey(counted(r.menuText));
                if (!r.stageDirections.empty()) f.EditStageDirections().SetCountedLocaKey(counted(r.stageDirections));
                break;
            }
            case ObjectKind::Entity: {
                auto& e = static_cast<Entity&>(*obj);
                e.displayName.SetCountedLocaKey(counted(r.displayName));
                e.text.SetCountedLocaKey(counted(r.text));
                break;
            }
            case ObjectKind::Jump: {
                auto& j = static_cast<Jump&>(*obj);
                j.Target.id = r.target;
                jumps.push_back(&j);
                break;
            }
            case ObjectKind::Condition:
            case ObjectKind::Instruction: {
                // The comma joins both assignments under the one `if`. Condition and Instruction
                // share this case, and the cast picks the one the object really is.
                if (auto* c = obj->As<Condition>()) c->HasExpression = r.hasExpression, c->Expression = r.expression;
                if (auto* i = obj->As<Instruction>()) i->HasExpression = r.hasExpression, i->Expression = r.expression;
                break;
            }
            case ObjectKind::FlowFragment:
                containerTexts(static_cast<FlowFragment&>(*obj));
                break;
            case ObjectKind::Dialogue:
                containerTexts(static_cast<Dialogue&>(*obj));
                break;
            case ObjectKind::Hub:
                static_cast<Hub&>(*obj).DisplayName.SetCountedLocaKey(counted(r.displayName));
                break;
            default:
                break;
        }
        if (r.features.empty()) return;
        if (!obj->GetTemplateInfo()) Fail(where() + ": has features but no template");
        // featureValues is scratch shared by all objects, so it is emptied before each use. The
        // schema and property pointers come from the static tables, while the value is copied out
        // of the record.
        featureValues.clear();
        for (const DatabaseBuilder::FeatureValue& v : r.features) {
            const FeatureSchema* schema = FeatureNamed(*obj, v.feature, where);
            featureValues.push_back({schema, PropertyNamed(*schema, v.feature, v.property, where), *v.value});
        }
        PlaceFeatures(*obj);
    }
    // Refuses a language that was not declared, so languages must be added before their texts.
    // AddText makes no such check itself and relies on this call having come first.
    void ReserveTexts(std::string_view lang, std::size_t n) {
        const auto& langs = db.localization.Languages();
        if (std::find(langs.begin(), langs.end(), lang) == langs.end())
            Fail("'Localization' has language '" + std::string(lang) + "', which is not in 'Languages'");
        db.localization.Reserve(lang, n);
    }
    void AddText(std::string_view lang, std::string_view key, std::string_view text) {
        db.localization.AddText(lang, key, text);
    }
    void AddRename(std::string_view from, std::string_view to) { db.renamed.emplace(std::string(from), std::string(to)); }
    void SetStart(std::string_view name) { db.startObject = std::string(name); }
    // What Load does once every piece is in.
    void FinishBuild() {
        Link();
        if (!db.startObject.empty() && !db.FindObject(db.startObject))
            Fail("'Start' names '" + db.startObject + "', which is not an object");
        for (Package& p : db.packages) p.Loaded = p.LoadedByDefault;
    }

    // The compact form (CompactStory.h): the same story in the order WriteCompactStory walks it.
    // The payload lives as long as the database: its strings are views of it. Every count, place
    // and reference is checked against what the file holds, so hostile bytes are refused, never
    // trusted; what the writer's own load checked (an id, name or pin id used twice) is not looked
    // for again, and the lookups are built on their first use.
    void LoadCompact(std::string_view payload) {
        // `cur` moves through the payload and each read advances it, so the statements below are
        // the file layout. Reordering two reads, or adding one, breaks every existing file unless
        // WriteCompactStory and kCompactVersion change with it.
        cur = payload.data();
        end = cur + payload.size();
        // The pool comes first and is stepped over whole, because everything after it names
        // strings by their place in it. Need runs before the view is made, so a false size cannot
        // reach past the payload.
        const std::uint32_t poolSize = Le<std::uint32_t>();
        Need(poolSize);
        pool = {cur, poolSize};
        cur += poolSize;
        // Read here but resolved only at the very end, when the objects exist. It is a reference
        // like the others: 0 for none, else the object's place plus one.
        const std::uint32_t start = Var32();
        // Each Count argument is the fewest bytes an item can take. A language is one string
        // reference, so at least 1 byte; a package adds its flag, so 2; a variable has a name, a
        // type and a value, so 3.
        for (std::uint32_t n = Count(1); n > 0; --n) {
            const std::string_view l = Str();
            if (l.empty()) Fail("a language has no identifier");
            db.localization.AddLanguage(std::string(l));
        }
        for (std::uint32_t n = Count(2); n > 0; --n) {
            Package pkg;
            pkg.Name = std::string(Str());
            pkg.LoadedByDefault = U8() != 0;
            if (pkg.Name.empty()) Fail("a package has an empty name");
            if (!packageIndex.emplace(pkg.Name, static_cast<int>(db.packages.size())).second)
                Fail("package '" + pkg.Name + "' is declared twice");
            if (db.packages.size() >= kMostPackages) Fail("more packages than a story can have");
            db.packages.push_back(std::move(pkg));
        }
        for (std::uint32_t n = Count(2); n > 0; --n) {
            const std::string name(Str());
            db.variables.DeclareNamespace(name);
            for (std::uint32_t v = Count(3); v > 0; --v) {
                const std::string var(Str());
                const std::string full = name + "." + var;
                const std::uint8_t type = U8();
                // The type byte decides how the value is stored: one byte for a bool, four for an
                // int, a pool reference for a string. An unknown type must stop the load, since
                // the length of its value is not known and the next read would start in the wrong
                // place.
                Value def;
                if (type == static_cast<std::uint8_t>(VariableType::Bool)) def = U8() != 0;
                else if (type == static_cast<std::uint8_t>(VariableType::Int)) def = Le<std::int32_t>();
                else if (type == static_cast<std::uint8_t>(VariableType::String)) def = std::string(Str());
                else Fail("variable '" + full + "': unknown type " + std::to_string(type));
                if (db.variables.Store().Find(full)) Fail("variable '" + full + "' is declared twice");
                if (!db.variables.DeclareVariable(name, var, static_cast<VariableType>(type), def))
                    Fail("variable '" + full + "': bad name");
            }
        }
        // Scripts compile on their first call: the story compiled them all when it was built.
        for (bool conditions : {true, false}) {
            // Four bytes of hash and at least one for the text reference. Only the texts are
            // filled in here, not the compiled tables that AddScript fills on the other two
            // routes.
            const std::uint32_t scripts = Count(4 + 1);
            (conditions ? db.scripts.ConditionTexts : db.scripts.InstructionTexts).reserve(scripts);
            for (std::uint32_t n = scripts; n > 0; --n) {
                const std::int32_t hash = Le<std::int32_t>();
                const std::string_view text = Kept();
                (conditions ? db.scripts.ConditionTexts : db.scripts.InstructionTexts).emplace_back(hash, text);
            }
        }
        // An item is one id in the table plus the shortest possible object record, so this one
        // check also covers the whole id table. That is why `cur` can step over the table below
        // without another Need.
        const std::uint32_t objects = Count(sizeof(ObjectId) + kLeastObjectBytes);
        // The ids of all objects stand together ahead of the records, so a reference can be turned
        // into an id at once even when its object has not been read yet.
        ids = cur;
        idCount = objects;
        cur += std::size_t{objects} * sizeof(ObjectId);
        db.objects.reserve(objects);
        // Marks the lookups as unbuilt, so the first FindObject or FindObjectById builds them.
        // Nothing in this function may use those lookups before all objects are in, or they would
        // be built from part of the list.
        db.indexed = false;
        // The total for the whole story, at least two bytes each: a target and a pin. Knowing it
        // up front lets all connections share one block that ReadPinSide fills in file order.
        const std::uint32_t connections = Count(2);
        auto* block = db.arena->AllocateArray<OutgoingConnection>(connections);
        // Every slot is constructed before use, because ReadPinSide writes raw bytes over it and
        // LinkCompact later assigns to it as an object.
        for (std::uint32_t i = 0; i < connections; ++i) new (block + i) OutgoingConnection;
        placedConnections = {block, connections};
        for (std::uint32_t i = 0; i < objects; ++i) ReadObject(i);
        // ReadPinSide refuses more connections than were announced, and this refuses fewer.
        // Together they ensure that LinkCompact finds a stored place in every slot and not a
        // merely constructed one.
        if (placed != placedConnections.size()) Fail("fewer connections than the story counts (damaged)");
        // Has to wait for the last object, since a connection may lead forward to any place in the
        // list.
        LinkCompact();
        const std::uint32_t tables = Count(2);
        for (std::uint32_t t = 0; t < tables; ++t) {
            const std::string lang(Str());
            const auto& langs = db.localization.Languages();
            if (std::find(langs.begin(), langs.end(), lang) == langs.end())
                Fail("texts of language '" + lang + "', which is not one of the story's");
            const std::uint32_t n = Count(1);
            db.localization.ReserveRecords(lang, n);
            for (std::uint32_t k = 0; k < n; ++k) {
                // A key and its text as the pool holds them, used in place (the payload lives as
                // long as the database).
                const std::uint32_t at = Var32();
                // A text record is a counted key followed at once by a counted text. For a key of
                // 5 bytes at offset 100, the text's count is at 109: 100, plus 4 for the count,
                // plus 5. The second call is made only for its bounds check, since AddTextRecord
                // is given a bare pointer without a length.
                const std::string_view key = Pooled(at);
                Pooled(at + sizeof(std::uint32_t) + key.size());
                db.localization.AddTextRecord(lang, pool.data() + at);
            }
        }
        for (std::uint32_t n = Count(2); n > 0; --n) {
            // `from` is read in a statement of its own because the order in which function
            // arguments are evaluated is not fixed, and the old name has to come off the file
            // before the new one.
            std::string from(Str());
            db.renamed.emplace(std::move(from), std::string(Str()));
        }
        // Everything must be used up exactly. Bytes left over mean that reader and writer disagree
        // about the layout, even if each read passed its own check.
        if (cur != end) Fail("unexpected bytes after the story (damaged)");
        // Goes through the object's place, not its name, so the lookups stay unbuilt.
        if (start) db.startObject = std::string(db.objects[RefPlace(start)]->TechnicalName.view());
        for (Package& p : db.packages) p.Loaded = p.LoadedByDefault;
    }

private:
    // A package's place is stored as an int in packageIndex and handed to Attach. The limit of
    // 32767 is the largest signed 16-bit value.
    static constexpr std::size_t kMostPackages = 0x7fff;
    // Pin counts and the connection count of a pin are stored in 16 bits, so 65535 is the most
    // either can hold. A larger number would be cut short by the casts in PlacePins and
    // CountConnections.
    static constexpr std::size_t kMostPins = 0xffff;
    static constexpr std::size_t kMostConnections = 0xffff;

    // Whether every property of `f` has its default value: such a feature is not kept (reading it
    // gives the shared defaults, which hold the same).
    static bool HoldsDefaults(const Feature& f) {
        // The slots are read by the type the schema gives for each property, as they carry no type
        // of their own. The first value that is set ends the search.
        const FeatureSchema& schema = f.Schema();
        for (int i = 0; i < schema.propertyCount; ++i) {
            const FeatureSlot& v = f.slots[i];
            switch (schema.properties[i].type) {
                case PropertyType::Bool:
                    if (v.b) return false;
                    break;
                case PropertyType::Float:
                    // Compares the bits, not the number. Only +0.0 has all bits zero, so -0.0,
                    // which equals 0 in a comparison, counts as set and the feature is kept.
                    if (__builtin_bit_cast(std::uint32_t, v.f) != 0) return false;
                    break;
                case PropertyType::String:
                    if (v.str) return false;
                    break;
                case PropertyType::Reference:
                    if (v.id) return false;
                    break;
            }
        }
        return true;
    }

    // The rarely set fields go to a record of their own only when one differs from its default.
    void SetExtras(ArticyObject& obj, std::string_view external, std::uint32_t shortId, float z, Size2 size,
                   ColorRGBA color) {
        // A default ColorRGBA is the reference for "not set", so the test follows the type's own
        // defaults. EditExtras is reached only when a field differs, which keeps the usual object
        // without the extra record.
        const ColorRGBA white;
        if (external.empty() && shortId == 0 && z == 0 && size.w == 0 && size.h == 0 && color.r == white.r &&
            color.g == white.g && color.b == white.b && color.a == white.a)
            return;
        ObjectExtras& x = obj.EditExtras();
        x.ExternalId = external;
        x.ShortId = shortId;
        x.ZIndex = z;
        x.Size = size;
        x.Color = color;
    }

    // kind, template, name, package, position, extras flag, feature count.
    static constexpr std::size_t kLeastObjectBytes = 1 + 1 + 1 + 1 + 2 * 4 + 1 + 1;

    // Compares with the bytes that are left instead of adding `n` to `cur`, because a huge `n`
    // would carry the pointer past the end of the buffer before the comparison.
    void Need(std::size_t n) {
        if (static_cast<std::size_t>(end - cur) < n) Fail("the compact form ends early (damaged)");
    }
    // Copies the bytes out because numbers lie at any offset in the payload, and reading one
    // through a cast pointer would need an alignment the file does not give. The bytes are taken
    // in the machine's own order.
    template <class T>
    T Le() {
        Need(sizeof(T));
        T v;
        std::memcpy(&v, cur, sizeof v);
        cur += sizeof v;
        return v;
    }
    std::uint8_t U8() { return Le<std::uint8_t>(); }
    float F32() { return __builtin_bit_cast(float, Le<std::uint32_t>()); }
    // A number of variable length: 7 bits a byte, the low ones first, the high bit set on all
    // but the last byte.
    std::uint64_t Var() {
        // The short way for numbers below 128, which need one byte. The test against `end` lets an
        // exhausted payload fall through to the loop, where Need reports it.
        if (cur != end && static_cast<unsigned char>(*cur) < 0x80) return static_cast<unsigned char>(*cur++);
        // For example the bytes C8 01: the first gives 0x48, or 72, with its high bit saying that
        // more follows; the second adds 1 shifted by 7, or 128, for a total of 200. Shifts run
        // from 0 to 63 in steps of 7, so ten bytes are the most a number can take.
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            Need(1);
            const auto b = static_cast<unsigned char>(*cur++);
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        Fail("a number runs on past 64 bits (damaged)");
    }
    // Reads the full number first and then checks the range, so a value too large is refused and
    // not cut down to its low 32 bits, where it could pass for a valid place.
    std::uint32_t Var32() {
        const std::uint64_t v = Var();
        if (v > 0xffffffffu) Fail("a number out of range (damaged)");
        return static_cast<std::uint32_t>(v);
    }
    // A count of items of at least `each` bytes: more than the rest of the file can hold is damage.
    std::uint32_t Count(std::size_t each) {
        // With 10 bytes left and items of at least 3 bytes, a count of 3 passes and 4 is refused.
        // This runs before the callers reserve or allocate by the count, so a false one cannot ask
        // for more memory than the file's size justifies. `each` must not be 0.
        const std::uint32_t n = Var32();
        if (n > static_cast<std::size_t>(end - cur) / each) Fail("the compact form ends early (damaged): a count runs past its end");
        return n;
    }
    // The counted string at `at` in the pool.
    std::string_view Pooled(std::uint64_t at) {
        // Both checks subtract from the pool's size, in an order in which no difference can wrap.
        // In a pool of 20 bytes, a string at 10 has 6 bytes for its text after the 4-byte count.
        // The view returned starts just behind that count, which callers rely on to step back to
        // it.
        std::uint32_t n;
        if (at > pool.size() || pool.size() - at < sizeof n) Fail("a string lies outside the file (damaged)");
        std::memcpy(&n, pool.data() + at, sizeof n);
        if (n > pool.size() - at - sizeof n) Fail("a string runs past its pool (damaged)");
        return {pool.data() + at + sizeof n, n};
    }
    // A string: its place in the pool + 1, 0 for the empty string.
    std::string_view Str() {
        // The shift by one frees 0 for the empty string: a stored 1 is the string at the pool's
        // first byte. No bounds are checked here, as Pooled does that.
        const std::uint64_t at = Var();
        return at ? Pooled(at - 1) : std::string_view();
    }
    // The payload lives as long as the database (mapped or adopted): strings are views of it.
    std::string_view Kept() { return Str(); }
    // The place of a reference (an object's place in the id table + 1, not 0).
    std::uint32_t RefPlace(std::uint32_t ref) {
        // Accepts 1 to idCount and gives 0 to idCount - 1. The limit is the number of objects
        // announced, not the number read so far, so the place is valid for the id table at once
        // but for db.objects only after the last ReadObject.
        if (ref == 0 || ref > idCount) Fail("a reference to object #" + std::to_string(ref) + ", which is none (damaged)");
        return ref - 1;
    }
    ObjectId IdAt(std::uint32_t place) const {
        // Copied out because the table starts wherever the pool and the lists before it happen to
        // end, so its ids need not be aligned. `place` must be below idCount, which RefPlace
        // checks for references.
        ObjectId id;
        std::memcpy(&id, ids + std::size_t{place} * sizeof id, sizeof id);
        return id;
    }
    // An object reference as its id (0 for none).
    ObjectId Ref() {
        const std::uint32_t ref = Var32();
        return ref ? IdAt(RefPlace(ref)) : 0;
    }

    // The pins of `obj` in one block of the database's storage: its input pins, then its output
    // pins (their connections are placed when they are linked), added to `pins`.
    void PlacePins(FlowObject& obj, std::size_t inputs, std::size_t outputs, std::vector<Pin*>& pins) {
        // The counts are checked before anything is allocated, since both are narrowed to 16 bits
        // at the end.
        if (inputs > kMostPins || outputs > kMostPins) Fail(Describe(obj) + ": more pins than an object can have");
        // The block is walked in steps of sizeof(Pin) and holds InputPin and OutputPin objects
        // side by side. That works only while neither adds a field that makes it larger than Pin.
        // An object without pins gets a null block and two zero counts.
        const std::size_t n = inputs + outputs;
        auto* block = n ? static_cast<unsigned char*>(db.arena->Allocate(n * sizeof(Pin), alignof(Pin))) : nullptr;
        for (std::size_t i = 0; i < n; ++i) {
            Pin* pin = i < inputs ? static_cast<Pin*>(new (block + i * sizeof(Pin)) InputPin)
                                  : static_cast<Pin*>(new (block + i * sizeof(Pin)) OutputPin);
            pin->Kind = i < inputs ? PinKind::Input : PinKind::Output;
            // Set here so that CountConnections can name the object in its message. Callers must
            // therefore place the pins before they count connections.
            pin->Owner = &obj;
            pins.push_back(pin);
        }
        // The object keeps only the block and the two counts. The output pins start right behind
        // the inputs, so inputCount is also the place of the first output pin.
        obj.pins = block;
        obj.inputCount = static_cast<std::uint16_t>(inputs);
        obj.outputCount = static_cast<std::uint16_t>(outputs);
    }
    // Stores only how many connections the pin has; where they lie is set in LinkConnections,
    // which cuts each pin's share out of the common block by this count.
    void CountConnections(Pin& pin, std::size_t n) {
        if (n > kMostConnections) Fail(Describe(*pin.Owner) + ": more connections on a pin than it can have");
        pin.connectionCount = static_cast<std::uint16_t>(n);
    }

    // The fields of a pin as read, before its object's pins are placed.
    struct ReadPin {
        ObjectId id;
        std::int32_t hash;
        std::uint32_t connections;
        bool hasScript;
    };
    // Reads one side, inputs or outputs, appends its pins to readPins and returns how many there
    // were. The object's own id must be set already, because pin ids are stored relative to it.
    // The least pin is three bytes: id, script flag and connection count.
    std::uint32_t ReadPinSide(FlowObject& obj) {
        const std::uint32_t n = Count(1 + 1 + 1);
        for (std::uint32_t i = 0; i < n; ++i) {
            ReadPin pin{};
            const std::uint64_t d = Var();  // from the object's id, zigzag
            // Zigzag puts the sign in the lowest bit, so ids near the object's take few bytes in
            // both directions. For an object with id 100, a stored 4 gives +2 and pin 102; a
            // stored 3 gives 1 with all bits flipped, or -2, and pin 98. The arithmetic is
            // unsigned and wraps, so no id is out of reach.
            pin.id = obj.Id + ((d >> 1) ^ (0 - (d & 1)));
            if (pin.id == 0) Fail(Describe(obj) + ": a pin has id 0");
            pin.hasScript = U8() != 0;
            pin.hash = pin.hasScript ? Le<std::int32_t>() : 0;
            pin.connections = Count(2);
            // Checked before the loop writes anything. It also keeps `placed` from passing the
            // block's size, so the subtraction cannot wrap for a later pin.
            if (pin.connections > placedConnections.size() - placed)
                Fail(Describe(obj) + ": more connections than the story counts (damaged)");
            for (std::uint32_t k = 0; k < pin.connections; ++k) {
                // Where it leads, kept in the connection itself until every object is read.
                const std::uint32_t target = RefPlace(Var32());
                const PlacedConnection c{target, Var32()};
                static_assert(sizeof c <= sizeof(OutgoingConnection) && std::is_trivially_copyable_v<OutgoingConnection>);
                // The slot lends its bytes to a PlacedConnection, which saves a second list as
                // long as the block. Until LinkCompact has rewritten it, the slot must not be read
                // as an OutgoingConnection.
                std::memcpy(static_cast<void*>(&placedConnections[placed++]), &c, sizeof c);
            }
            readPins.push_back(pin);
        }
        return n;
    }
    // The pin block needs both counts before it can be allocated, and the count of outputs comes
    // only after all the input pins. So the fields go to readPins first and are copied over once
    // the block is there. `pins` must be empty on entry, as both lists are matched by the same
    // index.
    void ReadPins(FlowObject& obj, std::vector<Pin*>& pins) {
        readPins.clear();
        const std::uint32_t inputs = ReadPinSide(obj);
        const std::uint32_t outputs = ReadPinSide(obj);
        PlacePins(obj, inputs, outputs, pins);
        for (std::size_t i = 0; i < pins.size(); ++i) {
            const ReadPin& r = readPins[i];
            pins[i]->Id = r.id;
            pins[i]->HasScript = r.hasScript;
            pins[i]->ScriptHash = r.hash;
            CountConnections(*pins[i], r.connections);
        }
    }

    // Reads the record of the object at `place` and appends it to the list. It has to be called
    // for 0, 1, 2 and so on, since references use the position in db.objects and the id table
    // alike.
    void ReadObject(std::uint32_t place) {
        const std::uint8_t kind = U8();
        const std::uint8_t templ = U8();
        // Both bytes are checked before they are cast to enums. DefaultSupportingCharacter serves
        // as the last template here and in the loop in Make, so a template added behind it would
        // be refused until both are changed.
        if (kind >= static_cast<std::uint8_t>(ObjectKind::Count)) Fail("unknown object kind " + std::to_string(kind));
        if (templ > static_cast<std::uint8_t>(TemplateKind::DefaultSupportingCharacter))
            Fail("unknown template " + std::to_string(templ));
        ObjectPtr made = Make(*db.arena, static_cast<ObjectKind>(kind), static_cast<TemplateKind>(templ));
        if (!made) Fail("a template on an object of a kind that has none");
        // In the database's list from the start: the lookups read their keys from it.
        db.objects.push_back(std::move(made));
        // The plain pointer stays good while the list grows, because the list holds owning
        // pointers and not the objects themselves.
        ArticyObject* const obj = db.objects.back().get();
        // The id has to be set before the pins are read, whose ids are offsets from it, and before
        // `where` is used in a message.
        obj->Id = IdAt(place);
        obj->TechnicalName.SetCountedView(Str());
        if (obj->Id == 0 || obj->TechnicalName.empty()) Fail("an object without id or tech name");
        const auto where = [&] { return Describe(*obj); };
        const std::uint32_t package = Var32();
        if (package >= db.packages.size()) Fail(where() + ": unknown package #" + std::to_string(package));
        obj->Attach(&db, static_cast<int>(package));
        // The elements of a braced list are evaluated from left to right, so x is read before y.
        // The size and colour below rely on the same rule; ordinary function arguments would not
        // give it.
        obj->Position = {F32(), F32()};
        // The flag spares most of a record: with 0 none of the fields below are in the file.
        // SetExtras may still drop them when all turn out to hold their defaults.
        if (U8() != 0) {
            const std::string_view external = Kept();
            const std::uint32_t shortId = Var32();
            const float z = F32();
            const Size2 size{F32(), F32()};
            const ColorRGBA color{F32(), F32(), F32(), F32()};
            SetExtras(*obj, external, shortId, z, size, color);
        }
        if (auto* flow = obj->As<FlowObject>()) {
            std::vector<Pin*>& pins = pinScratch;
            pins.clear();
            ReadPins(*flow, pins);
        }
        // Each case reads exactly the fields its kind has, in file order. A field skipped in one
        // case would shift every read after it, so the cases must match what WriteCompactStory
        // writes for the kind.
        switch (obj->Kind()) {
            case ObjectKind::DialogueFragment: {
                auto& f = static_cast<DialogueFragment&>(*obj);
                f.SpeakerRef.id = Ref();
                f.text.SetCountedLocaKey(Kept());
                f.menuText.SetCountedLocaKey(Kept());
                // The string is read whether or not it is empty, as its reference is in the file
                // either way. EditStageDirections is called only when there is something to store.
                if (const std::string_view stage = Kept(); !stage.empty()) f.EditStageDirections().SetCountedLocaKey(stage);
                break;
            }
            case ObjectKind::Entity: {
                auto& e = static_cast<Entity&>(*obj);
                e.displayName.SetCountedLocaKey(Kept());
                e.text.SetCountedLocaKey(Kept());
                e.PreviewImage.id = Ref();
                // A count and then one reference each. Unlike a speaker or preview image, an
                // attachment cannot be 0, the same rule that CheckRefs applies to a story loaded
                // from JSON.
                for (std::uint32_t n = Count(1); n > 0; --n) {
                    const ObjectId a = Ref();
                    if (!a) Fail(where() + ": an attachment refers to no object");
                    e.Attachments.push_back({a});
                }
                break;
            }
            case ObjectKind::Jump: {
                auto& j = static_cast<Jump&>(*obj);
                // The raw reference is kept because it is needed twice: as an id for Target and as
                // a place for the pin. A stored target of 5 is the object at place 4. RefPlace has
                // checked it by the time `target - 1` is noted.
                const std::uint32_t target = Var32();
                j.Target.id = target ? IdAt(RefPlace(target)) : 0;
                const std::uint32_t pin = Var32();
                if (pin && !target) Fail(where() + ": 'TargetPin' without 'Target'");
                // The pin is stored by its number among the target's pins, and the target may not
                // be read yet. LinkCompact turns the pair into the pin's id at the end.
                if (pin) placedJumps.push_back({&j, target - 1, pin});
                break;
            }
            case ObjectKind::Condition: {
                auto& c = static_cast<Condition&>(*obj);
                c.HasExpression = U8() != 0;
                c.Expression = Le<std::int32_t>();
                break;
            }
            case ObjectKind::Instruction: {
                auto& c = static_cast<Instruction&>(*obj);
                c.HasExpression = U8() != 0;
                c.Expression = Le<std::int32_t>();
                break;
            }
            case ObjectKind::FlowFragment: {
                auto& c = static_cast<FlowFragment&>(*obj);
                c.DisplayName.SetCountedLocaKey(Kept());
                c.Text.SetCountedLocaKey(Kept());
                break;
            }
            case ObjectKind::Dialogue: {
                auto& c = static_cast<Dialogue&>(*obj);
                c.DisplayName.SetCountedLocaKey(Kept());
                c.Text.SetCountedLocaKey(Kept());
                break;
            }
            case ObjectKind::Hub:
                static_cast<Hub&>(*obj).DisplayName.SetCountedLocaKey(Kept());
                break;
            default:
                break;
        }
        const std::uint8_t count = U8();
        const TemplateInfo* t = obj->GetTemplateInfo();
        // Also bounds the loop below: the scratch array has room for as many features as a
        // TemplateInfo can list, and `count` may not exceed the template's own number. Without a
        // template `t` is null, and the loop that uses it runs zero times.
        if (count > 0 && (!t || count > t->count)) Fail(where() + ": more features than its template has");
        // Read into records of our own first: only those that differ from their defaults are kept.
        alignas(Feature) unsigned char read[std::tuple_size_v<decltype(TemplateInfo::features)>][sizeof(Feature)];
        Feature* held[std::size(read)];
        // Counts the features worth keeping and is also the next free scratch record. It never
        // runs ahead of `i`, so it stays within the array.
        std::size_t keep = 0;
        // One bit for each feature kind read so far, which finds a repeat without a search. The
        // mask has 32 bits, so FeatureKind must have no more than 32 values.
        std::uint32_t seen = 0;
        for (std::uint8_t i = 0; i < count; ++i) {
            const std::uint8_t k = U8();
            if (k >= static_cast<std::uint8_t>(FeatureKind::Count) || !t->Has(static_cast<FeatureKind>(k)))
                Fail(where() + ": a feature its template does not have");
            if (seen & (1u << k)) Fail(where() + ": a feature is kept twice");
            seen |= 1u << k;
            const auto kind = static_cast<FeatureKind>(k);
            // When the feature read before held only defaults, `keep` did not move and this
            // constructs over the same record. Three features of which the second is all defaults
            // end up in held[0] and held[1].
            Feature* f = held[keep] = Feature::ConstructAt(read[keep], kind);
            const FeatureSchema& schema = SchemaOf(kind);
            // Straight into the slots: a string is its counted bytes in the payload, which lives
            // as long as the database (the slot's own format).
            for (int slot = 0; slot < schema.propertyCount; ++slot) {
                const PropertyInfo& p = schema.properties[slot];
                FeatureSlot& v = f->slots[slot];
                switch (p.type) {
                    case PropertyType::Bool:
                        v.b = U8() != 0;
                        break;
                    case PropertyType::Float:
                        v.f = F32();
                        break;
                    case PropertyType::String: {
                        const std::string_view text = Str();
                        // Steps back over the 4-byte count in front of the text, because the slot
                        // points to the count and not to the first character. The empty string
                        // becomes null, which HoldsDefaults takes as not set.
                        v.str = text.empty() ? nullptr : text.data() - sizeof(std::uint32_t);
                        break;
                    }
                    case PropertyType::Reference: {
                        v.id = Ref();
                        break;
                    }
                }
            }
            if (!HoldsDefaults(*f)) ++keep;
        }
        // Allocated once the number is known, so the arena holds no room for features that were
        // dropped. With none to keep the pointer is null and the count 0.
        obj->features = db.AllocateFeatures(keep);
        for (std::size_t i = 0; i < keep; ++i) {
            // The scratch records die with this call, so each one is copied into the database's
            // block and then bound to its object.
            Feature* f = Feature::ConstructAt(obj->features + i * sizeof(Feature), held[i]->Kind());
            f->CopyFrom(*held[i]);
            f->Bind(obj);
        }
        obj->featureCount = static_cast<std::uint8_t>(keep);
    }

    const char* cur = nullptr;
    const char* end = nullptr;

public:
private:
    [[noreturn]] void Fail(const std::string& what) { throw LoadFailure{std::string(source) + ": " + what}; }

    static JValue Find(JValue o, std::string_view key) { return o.find(key); }
    // A missing optional key gives a null value, and callers loop over it directly as if it were
    // an empty array. A key that is there with another type is a fault, never treated as missing.
    JValue Array(JValue o, std::string_view key, const std::string& where, bool required = false) {
        JValue f = Find(o, key);
        if (!f) {
            if (required) Fail(where + ": '" + std::string(key) + "' is missing");
            return {};
        }
        if (!f.is_array()) Fail(where + ": '" + std::string(key) + "' must be an array");
        return f;
    }
    // A missing optional key and an empty string both come back empty, so a caller that must tell
    // them apart has to use Find. `required` asks only that the key is there; a name that may not
    // be empty is checked by the caller.
    std::string String(JValue o, std::string_view key, const std::string& where, bool required = false) {
        JValue f = Find(o, key);
        if (!f) {
            if (required) Fail(where + ": '" + std::string(key) + "' is missing");
            return {};
        }
        if (!f.is_string()) Fail(where + ": '" + std::string(key) + "' must be a string");
        return f.get_string();
    }
    // Gives 0, the id that means none, when an optional key is missing. An explicit 0 gives the
    // same result even for a required key, so callers that need a real id test for 0 themselves.
    ObjectId Id(JValue o, std::string_view key, const std::string& where, bool required) {
        JValue f = Find(o, key);
        if (!f) {
            if (required) Fail(where + ": '" + std::string(key) + "' is missing");
            return 0;
        }
        if (!f.is_number_unsigned()) {
            if (f.is_number_integer() && f.get_int64() == 0) return 0;
            Fail(where + ": '" + std::string(key) + "' must be an unsigned integer id");
        }
        return f.get_uint64();
    }
    // The unsigned test stands on its own so that a number above 2147483647 is refused whatever
    // signed form get_int64 gives it. The signed test then covers the negative side, down to
    // -2147483648.
    std::int32_t Hash(JValue v, const std::string& where) {
        if (!v.is_number_integer()) Fail(where + ": a script hash must be an integer");
        const std::int64_t h = v.get_int64();
        if (v.is_number_unsigned() && v.get_uint64() > 0x7fffffffULL) Fail(where + ": script hash out of range");
        if (h < INT32_MIN || h > INT32_MAX) Fail(where + ": script hash out of range");
        return static_cast<std::int32_t>(h);
    }
    float Number(JValue o, std::string_view key, const std::string& where) {
        JValue f = Find(o, key);
        if (!f) return 0;
        if (!f.is_number()) Fail(where + ": '" + std::string(key) + "' must be a number");
        return static_cast<float>(f.get_double());
    }
    // `n` numbers into `out`; false when the key is not there.
    bool Numbers(JValue o, std::string_view key, const std::string& where, std::size_t n, float* out) {
        JValue f = Find(o, key);
        if (!f) return false;
        if (!f.is_array() || f.size() != n)
            Fail(where + ": '" + std::string(key) + "' must be an array of " + std::to_string(n) + " numbers");
        std::size_t i = 0;
        for (JValue v : f) {
            if (!v.is_number())
                Fail(where + ": '" + std::string(key) + "' must be an array of " + std::to_string(n) + " numbers");
            out[i++] = static_cast<float>(v.get_double());
        }
        return true;
    }

    void LoadLanguages(JValue root) {
        for (JValue l : Array(root, "Languages", "'Languages'")) {
            if (!l.is_string() || l.str().empty()) Fail("'Languages' must hold language identifiers");
            db.localization.AddLanguage(l.get_string());
        }
    }

    // The position of a package in the array becomes its index, which packageIndex maps from the
    // name and every object of the package stores.
    void LoadPackages(JValue root) {
        for (JValue p : Array(root, "Packages", "'Packages'")) {
            if (!p.is_object()) Fail("'Packages' must hold objects");
            Package pkg;
            pkg.Name = String(p, "Name", "package", true);
            if (pkg.Name.empty()) Fail("a package has an empty name");
            if (JValue d = Find(p, "Default")) {
                if (!d.is_boolean()) Fail("package '" + pkg.Name + "': 'Default' must be a bool");
                pkg.LoadedByDefault = d.get_bool();
            }
            if (packageIndex.count(pkg.Name)) Fail("package '" + pkg.Name + "' is declared twice");
            if (db.packages.size() >= kMostPackages) Fail("more packages than a story can have");
            packageIndex.emplace(pkg.Name, static_cast<int>(db.packages.size()));
            db.packages.push_back(std::move(pkg));
        }
    }

    void LoadVariables(JValue root) {
        for (JValue ns : Array(root, "Variables", "'Variables'")) {
            if (!ns.is_object()) Fail("'Variables' must hold namespace objects");
            const std::string name = String(ns, "Namespace", "variable namespace", true);
            const std::string where = "variable namespace '" + name + "'";
            db.variables.DeclareNamespace(name);
            for (JValue v : Array(ns, "Variables", where)) {
                if (!v.is_object()) Fail(where + ": variables must be objects");
                const std::string var = String(v, "Name", where, true);
                const std::string full = name + "." + var;
                const std::string type = String(v, "Type", "variable '" + full + "'", true);
                // Stays without a value until one branch sets it. The last branch does not return,
                // as Fail throws, so `t` is set wherever it is read below.
                VariableType t;
                if (type == "bool")
                    t = VariableType::Bool;
                else if (type == "int")
                    t = VariableType::Int;
                else if (type == "string")
                    t = VariableType::String;
                else
                    Fail("variable '" + full + "': unknown type '" + type + "' (bool, int or string)");
                // Without 'Default' the Value is passed on as constructed, for DeclareVariable to
                // deal with. A default that is given must fit the type exactly: true for an int is
                // refused, and so is 2147483648, one more than a 32-bit int can hold.
                Value def;
                if (JValue d = Find(v, "Default")) {
                    if (t == VariableType::Bool && d.is_boolean())
                        def = d.get_bool();
                    else if (t == VariableType::Int && d.is_number_integer() && d.get_int64() >= INT32_MIN &&
                             d.get_int64() <= INT32_MAX)
                        def = static_cast<std::int32_t>(d.get_int64());
                    else if (t == VariableType::String && d.is_string())
                        def = d.get_string();
                    else
                        Fail("variable '" + full + "': default " + d.dump() + " is not a " + type);
                }
                if (db.variables.Store().Find(full)) Fail("variable '" + full + "' is declared twice");
                if (!db.variables.DeclareVariable(name, var, t, def)) Fail("variable '" + full + "': bad name");
            }
        }
    }

    // One function for both script lists; `conditions` selects the table and the word used in
    // messages. The text is copied into the arena first, as the `text` string here lives for one
    // turn of the loop while the tables keep a view.
    void LoadScripts(JValue root, const char* key, bool conditions) {
        const char* what = conditions ? "condition" : "instruction";
        for (JValue s : Array(root, key, std::string("'") + key + "'")) {
            if (!s.is_object()) Fail(std::string("'") + key + "' must hold objects");
            JValue h = Find(s, "Hash");
            if (!h) Fail(std::string(what) + ": 'Hash' is missing");
            const std::int32_t hash = Hash(h, what);
            const std::string where = std::string(what) + " " + std::to_string(hash);
            const std::string text = String(s, "Text", where, true);
            AddScript(conditions, hash, db.arena->Copy(text), String(s, "Origin", where));
        }
    }

    // Compiles a script whose text the database keeps.
    void AddScript(bool conditions, std::int32_t hash, std::string_view text, std::string_view origin) {
        const std::string where = std::string(conditions ? "condition " : "instruction ") + std::to_string(hash);
        ScriptError err;
        // Builds the message only when a compile failed. With an origin it reads like "origin
        // (condition 12), column 3: ...", without one it starts at "condition 12". It captures
        // `err` by reference, so it sees what the compiler wrote there.
        const auto failed = [&] {
            const std::string at = origin.empty() ? where : std::string(origin) + " (" + where + ")";
            Fail(at + ", column " + std::to_string(err.column) + ": " + err.message + " in \"" + std::string(text) + "\"");
        };
        if (conditions) {
            // Compiling here finds a broken script while loading, not in the middle of play. The
            // variables a script names must be declared by now, since the compiler is given
            // db.variables.
            ConditionFn fn = CompileCondition(text, db.variables, err);
            if (!fn) failed();
            // Two scripts of one list may not share a hash. Conditions and instructions have
            // separate tables, so the same hash may occur once in each. The text is added only
            // after this, so the text list gets no entry for a refused script.
            if (!db.scripts.Conditions.emplace(hash, std::move(fn)).second) Fail(where + " is declared twice");
            db.scripts.ConditionTexts.emplace_back(hash, text);
        } else {
            InstructionFn fn = CompileInstruction(text, db.variables, err);
            if (!fn) failed();
            if (!db.scripts.Instructions.emplace(hash, std::move(fn)).second) Fail(where + " is declared twice");
            db.scripts.InstructionTexts.emplace_back(hash, text);
        }
    }

public:
    // A new object of `kind` and template (by name; empty for none) in the database's storage, or
    // null for a template the kind does not have.
    // An object of `kind` with the template of that name ("" for none); null for a template the
    // kind cannot have.
    static ObjectPtr Make(internal::Arena& arena, ObjectKind kind, std::string_view templ) {
        // Tries the templates one by one against the name. TemplateKind must run without gaps from
        // None to DefaultSupportingCharacter for the loop to reach them all. A name that fits none
        // gives null, just like a template the kind cannot have, so callers report both alike.
        for (auto t = TemplateKind::None; t <= TemplateKind::DefaultSupportingCharacter;
             t = static_cast<TemplateKind>(static_cast<int>(t) + 1)) {
            if (TemplateKindName(t) == templ) return Make(arena, kind, t);
        }
        return nullptr;
    }
    static ObjectPtr Make(internal::Arena& arena, ObjectKind kind, TemplateKind templ) {
        // Constructs a T in arena storage of its size and alignment and wraps it in an ObjectPtr.
        // The type appears only as a template argument and cannot be deduced, so the calls have to
        // spell out `make.operator()<T>()`.
        const auto make = [&]<class T>() { return ObjectPtr(new (arena.Allocate(sizeof(T), alignof(T))) T); };
        using TK = TemplateKind;
        if (kind == ObjectKind::DialogueFragment) {
            switch (templ) {
                case TK::None: return make.operator()<dialogue::DialogueFragment>();
                case TK::NPC: return make.operator()<Template_NPC>();
                case TK::PC: return make.operator()<Template_PC>();
                case TK::Thought: return make.operator()<Template_Thought>();
                case TK::Player_Action: return make.operator()<Template_Player_Action>();
                case TK::Zodirid: return make.operator()<Template_Zodirid>();
                case TK::Interlude: return make.operator()<Template_Interlude>();
                default: return nullptr;
            }
        }
        if (kind == ObjectKind::Entity) {
            switch (templ) {
                case TK::None: return make.operator()<dialogue::Entity>();
                case TK::DefaultMainCharacter: return make.operator()<DefaultMainCharacterTemplate>();
                case TK::DefaultSupportingCharacter: return make.operator()<DefaultSupportingCharacterTemplate>();
                default: return nullptr;
            }
        }
        // Dialogue fragments and entities have returned by now, and no other kind takes a
        // template.
        if (templ != TK::None) return nullptr;
        switch (kind) {
            case ObjectKind::FlowFragment:
                return make.operator()<dialogue::FlowFragment>();
            case ObjectKind::Dialogue:
                return make.operator()<dialogue::Dialogue>();
            case ObjectKind::Hub:
                return make.operator()<dialogue::Hub>();
            case ObjectKind::Jump:
                return make.operator()<dialogue::Jump>();
            case ObjectKind::Condition:
                return make.operator()<dialogue::Condition>();
            case ObjectKind::Instruction:
                return make.operator()<dialogue::Instruction>();
            case ObjectKind::Comment:
                return make.operator()<dialogue::Comment>();
            case ObjectKind::Document:
                return make.operator()<dialogue::Document>();
            case ObjectKind::TextObject:
                return make.operator()<dialogue::TextObject>();
            case ObjectKind::UserFolder:
                return make.operator()<dialogue::UserFolder>();
            case ObjectKind::Asset:
                return make.operator()<dialogue::Asset>();
            case ObjectKind::Location:
                return make.operator()<dialogue::Location>();
            case ObjectKind::Spot:
                return make.operator()<dialogue::Spot>();
            case ObjectKind::Zone:
                return make.operator()<dialogue::Zone>();
            case ObjectKind::Path:
                return make.operator()<dialogue::Path>();
            case ObjectKind::Link:
                return make.operator()<dialogue::Link>();
            case ObjectKind::LocationText:
                return make.operator()<dialogue::LocationText>();
            case ObjectKind::LocationImage:
                return make.operator()<dialogue::LocationImage>();
            default:
                return nullptr;
        }
    }

private:

    // Copied into the arena because the JSON document belongs to LoadFromString and is gone once
    // the load returns, while the object keeps the view.
    std::string_view KeptString(JValue o, std::string_view key, const std::string& where) {
        JValue f = Find(o, key);
        if (!f) return {};
        if (!f.is_string()) Fail(where + ": '" + std::string(key) + "' must be a string");
        return db.arena->Copy(f.str());
    }
    // The same as counted text (see CountedView).
    std::string_view CountedString(JValue o, std::string_view key, const std::string& where) {
        // A missing key and an empty string both give an empty view and take no storage.
        JValue f = Find(o, key);
        if (!f) return {};
        if (!f.is_string()) Fail(where + ": '" + std::string(key) + "' must be a string");
        return f.str().empty() ? std::string_view() : CountedView(db.KeepCountedString(f.str()));
    }
    void LocText(LocalizableText& t, JValue o, std::string_view key, const std::string& where) {
        t.SetCountedLocaKey(CountedString(o, key, where));
    }


    // Reads the pins of one object and appends them to `pins`, which must be empty on entry as it
    // is indexed from 0. The block is placed from the array sizes before any pin is looked at, so
    // both arrays have to be fetched first.
    void LoadPins(JValue o, FlowObject& obj, std::vector<Pin*>& pins, const std::string& where) {
        const JValue ins = Array(o, "InputPins", where), outs = Array(o, "OutputPins", where);
        const std::size_t inputs = ins ? ins.size() : 0;
        PlacePins(obj, inputs, outs ? outs.size() : 0, pins);
        std::size_t i = 0;
        for (const JValue arr : {ins, outs}) {
            // Tells the two arrays apart by how many pins are done. With two inputs, `i` is 0 at
            // the first array and 2 at the second, which is then the outputs. Input pins carry a
            // 'Condition' and output pins an 'Instruction', so the key to look for depends on it.
            const bool input = i < inputs || !outs;
            const char* key = input ? "InputPins" : "OutputPins";
            for (JValue p : arr) {
                Pin& pin = *pins[i++];
                if (!p.is_object()) Fail(where + ": '" + key + "' must hold pin objects");
                pin.Id = Id(p, "Id", where, true);
                if (pin.Id == 0) Fail(where + ": a pin has id 0");
                if (JValue s = Find(p, input ? "Condition" : "Instruction")) {
                    pin.HasScript = true;
                    pin.ScriptHash = Hash(s, where);
                }
                JValue cs = Array(p, "Connections", where);
                for (JValue c : cs) {
                    if (!c.is_object()) Fail(where + ": connections must be objects");
                    const ObjectId target = Id(c, "Target", where, true);
                    // Only ids are noted, as the target may come later in the export. The order of
                    // these entries is the numbering that Link uses, so nothing else may be pushed
                    // in between. A 'Pin' that is missing becomes 0, for no particular pin.
                    pendingConnections.push_back({target, Id(c, "Pin", where, false)});
                }
                CountConnections(pin, cs ? cs.size() : 0);
            }
        }
    }

    // Names an object for messages by kind, technical name and id, so those fields should be set
    // before it is called.
    static std::string Describe(const ArticyObject& o) {
        return std::string(ObjectKindName(o.Kind())) + " '" + std::string(o.TechnicalName.view()) + "' (id " +
               std::to_string(o.Id) + ")";
    }

    // Reads every object completely except for what points to other objects. Speakers,
    // attachments, connections and jumps stay plain ids here and are checked in Link, so the
    // export may list its objects in any order.
    void LoadObjects(JValue root) {
        JValue arr = Array(root, "Objects", "'Objects'");
        db.objects.reserve(arr.size());
        db.byId.Reserve(arr.size(), {db.objects});
        db.byTechName.Reserve(arr.size(), {db.objects});
        ReservePins(arr.size() * 2);
        std::size_t n = 0;
        for (JValue o : arr) {
            ++n;
            if (!o.is_object()) Fail("object #" + std::to_string(n) + " must be a JSON object");
            const JValue tn = Find(o, "TechnicalName");
            if (!tn.is_string() || tn.str().empty())
                Fail("object #" + std::to_string(n) + ": 'TechnicalName' must be a non-empty string");
            // A view into the JSON text; the object gets a copy of its own below. Messages use
            // this name alone until the id is known, then switch to the full description.
            const std::string_view techName = tn.str();
            std::string where = "object '" + std::string(techName) + "'";
            const std::string kindName = String(o, "Kind", where, true);
            const auto kind = ObjectKindFromName(kindName);
            if (!kind) Fail(where + ": unknown kind '" + kindName + "'");
            const std::string templ = String(o, "Template", where);
            ObjectPtr made = Make(*db.arena, *kind, templ);
            if (!made) Fail(where + ": unknown template '" + templ + "' for a " + kindName);
            // In the database's list from the start: the lookups read their keys from it.
            db.objects.push_back(std::move(made));
            // Taken after the push, since `made` is empty once moved from. It stays valid as the
            // list grows, because the list holds pointers.
            ArticyObject* const obj = db.objects.back().get();
            obj->Id = Id(o, "Id", where, true);
            if (obj->Id == 0) Fail(where + ": 'Id' must not be 0");
            obj->TechnicalName.SetCountedView(CountedView(db.KeepCountedString(techName)));
            where = Describe(*obj);
            const std::string package = String(o, "Package", where, true);
            auto pk = packageIndex.find(package);
            if (pk == packageIndex.end()) Fail(where + ": unknown package '" + package + "'");
            obj->Attach(&db, pk->second);
            const std::string_view external = KeptString(o, "ExternalId", where);
            std::uint32_t shortId = 0;
            if (JValue s = Find(o, "ShortId")) {
                if (!s.is_number_unsigned() || s.get_uint64() > 0xffffffffULL)
                    Fail(where + ": 'ShortId' must be a 32-bit unsigned integer");
                shortId = static_cast<std::uint32_t>(s.get_uint64());
            }
            // One buffer for position, size and colour. Each use is tied to Numbers returning
            // true, so a missing key leaves the field's default and never picks up the numbers of
            // the key before it.
            float numbers[4];
            if (Numbers(o, "Position", where, 2, numbers)) obj->Position = {numbers[0], numbers[1]};
            Size2 size;
            if (Numbers(o, "Size", where, 2, numbers)) size = {numbers[0], numbers[1]};
            ColorRGBA color;
            if (Numbers(o, "Color", where, 4, numbers)) color = {numbers[0], numbers[1], numbers[2], numbers[3]};
            SetExtras(*obj, external, shortId, Number(o, "ZIndex", where), size, color);

            // Needs the object to be the last in the list with its id and name set, because the
            // lookups store only its position. It comes before the pins, so AddPin also finds a
            // pin that reuses its own object's id.
            if (!db.IndexId(*obj)) Fail(where + ": id is used twice");
            if (!db.IndexName(*obj)) Fail(where + ": tech name is used twice");

            if (auto* flow = obj->As<FlowObject>()) {
                std::vector<Pin*>& pins = pinScratch;
                pins.clear();
                LoadPins(o, *flow, pins, where);
                for (Pin* p : pins) {
                    if (!AddPin(p))
                        Fail(where + ": pin id " + std::to_string(p->Id) + " is used twice");
                }
            } else if (Find(o, "InputPins") || Find(o, "OutputPins")) {
                Fail(where + ": a " + kindName + " has no pins");
            }
            // Covers an object whose id a pin read earlier has taken. If object 7 comes first and
            // pin 7 later, AddPin reports it; if pin 7 comes first, this line does.
            if (IsPinId(obj->Id)) Fail(where + ": id is already a pin's id");

            switch (*kind) {
                case ObjectKind::DialogueFragment: {
                    auto& f = static_cast<DialogueFragment&>(*obj);
                    f.SpeakerRef.id = Id(o, "Speaker", where, false);
                    LocText(f.text, o, "Text", where);
                    LocText(f.menuText, o, "MenuText", where);
                    if (const std::string_view stage = CountedString(o, "StageDirections", where); !stage.empty())
                        f.EditStageDirections().SetCountedLocaKey(stage);
                    break;
                }
                case ObjectKind::Entity: {
                    auto& e = static_cast<Entity&>(*obj);
                    LocText(e.displayName, o, "DisplayName", where);
                    LocText(e.text, o, "Text", where);
                    e.PreviewImage.id = Id(o, "PreviewImage", where, false);
                    for (JValue a : Array(o, "Attachments", where)) {
                        // Checks only the form of the value. An id of 0, or one that names no
                        // object, gets through here and is refused by CheckRefs once all objects
                        // are known.
                        if (!a.is_number_unsigned()) Fail(where + ": 'Attachments' must hold ids");
                        e.Attachments.push_back({a.get_uint64()});
                    }
                    break;
                }
                case ObjectKind::Jump: {
                    auto& j = static_cast<Jump&>(*obj);
                    j.Target.id = Id(o, "Target", where, false);
                    j.TargetPin = Id(o, "TargetPin", where, false);
                    // A pin id is looked up among the pins of the target object, so it means
                    // nothing without one. Whether the target has such a pin is left to Link.
                    if (j.TargetPin && !j.Target.id) Fail(where + ": 'TargetPin' without 'Target'");
                    jumps.push_back(&j);
                    break;
                }
                case ObjectKind::Condition:
                case ObjectKind::Instruction: {
                    JValue e = Find(o, "Expression");
                    // Presence is kept apart from the hash, as 0 is a possible hash and could not
                    // stand for "no expression".
                    const bool has = e.valid();
                    const std::int32_t h = has ? Hash(e, where) : 0;
                    if (auto* c = obj->As<Condition>()) c->HasExpression = has, c->Expression = h;
                    if (auto* i = obj->As<Instruction>()) i->HasExpression = has, i->Expression = h;
                    break;
                }
                case ObjectKind::FlowFragment: {
                    auto& c = static_cast<FlowFragment&>(*obj);
                    LocText(c.DisplayName, o, "DisplayName", where);
                    LocText(c.Text, o, "Text", where);
                    break;
                }
                case ObjectKind::Dialogue: {
                    auto& c = static_cast<Dialogue&>(*obj);
                    LocText(c.DisplayName, o, "DisplayName", where);
                    LocText(c.Text, o, "Text", where);
                    break;
                }
                case ObjectKind::Hub:
                    LocText(static_cast<Hub&>(*obj).DisplayName, o, "DisplayName", where);
                    break;
                default:
                    break;
            }
            LoadFeatures(o, *obj, where);
        }
    }

    // Goes through the features twice. The first pass checks that each name exists, belongs to the
    // object's template and holds an object; the second reads the properties and can then use the
    // schema without testing for null. An empty 'Features' object is allowed even without a
    // template.
    void LoadFeatures(JValue o, ArticyObject& obj, const std::string& where) {
        JValue fs = Find(o, "Features");
        if (!fs) return;
        if (!fs.is_object()) Fail(where + ": 'Features' must be an object");
        if (!obj.GetTemplateInfo() && fs.size() != 0) Fail(where + ": has features but no template");
        for (JValue props : fs) {
            FeatureNamed(obj, props.key(), where);
            if (!props.is_object()) Fail(where + ": feature '" + std::string(props.key()) + "' must be an object");
        }
        featureValues.clear();
        for (JValue props : fs) {
            const FeatureSchema* schema = FindFeatureSchema(props.key());
            for (JValue v : props) {
                const PropertyInfo* info = PropertyNamed(*schema, props.key(), v.key(), where);
                const std::string at = where + ": " + std::string(schema->className) + "." + std::string(v.key());
                // The property's declared type decides what JSON is accepted, with no conversion
                // between types. A number for a float property is narrowed from double to float
                // here. A reference is stored as its id and is not resolved until CheckRefs.
                Value value;
                switch (info->type) {
                    case PropertyType::Bool:
                        if (!v.is_boolean()) Fail(at + " must be a bool");
                        value = v.get_bool();
                        break;
                    case PropertyType::Float:
                        if (!v.is_number()) Fail(at + " must be a number");
                        value = static_cast<float>(v.get_double());
                        break;
                    case PropertyType::String:
                        if (!v.is_string()) Fail(at + " must be a string");
                        value = v.get_string();
                        break;
                    case PropertyType::Reference: {
                        if (!v.is_number_unsigned()) Fail(at + " must be an object id");
                        value = ObjectRef{v.get_uint64()};
                        break;
                    }
                }
                featureValues.push_back({schema, info, std::move(value)});
            }
        }
        PlaceFeatures(obj);
    }

    // Where a fault lies: a text, or what makes it (only once there is a fault).
    static const std::string& Spelled(const std::string& where) { return where; }
    // Lets the checks below take either a ready string, as LoadFeatures has, or a function that
    // makes one, as AddObject passes. The function is called only for a fault, so a good object
    // costs no string.
    template <class F>
        requires std::is_invocable_r_v<std::string, const F&>
    static std::string Spelled(const F& where) {
        return where();
    }

    // The schema of feature `name` of `obj`'s template.
    template <class Where>
    const FeatureSchema* FeatureNamed(const ArticyObject& obj, std::string_view name, const Where& where) {
        // Two separate faults: a name that no schema has, and a real feature that this object's
        // template does not include. The result is never null, because Fail does not return.
        const FeatureSchema* schema = FindFeatureSchema(name);
        if (!schema) Fail(Spelled(where) + ": unknown feature '" + std::string(name) + "'");
        const TemplateInfo* t = obj.GetTemplateInfo();
        if (!t || !t->Has(schema->kind))
            Fail(Spelled(where) + ": template " + std::string(obj.TemplateName()) + " has no feature '" + std::string(name) +
                 "'");
        return schema;
    }
    template <class Where>
    const PropertyInfo* PropertyNamed(const FeatureSchema& schema, std::string_view feature, std::string_view name,
                                      const Where& where) {
        for (const PropertyInfo& pi : schema.Properties()) {
            if (pi.name == name) return &pi;
        }
        Fail(Spelled(where) + ": feature '" + std::string(feature) + "' has no property '" + std::string(name) + "'");
    }

    // The properties read into `featureValues` set on `obj`: only the features they name are
    // kept, in one block sized for them, and a feature left at its defaults is not kept (as in
    // the compact form).
    void PlaceFeatures(ArticyObject& obj) {
        // Holds each kind once, in the order the values first name it, so the array cannot
        // overflow. Values for kinds A, B and A again give a count of 2.
        FeatureKind kinds[static_cast<std::size_t>(FeatureKind::Count)];
        std::size_t count = 0;
        for (const FeatureProperty& p : featureValues)
            if (std::find(kinds, kinds + count, p.schema->kind) == kinds + count) kinds[count++] = p.schema->kind;
        obj.features = db.AllocateFeatures(count);
        for (std::size_t i = 0; i < count; ++i) {
            Feature* f = Feature::ConstructAt(obj.features + i * sizeof(Feature), kinds[i]);
            f->Bind(&obj);
        }
        // Covers all placed features while the properties are written through EditFeature below,
        // and is lowered at the end to the number that is really kept.
        obj.featureCount = static_cast<std::uint8_t>(count);
        for (const FeatureProperty& p : featureValues) obj.EditFeature(p.schema->kind)->setProp(p.info->name, p.value);
        // Closes the gaps left by features that hold only defaults. If the first of three is all
        // defaults, the second moves to place 0 and the third to place 1, and the count becomes 2.
        // `keep` never passes `i`, so a move overwrites only a place already dealt with.
        std::size_t keep = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Feature& f = obj.KeptFeatures()[i];
            if (HoldsDefaults(f)) continue;
            if (keep != i)
                Feature::ConstructAt(obj.features + keep * sizeof(Feature), f.Kind())->CopyFrom(f);
            ++keep;
        }
        obj.featureCount = static_cast<std::uint8_t>(keep);
    }

    // Every reference an object holds names an object: its speaker, preview image, attachments
    // and its features' reference properties, in that order.
    void CheckRefs(const ArticyObject& obj) {
        // Id 0 means no reference and passes. `what` is a function and not a string, so the words
        // are put together only for a fault.
        const auto check = [&](ObjectId id, const auto& what) {
            if (id && !db.FindObjectById(id))
                Fail(Describe(obj) + ": " + what() + " refers to id " + std::to_string(id) + ", which is no object");
        };
        if (const auto* f = obj.As<DialogueFragment>()) check(f->SpeakerRef.id, [] { return std::string("its speaker"); });
        if (const auto* e = obj.As<Entity>()) {
            check(e->PreviewImage.id, [] { return std::string("its preview image"); });
            for (ObjectRef a : e->Attachments) {
                // The shared check would let 0 through as "none", but an entry in the attachment
                // list has to name something.
                if (!a.id) Fail(Describe(obj) + ": an attachment refers to id 0, which is no object");
                check(a.id, [] { return std::string("an attachment"); });
            }
        }
        for (const Feature& f : obj.KeptFeatures()) {
            const FeatureSchema& schema = f.Schema();
            for (const PropertyInfo& p : schema.Properties()) {
                if (p.type != PropertyType::Reference) continue;
                check(f.getProp(p.name).AsRef().id,
                      [&] { return std::string(schema.className) + "." + std::string(p.name); });
            }
        }
    }

    // The pin of `owner` with `id` (null when it has none).
    static Pin* PinOf(const ArticyObject& owner, ObjectId id) {
        const auto* flow = owner.As<FlowObject>();
        if (!flow) return nullptr;
        for (Pin& p : flow->InputPins()) {
            if (p.Id == id) return &p;
        }
        for (Pin& p : flow->OutputPins()) {
            if (p.Id == id) return &p;
        }
        return nullptr;
    }

    // Hands every connection, in the order they were read (objects, their input then output
    // pins), to `link(object, pin, connection, its number)`; the connections are one block.
    // `connections` is that block when it is made already.
    template <class LinkOne>
    void LinkConnections(std::size_t count, LinkOne link, OutgoingConnection* connections = nullptr) {
        if (!connections) {
            connections = db.arena->AllocateArray<OutgoingConnection>(count);
            for (std::size_t i = 0; i < count; ++i) new (connections + i) OutgoingConnection;
        }
        // Runs through the block once for the whole story and is both the start of the next pin's
        // share and the number handed to `link`. Pins with 2, 0 and 3 connections get shares that
        // start at 0, 2 and 2.
        std::size_t next = 0;
        for (const auto& obj : db.objects) {
            auto* flow = obj->As<FlowObject>();
            if (!flow) continue;
            const auto linkPins = [&](auto pins) {
                for (Pin& pin : pins) {
                    // Set before Connections() is called on the next line, which needs the start
                    // as well as the count from CountConnections. The sum of all those counts must
                    // equal the size of the block, or the last pins would reach past it.
                    pin.connections = connections + next;
                    for (OutgoingConnection& c : pin.Connections()) link(*obj, pin, c, next++);
                }
            };
            linkPins(flow->InputPins());
            linkPins(flow->OutputPins());
        }
    }
    // Sets the target of a connection from `where` and its pin (null for none).
    template <class Where>
    void Connect(OutgoingConnection& c, ArticyObject& target, Pin* pin, const Where& where) {
        // Connections join flow objects only, so the cast is also the check: another kind of
        // object gives null and is refused. `where` is a function so that its text is built only
        // for a fault.
        c.Target = target.As<FlowObject>();
        if (!c.Target) Fail(where() + " connects to " + Describe(target) + ", which is not a flow object");
        c.TargetPin = pin;
        if (pin && pin->Kind == PinKind::Output && c.Target->Kind() != ObjectKind::FlowFragment &&
            c.Target->Kind() != ObjectKind::Dialogue)
            Fail(where() + " connects to an output pin of " + Describe(*c.Target) +
                 " (only containers take connections on output pins)");
    }

    // Resolves ids for the JSON and builder routes once all objects are in. References are checked
    // first, then connections in reading order, then jumps, so the first fault in that order is
    // the one reported.
    void Link() {
        for (const auto& obj : db.objects) CheckRefs(*obj);
        LinkConnections(pendingConnections.size(), [&](ArticyObject& obj, Pin& pin, OutgoingConnection& c, std::size_t i) {
            // The number `i` matches because LoadPins and AddObject push in the same order as
            // LinkConnections walks.
            const PendingConnection ids = pendingConnections[i];
            const auto where = [&] { return Describe(obj) + ": pin " + std::to_string(pin.Id); };
            ArticyObject* t = db.FindObjectById(ids.target);
            if (!t) Fail(where() + " connects to id " + std::to_string(ids.target) + ", which is no object");
            Pin* p = ids.pin ? PinOf(*t, ids.pin) : nullptr;
            // Without the last test, a connection to something that is not a flow object would be
            // reported as a missing pin. Leaving it to Connect gives the message that names the
            // real cause.
            if (ids.pin && !p && t->As<FlowObject>())
                Fail(where() + " connects to pin " + std::to_string(ids.pin) + ", which is no pin of " + Describe(*t));
            Connect(c, *t, p, where);
        });
        for (Jump* j : jumps) {
            if (!j->Target.id) continue;
            ArticyObject* t = db.FindObjectById(j->Target.id);
            if (!t)
                Fail(Describe(*j) + ": jumps to id " + std::to_string(j->Target.id) + ", which is no object");
            // A jump keeps its target pin as an id, so the pin found here is only proof that it
            // exists.
            if (j->TargetPin) {
                if (!PinOf(*t, j->TargetPin))
                    Fail(Describe(*j) + ": jumps to pin " + std::to_string(j->TargetPin) + ", which is no pin of " +
                         Describe(*t));
            }
        }
    }

    // The pin at `slot` (+ 1) among the pins of the object at `place` (inputs, then outputs).
    Pin& PinAt(std::uint32_t place, std::uint32_t slot, const std::function<std::string()>& where) {
        // Precondition: `place` is a valid index and every object has been read, with its pins
        // placed.
        ArticyObject& o = *db.objects[place];
        auto* flow = o.As<FlowObject>();
        const std::size_t inputs = flow ? flow->InputPins().size() : 0, all = flow ? inputs + flow->OutputPins().size() : 0;
        // Slots count from 1, inputs before outputs. With two inputs and one output, slots 1 and 2
        // are inputs and slot 3 is output 3 - 1 - 2 = 0. An object without pins has none, so every
        // slot is refused and `flow` is not used below.
        if (slot == 0 || slot > all)
            Fail(where() + " leads to pin #" + std::to_string(slot) + ", which " + Describe(o) + " does not have (damaged)");
        return slot <= inputs ? static_cast<Pin&>(flow->InputPins()[slot - 1])
                              : static_cast<Pin&>(flow->OutputPins()[slot - 1 - inputs]);
    }

    // Link for the compact form: the connections and jumps name objects and pins by place.
    void LinkCompact() {
        // The counterpart of the store in ReadPinSide. The place is copied out first, then the
        // slot is reset, and only then does Connect write the real pointers into the same bytes;
        // any other order would lose the place.
        const auto link = [&](ArticyObject& obj, Pin& pin, OutgoingConnection& c, std::size_t) {
            PlacedConnection to;
            std::memcpy(&to, static_cast<const void*>(&c), sizeof to);
            c = {};
            const auto where = [&] { return Describe(obj) + ": pin " + std::to_string(pin.Id); };
            Connect(c, *db.objects[to.target], to.pin ? &PinAt(to.target, to.pin, where) : nullptr, where);
        };
        // Passes the block that LoadCompact made, so no second one is allocated and the
        // connections stay where they were read.
        LinkConnections(placedConnections.size(), link, placedConnections.data());
        // Jumps keep an id, so the pin is looked up by place and only its id is stored. Jumps
        // without a target pin were not put on this list.
        for (const PlacedJump& j : placedJumps)
            j.jump->TargetPin = PinAt(j.target, j.pin, [&] { return Describe(*j.jump); }).Id;
    }

    // Runs after LoadLanguages, because a table for an undeclared language is refused. A language
    // without a table is no fault, and neither is an export without 'Localization'.
    void LoadLocalization(JValue root) {
        JValue l = Find(root, "Localization");
        if (!l) return;
        if (!l.is_object()) Fail("'Localization' must be an object of languages");
        for (JValue table : l) {
            const std::string lang(table.key());
            const auto& langs = db.localization.Languages();
            if (std::find(langs.begin(), langs.end(), lang) == langs.end())
                Fail("'Localization' has language '" + lang + "', which is not in 'Languages'");
            if (!table.is_object()) Fail("'Localization." + lang + "' must be an object of texts");
            // The table's size is known before its texts are read, so the room for them is
            // reserved in one go.
            db.localization.Reserve(lang, table.size());
            for (JValue text : table) {
                if (!text.is_string())
                    Fail("'Localization." + lang + "': the text of '" + std::string(text.key()) + "' must be a string");
                db.localization.AddText(lang, text.key(), text.str());
            }
        }
    }

    ArticyDatabase& db;
    std::string_view source;
    // Maps a package's name to its place in db.packages. It is needed only while loading, since
    // objects keep the number.
    std::unordered_map<std::string, int> packageIndex;
    // Every pin read so far, and a lookup of them by id (for ids used twice).
    struct PinsById {
        using Key = ObjectId;
        // The lookup stores positions in allPins and reads the ids back through this view, so the
        // list must not be reordered, nor a pin's id changed, once it has been inserted.
        const std::vector<Pin*>& pins;
        ObjectId key(std::uint32_t i) const { return pins[i]->Id; }
        static std::uint64_t hash(ObjectId id) { return internal::MixId(id); }
    };
    std::vector<Pin*> allPins;
    internal::IndexLookup<PinsById> pinsById;
    void ReservePins(std::size_t n) {
        allPins.reserve(n);
        pinsById.Reserve(n, {allPins});
    }
    // False when a pin or object has the id already.
    bool AddPin(Pin* pin) {
        // Objects and pins share one range of ids, so both lookups are asked. The pin is pushed
        // before Insert, because the lookup reads the key of a position from the list.
        if (db.FindObjectById(pin->Id)) return false;
        allPins.push_back(pin);
        return pinsById.Insert(static_cast<std::uint32_t>(allPins.size() - 1), pin->Id, {allPins});
    }
    bool IsPinId(ObjectId id) const { return pinsById.Find(id, {allPins}) != pinsById.npos; }
    std::vector<Jump*> jumps;
    struct PendingConnection {
        ObjectId target, pin;
    };
    std::vector<PendingConnection> pendingConnections;  // the ids of every connection, as read
    // The compact form's: its id table, and its connections and jumps to pins by place.
    std::string_view pool;  // the counted strings and text records
    // Points into the payload and need not be aligned, so it is read through IdAt only.
    const char* ids = nullptr;
    std::uint32_t idCount = 0;
    struct PlacedConnection {
        std::uint32_t target, pin;  // the target's place; the pin's place among its pins + 1 (0: none)
    };
    std::span<OutgoingConnection> placedConnections;  // the story's connections, in one block
    // Also the next free slot of placedConnections while the pins are being read.
    std::size_t placed = 0;                           // how many are read
    struct PlacedJump {
        Jump* jump;
        std::uint32_t target, pin;
    };
    std::vector<PlacedJump> placedJumps;
    // Kept as a member so that its memory is reused from object to object; every user clears it
    // first.
    std::vector<Pin*> pinScratch;  // the pins of the object being read
    struct FeatureProperty {
        const FeatureSchema* schema;
        const PropertyInfo* info;
        Value value;
    };
    std::vector<FeatureProperty> featureValues;  // and its features' properties
    std::vector<ReadPin> readPins;   // and their fields as read
};

// The arena exists from the start, so strings can be kept before anything is loaded.
ArticyDatabase::ArticyDatabase() : arena(std::make_unique<internal::Arena>()) {}
// Defined here because deleting through a unique_ptr needs the complete type, which this file has
// from the internal headers.
ArticyDatabase::~ArticyDatabase() = default;

// Parses first, so text that is not JSON is reported before any database is made. `doc` owns what
// `root` refers to and has to stay alive until LoadWith returns. Half the text's size is the
// estimate for the arena.
LoadResult ArticyDatabase::LoadFromString(std::string_view text, std::string_view sourceName) {
    LoadResult result;
    json::Document doc;
    std::string parseError;
    if (!doc.Parse(text, parseError)) {
        result.error = std::string(sourceName) + ": not valid JSON: " + parseError;
        return result;
    }
    const JValue root = doc.Root();
    return LoadWith(sourceName, text.size() / 2, [&](DatabaseLoader& loader) { loader.Load(root); });
}

// The frame shared by the JSON and builder routes: makes a database, runs `load` on it and turns
// exceptions into an error text. The result holds either a database or an error, and a database
// that was only partly filled is destroyed on the way out.
LoadResult ArticyDatabase::LoadWith(std::string_view sourceName, std::size_t reserve,
                                    const std::function<void(DatabaseLoader&)>& load) {
    LoadResult result;
    auto db = std::make_unique<dialogue::ArticyDatabase>();
    db->arena->Reserve(reserve);
    try {
        // Lives only inside the try block. Everything it gathered for checking and linking is
        // freed before the database is handed out.
        DatabaseLoader loader(*db, sourceName);
        load(loader);
    } catch (const LoadFailure& f) {
        result.error = f.message;
        return result;
    } catch (const std::exception& e) {
        result.error = std::string(sourceName) + ": " + e.what();
        return result;
    }
    // Done only after success, so a failed load leaves the earlier defaults alone. The addresses
    // remain right after the move below, because it moves the pointer and not the database itself.
    ArticyGlobalVariables::SetDefault(&db->variables);
    Localization::SetDefault(&db->localization);
    result.database = std::move(db);
    return result;
}

// The builder functions pass straight on to the loader, which sets the order of calls: languages
// before their texts, variables before the scripts that use them, packages before their objects.
// The start and renames may come at any point.
void DatabaseBuilder::Language(std::string_view id) { loader.AddLanguage(id); }
void DatabaseBuilder::AddPackage(std::string_view name, bool loadedByDefault) { loader.AddPackage(name, loadedByDefault); }
void DatabaseBuilder::Namespace(std::string_view name) { loader.AddNamespace(name); }
void DatabaseBuilder::Variable(std::string_view ns, std::string_view name, VariableType type, const Value& def) {
    loader.AddVariable(ns, name, type, def);
}
void DatabaseBuilder::Script(bool condition, std::int32_t hash, std::string_view text, std::string_view origin) {
    loader.AddKeptScript(condition, hash, text, origin);
}
void DatabaseBuilder::Objects(std::size_t count) { loader.ReserveObjects(count); }
void DatabaseBuilder::Object(const ObjectRecord& object) { loader.AddObject(object); }
void DatabaseBuilder::Texts(std::string_view language, std::size_t count) { loader.ReserveTexts(language, count); }
void DatabaseBuilder::Text(std::string_view language, std::string_view key, std::string_view text) {
    loader.AddText(language, key, text);
}
void DatabaseBuilder::Rename(std::string_view from, std::string_view to) { loader.AddRename(from, to); }
void DatabaseBuilder::Start(std::string_view techName) { loader.SetStart(techName); }

LoadResult ArticyDatabase::Build(std::string_view sourceName, std::size_t sizeHint,
                                 const std::function<void(DatabaseBuilder&)>& fill) {
    // `fill` runs inside LoadWith's try block, so a fault in any builder call ends it at once and
    // comes back as the result's error. FinishBuild is called here, so `fill` need not do it.
    return LoadWith(sourceName, sizeHint / 2, [&](DatabaseLoader& loader) {
        DatabaseBuilder builder(loader);
        fill(builder);
        loader.FinishBuild();
    });
}

namespace {

// The whole file in one buffer of its size (null and a message when it cannot be read).
std::unique_ptr<char[]> ReadWhole(const std::filesystem::path& path, std::size_t& size, std::string& error) {
    // Finds the size by seeking to the end and back, then reads in one call. `size` means
    // something only when the result is not null.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot be read";
        return nullptr;
    }
    std::unique_ptr<char[]> bytes;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0 && (length = std::ftell(f)) >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
        size = static_cast<std::size_t>(length);
        // An empty file still gets one byte, so its result is not the null that stands for
        // failure. The empty text is then left to the JSON parser.
        bytes.reset(new char[size ? size : 1]);
        // Fewer bytes than the size just measured is a failure, and dropping the buffer lets the
        // one test at the end cover every way to fail.
        if (std::fread(bytes.get(), 1, size, f) != size) bytes.reset();
    }
    std::fclose(f);
    if (!bytes) error = "cannot be read";
    return bytes;
}

// Copied because the header fields sit at fixed offsets in a buffer read as chars; the value is
// taken in the machine's own byte order. The caller must have checked that 8 bytes are there.
std::uint64_t ReadLe64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Whether the JSON at `path` is `size` bytes with `hash`: taken as so when it still has the
// recorded modification time, else read in pieces (never held whole) and hashed.
bool JsonMatches(const std::filesystem::path& path, std::uint64_t size, std::uint64_t hash, std::uint64_t modified) {
    // The tests go from cheap to dear: the size, then the time, and the contents only when the
    // time does not settle it. A JSON that cannot be read gives false, so a compact file is not
    // used without its export.
    std::error_code ec;
    const std::uintmax_t actual = std::filesystem::file_size(path, ec);
    if (ec || actual != size) return false;
    // 0 stands for a time that was not recorded and must not be compared, since FileModifiedTicks
    // also gives 0 when it cannot read one.
    if (modified != 0 && FileModifiedTicks(path) == modified) return true;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    ContentHasher h;
    std::vector<char> buffer(1u << 20);  // a multiple of 32, as the hasher needs
    std::size_t got = 0, total = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
        h.Update({buffer.data(), got});
        total += got;
        // fread gives less than was asked only at the end or on an error. Stopping here means that
        // only the last piece can be of odd size, which is what ContentHasher allows.
        if (got < buffer.size()) break;
    }
    std::fclose(f);
    // The total is compared as well as the hash, so a read that stopped early is refused without
    // relying on the hash to differ.
    return total == size && h.Finish() == hash;
}

}  // namespace

namespace internal {

// Maps the file for reading only and privately. The error strings hold just the reason, and the
// callers put the path in front.
std::unique_ptr<MappedFile> MappedFile::Open(const std::filesystem::path& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot be read";
        return nullptr;
    }
    struct stat st {};
    // Starts as failed, so an empty file, which mmap would refuse for its length of 0, skips the
    // call and still ends in the error branch.
    void* at = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        // Populated at once: the reader walks every page, faulting them in one by one costs more.
        at = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    }
    ::close(fd);
    // The words "is empty" are compared in LoadFromCompactFile and LoadFromFile, which give
    // another message for it, so a change here has to be made there too.
    if (at == MAP_FAILED) {
        error = st.st_size > 0 ? "cannot be mapped" : "is empty";
        return nullptr;
    }
    // The mapping stays in place after the descriptor is closed, so the object has only the
    // address and the length to look after.
    return std::unique_ptr<MappedFile>(new MappedFile(static_cast<const char*>(at), static_cast<std::size_t>(st.st_size)));
}

// Ends every view into the file. The database owns the mapping through `mapped`, so names and
// texts taken from a compact story must not be used after the database is gone.
MappedFile::~MappedFile() {
    ::munmap(const_cast<char*>(bytes), length);
}

}  // namespace internal

namespace {

// Checks the header and the checksum of a compact file's bytes; the payload, or an error.
std::string_view CompactPayload(const char* bytes, std::size_t size, const std::string& source, std::string& error) {
    // The size is checked first, so all the header reads below lie within the bytes. Success and
    // failure are told apart by `error`, not by the returned view, which is empty for every fault.
    if (size < kCompactHeaderSize || std::memcmp(bytes, kCompactMagic, 4) != 0) {
        error = source + ": not a compact story";
        return {};
    }
    // The version is tested before the checksum, so a file from another version is reported as
    // such and not as damaged.
    std::uint32_t version;
    std::memcpy(&version, bytes + 4, 4);
    if (version != kCompactVersion) {
        error = source + ": compact story version " + std::to_string(version) + ", this game reads " +
                std::to_string(kCompactVersion);
        return {};
    }
    // The header's 48 bytes are: magic at 0, version at 4, the JSON's size at 8, hash at 16 and
    // time at 24, then the payload's size at 32 and hash at 40. The payload begins at 48 and must
    // fill the rest exactly. The JSON's fields are not looked at here, as only LoadFromFile
    // compares them.
    const std::uint64_t payloadSize = ReadLe64(bytes + 32);
    const std::string_view payload(bytes + kCompactHeaderSize, size - kCompactHeaderSize);
    if (payloadSize != payload.size() || ContentHash(payload) != ReadLe64(bytes + 40)) {
        error = source + ": the compact story is damaged (its checksum does not match)";
        return {};
    }
    return payload;
}

}  // namespace

// Reads a checked payload into `db`, which keeps the bytes alive (mapped or adopted).
LoadResult ArticyDatabase::LoadCompactPayload(std::unique_ptr<ArticyDatabase> db, std::string_view payload,
                                              const std::string& source) {
    // The compact counterpart of LoadWith. The bytes behind `payload` must already belong to `db`,
    // since the strings read are views of them and the database outlives this call. A fault
    // destroys `db` and its bytes together; the error is a string of its own.
    LoadResult result;
    try {
        DatabaseLoader(*db, source).LoadCompact(payload);
    } catch (const LoadFailure& f) {
        result.error = f.message;
        return result;
    } catch (const std::exception& e) {
        result.error = source + ": " + e.what();
        return result;
    }
    ArticyGlobalVariables::SetDefault(&db->variables);
    Localization::SetDefault(&db->localization);
    result.database = std::move(db);
    return result;
}

LoadResult ArticyDatabase::LoadFromCompact(std::unique_ptr<char[]> bytes, std::size_t size, std::string_view sourceName) {
    LoadResult result;
    const std::string source(sourceName);
    const std::string_view payload = CompactPayload(bytes.get(), size, source, result.error);
    // The message is the test, as an empty view alone would not say what went wrong. Nothing has
    // been allocated for the database at this point.
    if (!result.error.empty()) return result;
    auto db = std::make_unique<dialogue::ArticyDatabase>();
    // The buffer changes owner but not its address, so `payload`, taken before the move, still
    // points to the right bytes.
    db->arena->Adopt(std::move(bytes), size);  // the strings are views of it
    return LoadCompactPayload(std::move(db), payload, source);
}

LoadResult ArticyDatabase::LoadFromMappedCompact(std::unique_ptr<internal::MappedFile> file, std::string_view sourceName) {
    LoadResult result;
    const std::string source(sourceName);
    const std::string_view payload = CompactPayload(file->data(), file->size(), source, result.error);
    if (!result.error.empty()) return result;
    auto db = std::make_unique<dialogue::ArticyDatabase>();
    // Moving the pointer leaves the mapping where it is, so `payload` stays valid, and from here
    // the file stays mapped as long as the database lives.
    db->mapped = std::move(file);
    return LoadCompactPayload(std::move(db), payload, source);
}

// Loads a compact file by itself, without comparing it with any JSON; that test is made only in
// LoadFromFile. An empty file is reported as no compact story, like any other file too short for
// the header.
LoadResult ArticyDatabase::LoadFromCompactFile(const std::filesystem::path& path) {
    std::string error;
    std::unique_ptr<internal::MappedFile> file = internal::MappedFile::Open(path, error);
    if (!file) {
        LoadResult r;
        r.error = path.string() + ": " + (error == "is empty" ? "not a compact story" : error);
        return r;
    }
    return LoadFromMappedCompact(std::move(file), path.string());
}

LoadResult ArticyDatabase::LoadFromFile(const std::filesystem::path& path) {
    // The compact form beside the export, when it was built from this very JSON.
    const std::filesystem::path compact = CompactStoryPath(path);
    std::error_code ec;
    // The first test is for a path that already has the compact extension, where CompactStoryPath
    // gives the same path back. Such a file is then read as JSON below.
    if (compact != path && std::filesystem::is_regular_file(compact, ec)) {
        std::string error;
        std::unique_ptr<internal::MappedFile> file = internal::MappedFile::Open(compact, error);
        if (!file && error == "is empty") error = "not a compact story";
        // Compares with the JSON only when there is a header to read. A file that is too short or
        // has the wrong magic is passed on, so that CompactPayload gives the fitting message.
        // Doing this before the load means a stale file is not hashed or read through.
        if (file && file->size() >= kCompactHeaderSize && std::memcmp(file->data(), kCompactMagic, 4) == 0 &&
            !JsonMatches(path, ReadLe64(file->data() + 8), ReadLe64(file->data() + 16), ReadLe64(file->data() + 24)))
            error = "it was not built from " + path.filename().string() + " as it is now";
        // Any failure on the compact route ends as a text in `error` and falls through to the
        // JSON, so a bad compact file costs a warning and time but not the story.
        if (error.empty()) {
            LoadResult r = LoadFromMappedCompact(std::move(file), compact.string());
            if (r) return r;
            error = r.error;
        } else {
            error = compact.string() + ": " + error;
        }
        LogWarning("[Dialogue] Not using the compact story: {}; loading {} instead", error, path.string());
    }
    // One copy of the file: read whole into a buffer of its size, parsed in place.
    std::size_t size = 0;
    std::string error;
    // Must outlive the call below, since the parser works on this buffer. What the database keeps
    // from it is copied into its arena, so the buffer can go afterwards.
    std::unique_ptr<char[]> text = ReadWhole(path, size, error);
    if (!text) {
        LoadResult r;
        r.error = path.string() + ": " + error;
        return r;
    }
    return LoadFromString(std::string_view(text.get(), size), path.string());
}

// The copy lives in the arena, so the returned view is good for as long as the database.
std::string_view ArticyDatabase::KeepString(std::string_view text) const {
    return arena->Copy(text);
}

const char* ArticyDatabase::KeepCountedString(std::string_view text) const {
    // The form is a 4-byte length followed by the characters without a terminator: "Hub" takes 7
    // bytes, a 3 and then the three letters. An alignment of 1 packs the strings tightly, which is
    // why the length is written with memcpy and has to be read the same way.
    char* out = static_cast<char*>(arena->Allocate(sizeof(std::uint32_t) + text.size(), 1));
    const auto n = static_cast<std::uint32_t>(text.size());
    std::memcpy(out, &n, sizeof n);
    std::memcpy(out + sizeof n, text.data(), text.size());
    return out;
}

// Counts only a story opened through a mapping. A compact story read from a buffer belongs to the
// arena and gives 0 here.
std::size_t ArticyDatabase::MappedBytes() const {
    return mapped ? mapped->size() : 0;
}

// Indexes the last object of the list, whatever is passed, so `object` must be the one just pushed
// and must have its id. False means that the id is taken.
bool ArticyDatabase::IndexId(ArticyObject& object) {
    return byId.Insert(static_cast<std::uint32_t>(objects.size() - 1), object.Id, {objects});
}

// The same rule as for IndexId: only right after the push, and with the technical name set. The
// lookup keeps the position and reads the name from the object, so a name must not change
// afterwards.
bool ArticyDatabase::IndexName(ArticyObject& object) {
    return byTechName.Insert(static_cast<std::uint32_t>(objects.size() - 1), object.TechnicalName.view(), {objects});
}

std::span<const IncomingConnection> ArticyDatabase::IncomingConnections(const Pin& pin) const {
    // Pins store only where they lead, so the way back is worked out for the whole story on the
    // first call and kept. Connections changed after that call do not show up here.
    if (!incomingGathered) {
        incomingGathered = true;
        std::vector<std::pair<const Pin*, IncomingConnection>> all;
        for (const ObjectPtr& o : objects) {
            auto* flow = o->As<FlowObject>();
            if (!flow) continue;
            const auto gather = [&](auto pins) {
                for (Pin& p : pins) {
                    for (const OutgoingConnection& c : p.Connections()) {
                        // A connection that names an object but no pin has nothing to be filed
                        // under and is left out.
                        if (c.TargetPin) all.push_back({c.TargetPin, {flow, &p}});
                    }
                }
            };
            gather(flow->InputPins());
            gather(flow->OutputPins());
        }
        // Brings the entries of one target pin together, and being stable it keeps them in story
        // order within each pin. std::less is used because a plain < between pointers into
        // different blocks has no defined order.
        std::stable_sort(all.begin(), all.end(),
                         [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
        incomingAll.reserve(all.size());
        for (const auto& [to, from] : all) incomingAll.push_back(from);
        // Cuts the sorted list into runs of one pin. With targets P, P, Q the first span covers 0
        // and 1 and the second covers 2. The spans point into incomingAll, which is complete by
        // now and must not grow again, or they would dangle.
        for (std::size_t i = 0; i < all.size();) {
            std::size_t j = i;
            while (j < all.size() && all[j].first == all[i].first) ++j;
            incoming.emplace(all[i].first, std::span<const IncomingConnection>(incomingAll.data() + i, j - i));
            i = j;
        }
    }
    // A pin without an entry gets an empty span, so the caller needs no special case for it.
    auto it = incoming.find(&pin);
    return it == incoming.end() ? std::span<const IncomingConnection>() : it->second;
}

// Gives raw storage: the caller has to construct each Feature in it. For 0 it returns null and
// takes nothing from the arena.
unsigned char* ArticyDatabase::AllocateFeatures(std::size_t n) {
    return n ? static_cast<unsigned char*>(arena->Allocate(n * sizeof(Feature), alignof(Feature))) : nullptr;
}

std::size_t ArticyDatabase::StorageBytes() const {
    return arena->BytesUsed();
}

// ---------------------------------------------------------------------------------------------
// 2. Packages and lookups

bool ArticyDatabase::LoadPackage(std::string_view name) {
    // Changes only the flag. The package's objects are in memory either way, and the flag decides
    // whether GetObject and GetObjectById hand them out. Loading one that is loaded already
    // succeeds as well.
    for (Package& p : packages) {
        if (p.Name == name) {
            p.Loaded = true;
            return true;
        }
    }
    LogWarning("[Dialogue] Cannot load unknown package '{}'", name);
    return false;
}

bool ArticyDatabase::UnloadPackage(std::string_view name) {
    // The mirror of LoadPackage: nothing is freed, so pointers to the package's objects stay valid
    // and FindObject still finds them.
    for (Package& p : packages) {
        if (p.Name == name) {
            p.Loaded = false;
            return true;
        }
    }
    LogWarning("[Dialogue] Cannot unload unknown package '{}'", name);
    return false;
}

std::vector<std::string> ArticyDatabase::GetLoadedPackagesNames() const {
    std::vector<std::string> out;
    // Gives the names in the order of declaration, as copies that later changes do not touch.
    for (const Package& p : packages) {
        if (p.Loaded) out.push_back(p.Name);
    }
    return out;
}

std::vector<std::string> ArticyDatabase::GetPackagesNames() const {
    std::vector<std::string> out;
    for (const Package& p : packages) out.push_back(p.Name);
    return out;
}

bool ArticyDatabase::IsInLoadedPackage(const ArticyObject* object) const {
    // Refuses null and objects of another database. The package index is only a number, and in
    // this database's list it would point to some unrelated package.
    if (!object || object->Database() != this) return false;
    const int i = object->PackageIndex();
    return i >= 0 && static_cast<std::size_t>(i) < packages.size() && packages[i].Loaded;
}

void ArticyDatabase::BuildIndexes() const {
    // Const although it fills the lookups, since they are only a cache over `objects`. It runs
    // once, for a compact story, the first time something is looked up.
    indexed = true;
    byId.Reserve(objects.size(), {objects});
    byTechName.Reserve(objects.size(), {objects});
    // An id or name used twice (only a hand-made file has one) finds the first.
    for (std::uint32_t i = 0; i < objects.size(); ++i) {
        byId.Insert(i, objects[i]->Id, {objects});
        byTechName.Insert(i, objects[i]->TechnicalName.view(), {objects});
    }
}

std::uint32_t ArticyDatabase::IndexOfId(ObjectId id) const {
    // Every lookup goes through this test or the one in FindObject, so the caller need not know
    // whether the indexes exist yet. Turns the lookup's own "not found" into kNoIndex.
    if (!indexed) BuildIndexes();
    const std::uint32_t i = byId.Find(id, {objects});
    return i == byId.npos ? kNoIndex : i;
}

// Finds an object whether or not its package is loaded, which the loader needs while it links;
// GetObject adds the test for the package.
ArticyObject* ArticyDatabase::FindObject(std::string_view techName) const {
    if (!indexed) BuildIndexes();
    const std::uint32_t i = byTechName.Find(techName, {objects});
    return i == byTechName.npos ? nullptr : objects[i].get();
}

ArticyObject* ArticyDatabase::FindObjectById(ObjectId id) const {
    // 0 is the id for "none", so it is answered without touching the lookups.
    if (id == 0) return nullptr;
    const std::uint32_t i = IndexOfId(id);
    return i == kNoIndex ? nullptr : objects[i].get();
}

std::string_view ArticyDatabase::CurrentName(std::string_view savedName) const {
    // Follows renames until a name has no newer one: with A renamed to B and B to C, a saved A
    // gives C after two hops. A name that was never renamed comes back unchanged. The result is a
    // view of either the argument or the rename table, so it lasts only as long as the one it came
    // from.
    std::string_view name = savedName;
    for (int hops = 0; hops < 16; ++hops) {  // a chain of renames, never a loop forever
        auto it = renamed.find(name);
        if (it == renamed.end()) break;
        name = it->second;
    }
    return name;
}

ArticyObject* ArticyDatabase::GetObject(std::string_view techName) const {
    // Null covers both an unknown name and an object whose package is not loaded. FindObject's
    // null needs no test of its own, as IsInLoadedPackage answers false for it.
    ArticyObject* o = FindObject(techName);
    return IsInLoadedPackage(o) ? o : nullptr;
}

ArticyObject* ArticyDatabase::GetObjectById(ObjectId id) const {
    ArticyObject* o = FindObjectById(id);
    return IsInLoadedPackage(o) ? o : nullptr;
}

}  // namespace dialogue
