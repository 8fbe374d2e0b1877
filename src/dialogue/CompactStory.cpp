// The compact story: writing it, its hash, and the text description used to compare two loads.
// Reading it is the database loader's (Database.cpp), beside the JSON reader.
#include "dialogue/CompactStory.h"

#include "dialogue/Database.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <fmt/format.h>

namespace dialogue {

// ---------------------------------------------------------------------------------------------
// Hash

// Every field is little-endian, as the machines the game runs on are.
static_assert(std::endian::native == std::endian::little, "the compact story is written little-endian");

namespace {
// Both constants are odd, so multiplying by them modulo 2^64 can be undone and loses no
// information. Changing either one changes every hash, including those already written into
// compact stories.
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;

// Copies the bytes because the text may start at any address, where a direct 64-bit read would be
// undefined. The caller guarantees 8 readable bytes.
std::uint64_t Load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
// One step of one lane. The rotation brings the high bits down, so that the next multiplication
// spreads them again.
std::uint64_t Round(std::uint64_t lane, std::uint64_t word) {
    return std::rotl(lane + word * kPrime2, 31) * kPrime1;
}
}  // namespace

// Whole blocks of 32 bytes go to four independent lanes, 8 bytes each. A text of 70 bytes makes
// two blocks and leaves 6 bytes for the tail. Fed as 40 and 30 it would make one block and put 38
// bytes in the tail, giving another hash, so pieces must be cut at multiples of 32.
void ContentHasher::Update(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    length += n;
    while (n >= 32) {
        for (int i = 0; i < 4; ++i) lanes[i] = Round(lanes[i], Load64(p + 8 * i));
        p += 32;
        n -= 32;
    }
    // A last piece shorter than 32 bytes folds into the tail (only the final piece may be short).
    for (std::size_t i = 0; i < n; ++i) tail = std::rotl(tail ^ static_cast<unsigned char>(p[i]), 8) * kPrime1;
}

// Changes no state, so it can be called at any point. Each lane gets its own rotation, so swapping
// the contents of two lanes alters the sum.
std::uint64_t ContentHasher::Finish() const {
    std::uint64_t h = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) + std::rotl(lanes[3], 18);
    // The length tells apart inputs that happen to leave the same lanes and tail.
    h = (h ^ tail) * kPrime1 + length;
    // Multiplication carries changes only upwards; the shifts bring the high bits back down so
    // that the low bits depend on them too.
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    return h;
}

std::uint64_t ContentHash(std::string_view bytes) {
    ContentHasher h;
    h.Update(bytes);
    return h.Finish();
}

// Stays in the same folder: story.json gives story.zsb. A name without an extension simply gets
// one.
std::filesystem::path CompactStoryPath(const std::filesystem::path& json) {
    std::filesystem::path p = json;
    p.replace_extension(".zsb");
    return p;
}

// ---------------------------------------------------------------------------------------------
// The walk shared by the writer and the description: every field in the order the reader reads
// them. The description adds what loading derives (links, resolved features), which the binary
// form leaves out.

class CompactStory {
public:
    // The order of the calls is the file format. Moving, adding or dropping one changes the bytes,
    // so the reader has to change with it and kCompactVersion must tell old files apart. The names
    // passed along reach only the text form.
    template <class Sink>
    static void Walk(const ArticyDatabase& db, Sink& s) {
        // An unset start name and a name that matches no object are both written as reference 0.
        const ArticyObject* start = db.StartObjectName().empty() ? nullptr : db.FindObject(db.StartObjectName());
        s.Ref("start", start ? start->Id : 0);
        const auto& langs = db.GetLocalization().Languages();
        s.Count("languages", langs.size());
        for (const std::string& l : langs) s.Str("language", l);
        s.Count("packages", db.Packages().size());
        for (const Package& p : db.Packages()) {
            s.Str("package", p.Name);
            s.U8("default", p.LoadedByDefault);
            s.Derived("loaded", p.Loaded ? "yes" : "no");
        }
        const ArticyGlobalVariables& vars = db.GetGlobalVariables();
        s.Count("namespaces", vars.Namespaces().size());
        for (const VariableNamespace& ns : vars.Namespaces()) {
            s.Str("namespace", ns.Name());
            s.Count("variables", ns.VariableFullNames().size());
            for (const std::string& full : ns.VariableFullNames()) {
                const VariableInfo* info = vars.Store().Find(full);
                // Only the part after the namespace and its one separator is kept: Game.day in
                // namespace Game becomes day. Every full name must therefore begin with the name
                // of its namespace.
                s.Str("variable", std::string_view(full).substr(ns.Name().size() + 1));
                // A name missing from the store is written as a Bool with an empty value's
                // default, so the number of entries still matches the count above.
                const VariableType t = info ? info->type : VariableType::Bool;
                s.U8("type", static_cast<std::uint8_t>(t));
                const Value d = info ? info->defaultValue : Value();
                if (t == VariableType::Bool) s.U8("default", d.AsBool());
                else if (t == VariableType::Int) s.I32("default", d.AsInt());
                else s.Str("default", d.AsString());
            }
        }
        // Two lists with the same layout, conditions first; only their position tells the reader
        // which is which.
        for (const auto* list : {&db.GetScriptFragments().ConditionTexts, &db.GetScriptFragments().InstructionTexts}) {
            s.Count("scripts", list->size());
            for (const auto& [hash, text] : *list) {
                s.I32("hash", hash);
                s.Str("text", text);
            }
        }
        // The ids first: a reference anywhere after them is an object's place in this table.
        s.Count("objects", db.Objects().size());
        for (const ObjectPtr& o : db.Objects()) s.Id("id", o->Id);
        // The total over all pins is needed before the first object is written, hence this extra
        // pass. It must count the same connections that WalkPins writes.
        std::size_t connections = 0;
        for (const ObjectPtr& o : db.Objects()) {
            if (const auto* flow = o->As<FlowObject>()) {
                for (const Pin& p : flow->InputPins()) connections += p.Connections().size();
                for (const Pin& p : flow->OutputPins()) connections += p.Connections().size();
            }
        }
        s.Count("connections", connections);
        for (const ObjectPtr& o : db.Objects()) WalkObject(*o, s);
        s.Count("tables", langs.size());
        for (const std::string& l : langs) {
            const auto texts = db.GetLocalization().Texts(l);
            s.Str("table", l);
            s.Count("texts", texts.size());
            // WriteCompactStory collected the records in this same order of languages and texts.
            // The binary sink takes them by position and ignores the key and text given here, so
            // both loops must change together.
            for (const auto& [key, text] : texts) s.Record(key, text);
        }
        // Sorted so that the result does not depend on the order of the container. The pairs are
        // views into db.renamed, which must not change during the walk.
        std::vector<std::pair<std::string_view, std::string_view>> renamed(db.renamed.begin(), db.renamed.end());
        std::sort(renamed.begin(), renamed.end());
        s.Count("renamed", renamed.size());
        for (const auto& [from, to] : renamed) {
            s.Str("from", from);
            s.Str("to", to);
        }
    }

private:
    template <class Sink>
    static void WalkObject(const ArticyObject& o, Sink& s) {
        s.U8("kind", static_cast<std::uint8_t>(o.Kind()));
        s.U8("template", static_cast<std::uint8_t>(o.GetTemplateKind()));
        s.Str("name", o.TechnicalName.view());
        // Written as 16 bits, so a package index must stay below 65536.
        s.U16("package", static_cast<std::uint16_t>(o.PackageIndex()));
        s.F32("x", o.Position.x);
        s.F32("y", o.Position.y);
        // The rarely set fields, only when one differs from its default.
        const Size2 size = o.Size();
        const ColorRGBA color = o.Color(), white;
        // One differing field is enough to write the whole group: an object with only its z-index
        // set still writes its external id, its short id and all seven floats. An object with
        // plain defaults costs a single byte.
        const bool extras = !o.ExternalId().empty() || o.ShortId() != 0 || o.ZIndex() != 0 || size.w != 0 ||
                            size.h != 0 || color.r != white.r || color.g != white.g || color.b != white.b ||
                            color.a != white.a;
        s.U8("extras", extras);
        if (extras) {
            s.Str("external", o.ExternalId());
            s.U32("short", o.ShortId());
            for (float f : {o.ZIndex(), size.w, size.h, color.r, color.g, color.b, color.a}) s.F32("geometry", f);
        }
        // Objects without pins write nothing here, not even a zero count, so the reader must know
        // from the kind whether pin lists follow.
        if (const auto* flow = o.As<FlowObject>()) {
            WalkPins(*o.Database(), flow->InputPins(), s);
            WalkPins(*o.Database(), flow->OutputPins(), s);
        }
        // The casts below are unchecked and rely on Kind() matching the object's real class. A new
        // kind with fields of its own needs a case here and its counterpart in the reader.
        switch (o.Kind()) {
            case ObjectKind::DialogueFragment: {
                const auto& f = static_cast<const DialogueFragment&>(o);
                s.Ref("speaker", f.SpeakerRef.id);
                // Localisation keys are written, not texts. The texts are in the language tables,
                // and the pool lets a key and its record share the same bytes.
                s.Str("text", f.text.LocaKey());
                s.Str("menu", f.menuText.LocaKey());
                s.Str("stage", f.LocaKey_StageDirections());
                break;
            }
            case ObjectKind::Entity: {
                const auto& e = static_cast<const Entity&>(o);
                s.Str("display", e.displayName.LocaKey());
                s.Str("text", e.text.LocaKey());
                s.Ref("preview", e.PreviewImage.id);
                s.Count("attachments", e.Attachments.size());
                for (ObjectRef a : e.Attachments) s.Ref("attachment", a.id);
                break;
            }
            case ObjectKind::Jump: {
                const auto& j = static_cast<const Jump&>(o);
                s.Ref("target", j.Target.id);
                // The pin belongs to the target, not to the jump, so its place is searched among
                // the target's pins. With an unknown target both values are 0.
                s.PinRef("pin", j.Target.id, j.TargetPin);
                break;
            }
            case ObjectKind::Condition: {
                const auto& c = static_cast<const Condition&>(o);
                // The hash is written even when there is no expression; a pin's script hash
                // further down is left out in that case.
                s.U8("has", c.HasExpression);
                s.I32("expression", c.Expression);
                break;
            }
            case ObjectKind::Instruction: {
                const auto& c = static_cast<const Instruction&>(o);
                s.U8("has", c.HasExpression);
                s.I32("expression", c.Expression);
                break;
            }
            case ObjectKind::FlowFragment: {
                const auto& c = static_cast<const FlowFragment&>(o);
                s.Str("display", c.DisplayName.LocaKey());
                s.Str("text", c.Text.LocaKey());
                break;
            }
            case ObjectKind::Dialogue: {
                const auto& c = static_cast<const Dialogue&>(o);
                s.Str("display", c.DisplayName.LocaKey());
                s.Str("text", c.Text.LocaKey());
                break;
            }
            case ObjectKind::Hub:
                s.Str("display", static_cast<const Hub&>(o).DisplayName.LocaKey());
                break;
            // The remaining kinds have no fields of their own and go straight on to their
            // features.
            default:
                break;
        }
        const auto kept = o.KeptFeatures();
        // The count is a single byte, so an object can carry at most 255 kept features.
        s.U8("features", static_cast<std::uint8_t>(kept.size()));
        for (const Feature& f : kept) {
            s.U8("feature", static_cast<std::uint8_t>(f.Kind()));
            // Property names are not stored in the binary form, so the order and the types in the
            // schema are part of the format. Inserting a property shifts everything that follows
            // it.
            for (const PropertyInfo& p : f.Schema().Properties()) {
                const Value v = f.getProp(p.name);
                switch (p.type) {
                    case PropertyType::Bool:
                        s.U8(p.name, v.AsBool());
                        break;
                    case PropertyType::Float:
                        s.F32(p.name, v.AsFloat());
                        break;
                    case PropertyType::String:
                        s.Str(p.name, v.AsString());
                        break;
                    case PropertyType::Reference:
                        s.Ref(p.name, v.AsRef().id);
                        break;
                }
            }
            s.Derived("owner", f.Owner() == &o ? "itself" : "another object");
        }
    }

    // The element type is a parameter so that spans of const and non-const pins are both accepted.
    template <class Sink, class P>
    static void WalkPins(const ArticyDatabase& db, std::span<P> pins, Sink& s) {
        s.Count("pins", pins.size());
        for (const Pin& p : pins) {
            s.PinId("pin", p.Id, p.Owner ? p.Owner->Id : 0);
            s.U8("script", p.HasScript);
            // The flag before it tells the reader whether these four bytes follow.
            if (p.HasScript) s.I32("hash", p.ScriptHash);
            s.Count("connections", p.Connections().size());
            for (const OutgoingConnection& c : p.Connections()) {
                s.Ref("to", c.TargetId());
                // The place of the pin is counted within the connection's target, so the target
                // written just before has to be resolved first.
                s.PinRef("to pin", c.TargetId(), c.TargetPinId());
                // Passed as a function so that the string is built only by a sink that wants it;
                // the binary writer never pays for the formatting.
                s.Derived("linked", [&] {
                    return fmt::format("{} {}", c.Target ? c.Target->TechnicalName.view() : std::string_view("-"),
                                       c.TargetPin ? c.TargetPin->Id : 0);
                });
            }
            s.Derived("incoming", [&] {
                std::string from;
                for (const IncomingConnection& c : db.IncomingConnections(p))
                    from += fmt::format("{}:{} ", c.Source ? c.Source->TechnicalName.view() : std::string_view("-"),
                                        c.SourcePin ? c.SourcePin->Id : 0);
                return from;
            });
            s.Derived("owner", [&] {
                return fmt::format("{} #{} {}", p.Owner ? p.Owner->TechnicalName.view() : std::string_view("-"),
                                   p.Index(), p.Kind == PinKind::Input ? "in" : "out");
            });
        }
    }

    friend std::string WriteCompactStory(const ArticyDatabase&, std::string_view);
    friend std::string DescribeDatabase(const ArticyDatabase&);

public:
    // An object's place among the database's objects + 1 (0 for id 0 or an id of no object).
    static std::uint32_t RefOf(const ArticyDatabase& db, ObjectId id) {
        // Shifted by one to free 0 for none: the first object in the table is written as 1.
        const std::uint32_t i = id ? db.IndexOfId(id) : ArticyDatabase::kNoIndex;
        return i == ArticyDatabase::kNoIndex ? 0 : i + 1;
    }
    // A pin's place among the pins of the object with id `owner` (inputs, then outputs) + 1 (0 for
    // pin id 0 or a pin the object does not have).
    static std::uint32_t PinRefOf(const ArticyDatabase& db, ObjectId owner, ObjectId pin) {
        // The numbering runs on from the inputs into the outputs. With one input and two outputs,
        // the second output is place 3.
        const ArticyObject* o = pin ? db.FindObjectById(owner) : nullptr;
        const FlowObject* flow = o ? o->As<FlowObject>() : nullptr;
        // An unknown owner and an owner without pins both end as no pin.
        if (!flow) return 0;
        std::uint32_t place = 0;
        for (const Pin& p : flow->InputPins()) {
            ++place;
            if (p.Id == pin) return place;
        }
        for (const Pin& p : flow->OutputPins()) {
            ++place;
            if (p.Id == pin) return place;
        }
        return 0;
    }
};

namespace {

// Counted strings (a u32 byte count and the bytes), each kept once: the strings of a compact story
// and its text records (a key and its text, one after the other).
class StringPool {
public:
    std::string bytes;

    // Where `text` is (made on the first call).
    std::uint32_t Place(std::string_view text) {
        // Grows before the table would be more than half full: 64 slots hold 32 strings and the
        // 33rd doubles them. There is thus always a free slot, without which the search below
        // could run forever.
        if ((count + 1) * 2 > slots.size()) Grow();
        // Works as a remainder only because the number of slots is a power of two, which Grow
        // keeps.
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = internal::HashText(text) & mask;; i = (i + 1) & mask) {
            if (slots[i] == 0) {
                ++count;
                // Slots hold offsets and not pointers, so they stay valid when the bytes move to a
                // larger buffer.
                slots[i] = Append(text) + 1;
                return slots[i] - 1;
            }
            if (At(slots[i] - 1) == text) return slots[i] - 1;
        }
    }
    // A record of `key` and `text`; its key is then the place of that text (when it is not yet).
    std::uint32_t Record(std::string_view key, std::string_view text) {
        // Always appends, even for a known key, since each language needs its own text. The key
        // and its text must stay adjacent, with nothing appended between them.
        const std::uint32_t at = Append(key);
        Append(text);
        if ((count + 1) * 2 > slots.size()) Grow();
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = internal::HashText(key) & mask;; i = (i + 1) & mask) {
            if (slots[i] == 0) {
                ++count;
                slots[i] = at + 1;
                break;
            }
            // A key met before keeps its first place, so later uses of that key all point to its
            // first record. The text itself is never entered in the table.
            if (At(slots[i] - 1) == key) break;
        }
        return at;
    }

private:
    // The view is valid only until the next Append, which may move the bytes.
    std::string_view At(std::uint32_t at) const { return CountedView(bytes.data() + at); }
    std::uint32_t Append(std::string_view text) {
        // Checked before anything is written. The limit also keeps the highest place well below
        // the 32-bit maximum, so the +1 stored in the slots cannot wrap to 0 and look like a free
        // slot.
        if (bytes.size() + sizeof(std::uint32_t) + text.size() > 0xffffffffu)
            throw std::length_error("a compact story holds at most 4 GB of text");
        const auto at = static_cast<std::uint32_t>(bytes.size());
        const auto n = static_cast<std::uint32_t>(text.size());
        // The count goes directly before its bytes: a text of 3 bytes takes 7, and the next place
        // is 7 further on.
        bytes.append(reinterpret_cast<const char*>(&n), sizeof n);
        bytes.append(text);
        return at;
    }
    void Grow() {
        // 64 slots the first time, then double, so the size stays a power of two.
        std::vector<std::uint32_t> old(std::max<std::size_t>(64, slots.size() * 2));
        old.swap(slots);
        const std::size_t mask = slots.size() - 1;
        // The entries are all different, so each goes into the first free slot without comparing
        // texts. Their offsets do not change, only their slots.
        for (std::uint32_t s : old) {
            if (s == 0) continue;
            std::size_t i = internal::HashText(At(s - 1)) & mask;
            while (slots[i] != 0) i = (i + 1) & mask;
            slots[i] = s;
        }
    }
    std::vector<std::uint32_t> slots;  // places + 1, 0 for free
    std::size_t count = 0;
};

// Numbers as variable-length (7 bits a byte, low first) unless named fixed; strings as their place
// in the pool + 1 (0 for the empty string).
struct BinarySink {
    // Needed to turn ids into places; it must outlive the sink.
    const ArticyDatabase& db;
    std::string out;
    StringPool pool;
    std::vector<std::uint32_t> records;  // the text records, in the order the walk reaches them
    std::size_t nextRecord = 0;

    void Raw(const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }
    template <class T>
    void Le(T v) {
        Raw(&v, sizeof v);
    }
    // 300 is written as the bytes AC 02: its low 7 bits with the continuation bit set, then the
    // remaining 2. Values below 128 take one byte, and a full 64-bit value takes ten.
    void Var(std::uint64_t v) {
        while (v >= 0x80) {
            out.push_back(static_cast<char>(v | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<char>(v));
    }
    void U8(std::string_view, std::uint8_t v) { out.push_back(static_cast<char>(v)); }
    void U16(std::string_view, std::uint16_t v) { Var(v); }
    void U32(std::string_view, std::uint32_t v) { Var(v); }
    void Count(std::string_view, std::size_t n) { Var(n); }
    // The id table's ids, fixed: the reader reads them in place.
    void Id(std::string_view, ObjectId id) { Le(id); }
    // A pin's id, as its difference from its object's (zigzag: small either way).
    void PinId(std::string_view, ObjectId pin, ObjectId owner) {
        // The subtraction wraps, so a pin id below its object's gives a negative difference. A
        // difference of 3 is written as 6 and one of -1 as 1; without the zigzag, -1 would need
        // ten bytes.
        const auto d = static_cast<std::int64_t>(pin - owner);
        Var((static_cast<std::uint64_t>(d) << 1) ^ static_cast<std::uint64_t>(d >> 63));
    }
    // Fixed at four bytes: hashes use the whole range, and a variable-length number would often
    // need five.
    void I32(std::string_view, std::int32_t v) { Le(static_cast<std::uint32_t>(v)); }
    // Keeps the exact bits, so the value comes back unchanged.
    void F32(std::string_view, float v) { Le(__builtin_bit_cast(std::uint32_t, v)); }
    // A reference to an object by id, written as its place in the id table + 1 (0: none).
    void Ref(std::string_view, ObjectId id) { Var(CompactStory::RefOf(db, id)); }
    // A pin of the object with id `owner`, written as its place among its pins + 1 (0: none).
    void PinRef(std::string_view, ObjectId owner, ObjectId pin) { Var(CompactStory::PinRefOf(db, owner, pin)); }
    // The first string of the pool is at place 0 and is written as 1. The sum is made in 64 bits
    // and cannot wrap, and empty strings never enter the pool.
    void Str(std::string_view, std::string_view v) { Var(v.empty() ? 0 : std::uint64_t{pool.Place(v)} + 1); }
    // Takes the next record collected beforehand. If the walk reaches more texts than were
    // collected, at() throws instead of writing a wrong place.
    void Record(std::string_view, std::string_view) { Var(records.at(nextRecord++)); }
    // What loading derives is not written (the description's `what` is never called).
    template <class What>
    void Derived(std::string_view, const What&) {}
};

// One name=value line per field, with references printed as plain ids and not as places. Two loads
// can then be compared line by line, and a difference names its field.
struct TextSink {
    std::string out;
    void Line(std::string_view name, std::string_view value) {
        out.append(name);
        out += '=';
        out.append(value);
        out += '\n';
    }
    void U8(std::string_view n, std::uint8_t v) { Line(n, std::to_string(v)); }
    void U16(std::string_view n, std::uint16_t v) { Line(n, std::to_string(v)); }
    void U32(std::string_view n, std::uint32_t v) { Line(n, std::to_string(v)); }
    void Ref(std::string_view n, ObjectId id) { Line(n, std::to_string(id)); }
    void PinRef(std::string_view n, ObjectId, ObjectId pin) { Line(n, std::to_string(pin)); }
    void Count(std::string_view n, std::size_t v) { Line(n, std::to_string(v)); }
    void Id(std::string_view n, ObjectId v) { Line(n, std::to_string(v)); }
    void PinId(std::string_view n, ObjectId v, ObjectId) { Line(n, std::to_string(v)); }
    void Record(std::string_view key, std::string_view text) {
        Str("key", key);
        Str("text", text);
    }
    void I32(std::string_view n, std::int32_t v) { Line(n, std::to_string(v)); }
    // The shortest form that reads back as the same float, so two different values do not print
    // alike.
    void F32(std::string_view n, float v) { Line(n, fmt::format("{}", v)); }
    // The quotes make an empty string and spaces at the end visible.
    void Str(std::string_view n, std::string_view v) { Line(n, fmt::format("\"{}\"", v)); }
    void Derived(std::string_view n, std::string_view v) { Line(n, v); }
    template <class What>
        requires std::is_invocable_v<const What&>
    void Derived(std::string_view n, const What& what) {
        // The constraint leaves this overload to callables; plain strings go to the one above.
        Line(n, what());
    }
};

}  // namespace

// Returns 0 when the time cannot be read, instead of throwing. The ticks use the unit and epoch of
// the library's file clock, so they are good for comparing with ticks from the same platform, not
// as a date.
std::uint64_t FileModifiedTicks(const std::filesystem::path& path) {
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(path, ec);
    return ec ? 0 : static_cast<std::uint64_t>(t.time_since_epoch().count());
}

// For callers that have the JSON text at hand; its size and hash are taken from exactly these
// bytes.
std::string WriteCompactStory(const ArticyDatabase& db, std::string_view json, std::uint64_t jsonModified) {
    return WriteCompactStory(db, json.size(), ContentHash(json), jsonModified);
}

std::string WriteCompactStory(const ArticyDatabase& db, std::uint64_t jsonSize, std::uint64_t jsonHash,
                              std::uint64_t jsonModified) {
    BinarySink s{db, {}, {}, {}};
    // The text records first: a key an object names is then the key of its first record.
    for (const std::string& l : db.GetLocalization().Languages()) {
        // Must run before the walk for two reasons: the walk takes these records by position, and
        // a key already placed as a plain string would not share bytes with its record.
        for (const auto& [key, text] : db.GetLocalization().Texts(l)) s.records.push_back(s.pool.Record(key, text));
    }
    CompactStory::Walk(db, s);
    // The payload: the pool's size and the pool, then what the walk wrote.
    std::string bytes(kCompactHeaderSize, '\0');
    bytes.reserve(kCompactHeaderSize + sizeof(std::uint32_t) + s.pool.bytes.size() + s.out.size());
    // Fits in 32 bits because the pool refuses to grow beyond that.
    const auto poolSize = static_cast<std::uint32_t>(s.pool.bytes.size());
    bytes.append(reinterpret_cast<const char*>(&poolSize), sizeof poolSize);
    bytes.append(s.pool.bytes);
    bytes.append(s.out);
    // A view into the buffer, so nothing may be appended to it from here on. It leaves out the
    // header, which can therefore be filled in later without changing the hash.
    const std::string_view payload = std::string_view(bytes).substr(kCompactHeaderSize);
    // A second sink used only for its raw fixed-width output; its pool and records stay empty.
    BinarySink h{db, {}, {}, {}};
    h.Raw(kCompactMagic, 4);
    h.Le(kCompactVersion);
    h.Le(jsonSize);
    h.Le(jsonHash);
    h.Le(jsonModified);
    h.Le(static_cast<std::uint64_t>(payload.size()));
    h.Le(ContentHash(payload));
    // Copies over the zero bytes reserved at the start. The fields written above must add up to
    // exactly kCompactHeaderSize, so a new header field means changing that constant too.
    std::memcpy(bytes.data(), h.out.data(), kCompactHeaderSize);
    return bytes;
}

std::string DescribeDatabase(const ArticyDatabase& db) {
    TextSink s;
    CompactStory::Walk(db, s);
    // A member is not moved on return by itself; without the move the whole description would be
    // copied.
    return std::move(s.out);
}

}  // namespace dialogue
