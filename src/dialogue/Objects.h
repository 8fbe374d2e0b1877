// The story object model: every object of the story database, pins and connections, dialogue
// fragments, entities and the game's template classes.
//
//     ArticyObject* obj = database.GetObject("Leo_Chat_001");
//     if (auto* fragment = obj->As<DialogueFragment>()) {
//         std::string text = fragment->Text();            // localised, tokens resolved
//         std::string_view key = fragment->LocaKey_Text();
//         Entity* speaker = fragment->SpeakerEntity();
//     }
//     if (auto* npc = obj->As<Template_NPC>()) npc->Template().Feature_AI().Writing_AI();
//     if (auto* skip = obj->GetFeature<Feature_SkipFeature>()) ...   // any template with the feature
//
// Objects are owned by their ArticyDatabase and live as long as it does; pointers stay valid.
// Feature records are kept only for the features the story sets on an object; reading any other
// feature of its template gives that feature's defaults.
#pragma once

#include "dialogue/Features.h"
#include "dialogue/Localization.h"
#include "dialogue/Value.h"

#include <fmt/format.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace dialogue {

class ArticyDatabase;
class DatabaseLoader;
class CompactStory;
class FlowObject;
class Entity;

enum class ObjectKind : std::uint8_t {
    FlowFragment,
    Dialogue,
    DialogueFragment,
    Hub,
    Jump,
    Condition,
    Instruction,
    Entity,
    Comment,
    Document,
    TextObject,
    UserFolder,
    Asset,
    Location,
    Spot,
    Zone,
    Path,
    Link,
    LocationText,
    LocationImage,
    Count
};

const char* ObjectKindName(ObjectKind kind);
std::optional<ObjectKind> ObjectKindFromName(std::string_view name);
bool IsFlowKind(ObjectKind kind);  // the kinds with pins that the flow player passes

struct Vector2 {
    float x = 0, y = 0;
};
struct Size2 {
    float w = 0, h = 0;
};
struct ColorRGBA {
    float r = 1, g = 1, b = 1, a = 1;
};

// Text the database keeps as its u32 byte count followed by its bytes (as the compact story holds
// strings, so they are used in place): one pointer (null for the empty text) reaches both.
inline std::string_view CountedView(const char* counted) {
    if (!counted) return {};
    std::uint32_t n;
    std::memcpy(&n, counted, sizeof n);
    return {counted + sizeof n, n};
}
// The counted text a view of counted text begins (null for the empty view).
inline const char* CountedOf(std::string_view view) {
    return view.empty() ? nullptr : view.data() - sizeof(std::uint32_t);
}

// A localisable text: its localisation key (counted text the database keeps), and a value that
// overwrites the localised text when set (rare: kept apart, the text holds only its slot number).
// 12 bytes, 4-aligned, so two of them and a reference fill a fragment's tail.
#pragma pack(push, 4)
class LocalizableText {
public:
    LocalizableText() = default;
    LocalizableText(const LocalizableText&) = delete;
    LocalizableText& operator=(const LocalizableText&) = delete;
    ~LocalizableText() {
        if (state & kOverwritten) Overwrite(std::nullopt);
    }
    std::string_view LocaKey() const { return CountedView(key); }
    // The key: a view of counted text (see CountedView) that lives as long as the object.
    void SetCountedLocaKey(std::string_view counted) {
        key = CountedOf(counted);
        if (!(state & kOverwritten)) state = 0;  // where the old key was found says nothing of this one
    }
    // The overwriting value, or null when none is set.
    const std::string* Overwritten() const;
    void Overwrite(std::optional<std::string> v);
    // The key's text in `localization` (the key itself when missing).
    std::string_view Localized(const Localization& localization) const {
        LocalizationMemo memo{state};
        const std::string_view text = localization.LocalizeView(LocaKey(), memo);
        if (memo.entry < kOverwritten) state = memo.entry;
        return text;
    }

private:
    static constexpr std::uint32_t kOverwritten = 0x80000000u;
    const char* key = nullptr;
    // Where the key was last found (a LocalizationMemo's entry); with the high bit, an overwriting
    // value is set and the rest is its slot in the process's table of overwritten texts.
    mutable std::uint32_t state = 0;
};
#pragma pack(pop)
static_assert(sizeof(LocalizableText) == sizeof(const char*) + 4);

// A name the database keeps (counted text of its storage or of the mapped compact file). It reads
// as a std::string_view and converts to std::string; assigning text copies it into storage of the
// process (objects made outside a database).
class KeptName {
public:
    KeptName() = default;
    KeptName& operator=(std::string_view text);
    KeptName& operator=(const char* text) { return *this = std::string_view(text); }
    KeptName& operator=(const std::string& text) { return *this = std::string_view(text); }
    // Sets the name without a copy: a view of counted text (see CountedView) that lives as long
    // as the name.
    void SetCountedView(std::string_view counted) { chars = CountedOf(counted); }
    std::string_view view() const { return CountedView(chars); }
    operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(view()); }
    std::string str() const { return std::string(view()); }
    bool empty() const { return chars == nullptr; }
    std::size_t size() const { return view().size(); }
    const char* data() const { return view().data(); }
    friend bool operator==(const KeptName& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const KeptName& a, const KeptName& b) { return a.view() == b.view(); }
    friend auto operator<=>(const KeptName& a, std::string_view b) { return a.view().compare(b) <=> 0; }
    friend std::ostream& operator<<(std::ostream& out, const KeptName& n) { return out << n.view(); }
    friend std::string operator+(const std::string& a, const KeptName& b) { return a + std::string(b.view()); }
    friend std::string operator+(const KeptName& a, const std::string& b) { return std::string(a.view()) + b; }
    friend std::string operator+(const char* a, const KeptName& b) { return a + std::string(b.view()); }
    friend std::string operator+(const KeptName& a, const char* b) { return std::string(a.view()) + b; }

private:
    const char* chars = nullptr;  // counted text, null for the empty name
};

// What few objects set: kept apart, made on the first write.
struct ObjectExtras {
    std::string_view ExternalId;  // a view of text the database keeps
    std::uint32_t ShortId = 0;
    float ZIndex = 0;
    Size2 Size;
    ColorRGBA Color;
};

// The game's templates, as a tag on the object (As<Template_NPC>() reads it instead of asking RTTI).
enum class TemplateKind : std::uint8_t {
    None,
    NPC,
    PC,
    Thought,
    Player_Action,
    Zodirid,
    Interlude,
    DefaultMainCharacter,
    DefaultSupportingCharacter
};

// A template's name ("Template_NPC"; empty for None).
std::string_view TemplateKindName(TemplateKind kind);

class Pin;

// A connection leaving a pin: to a pin of another object (or, without a pin, to the object itself).
struct OutgoingConnection {
    FlowObject* Target = nullptr;
    Pin* TargetPin = nullptr;
    ObjectId TargetId() const;
    ObjectId TargetPinId() const;
};

// A connection arriving at a pin (ArticyDatabase::IncomingConnections gathers them on demand).
struct IncomingConnection {
    FlowObject* Source = nullptr;
    Pin* SourcePin = nullptr;
};

enum class PinKind : std::uint8_t { Input, Output };

// A pin of a flow object (pins and connections live in their database's storage). An input pin may carry a condition (the branch through it is valid only
// when it holds); an output pin may carry an instruction (run when the flow leaves through it).
// A container's input pin connects to its first inner objects; inner objects connect to the
// container's output pins, whose connections lead on.
class Pin {
public:
    ObjectId Id = 0;
    FlowObject* Owner = nullptr;
    std::span<OutgoingConnection> Connections() const { return {connections, connectionCount}; }
    // The pin's place among its owner's pins of its kind.
    int Index() const;

private:
    friend class DatabaseLoader;
    OutgoingConnection* connections = nullptr;

public:
    std::int32_t ScriptHash = 0;  // key into ArticyScriptFragments::Conditions / Instructions

private:
    std::uint16_t connectionCount = 0;

public:
    PinKind Kind = PinKind::Input;
    bool HasScript = false;
};
class InputPin : public Pin {};
class OutputPin : public Pin {};
static_assert(sizeof(InputPin) == sizeof(Pin) && sizeof(OutputPin) == sizeof(Pin));

class ArticyObject {
public:
    ArticyObject(const ArticyObject&) = delete;
    ArticyObject& operator=(const ArticyObject&) = delete;
    virtual ~ArticyObject();

    ObjectId Id = 0;
    KeptName TechnicalName;
    Vector2 Position;

    // What few objects set (defaults when the object keeps none).
    std::string_view ExternalId() const { return hasExtras ? Extras().ExternalId : std::string_view(); }
    std::uint32_t ShortId() const { return hasExtras ? Extras().ShortId : 0; }
    float ZIndex() const { return hasExtras ? Extras().ZIndex : 0.0f; }
    Size2 Size() const { return hasExtras ? Extras().Size : Size2{}; }
    ColorRGBA Color() const { return hasExtras ? Extras().Color : ColorRGBA{}; }
    // The object's own record of them, made (from the defaults) on the first call.
    ObjectExtras& EditExtras();

    ObjectKind Kind() const { return kind; }
    // The template's name ("Template_NPC"), or empty for an object without template.
    std::string_view TemplateName() const;
    int PackageIndex() const { return packageIndex; }
    ArticyDatabase* Database() const { return database; }

    // The object as T, or null. The story's own classes answer from the kind and template tags
    // (they declare `IsKindOf`); other types (the feature interfaces, a game's subclass) use RTTI.
    template <class T>
    T* As() {
        if constexpr (HasKindTest<T>) return T::IsKindOf(*this) ? static_cast<T*>(this) : nullptr;
        else return dynamic_cast<T*>(this);
    }
    template <class T>
    const T* As() const {
        if constexpr (HasKindTest<T>) return T::IsKindOf(*this) ? static_cast<const T*>(this) : nullptr;
        else return dynamic_cast<const T*>(this);
    }
    TemplateKind GetTemplateKind() const { return templateKind; }

    // What the object's template is, or null for an object without template.
    const TemplateInfo* GetTemplateInfo() const;
    // The template record (false when the object has no template).
    TemplateRecord GetTemplate() const { return {const_cast<ArticyObject*>(this), GetTemplateInfo()}; }
    // A feature of the object's template by type, or null when its template has no such feature.
    // An object keeps only the features its story sets: the others read as their defaults.
    template <class T>
    const T* GetFeature() const {
        return static_cast<const T*>(FindFeature(T::kKind));
    }
    const Feature* FindFeature(FeatureKind kind) const;
    // The object's own record of a feature, made (from the defaults) when it keeps none yet; null
    // when its template has no such feature.
    template <class T>
    T* EditFeature() {
        return static_cast<T*>(EditFeature(T::kKind));
    }
    Feature* EditFeature(FeatureKind kind);
    // The features the object keeps (those its story sets), in the order they were set.
    std::span<const Feature> KeptFeatures() const;

    // Set by the loader.
    void Attach(ArticyDatabase* db, int package);

protected:
    explicit ArticyObject(ObjectKind k, TemplateKind t = TemplateKind::None) : kind(k), templateKind(t) {}

private:
    friend class DatabaseLoader;
    friend class CompactStory;
    // A class's own kind test only: a subclass that declares none must not inherit its base's.
    template <class T>
    static constexpr bool HasKindTest = requires { requires std::is_same_v<typename T::KindTestOf, T>; };

    ArticyDatabase* database = nullptr;
    unsigned char* features = nullptr;  // featureCount records of sizeof(Feature) bytes
    std::int16_t packageIndex = -1;
    ObjectKind kind;
    TemplateKind templateKind;
    std::uint8_t featureCount = 0;
    bool ownsFeatures : 1 = false;  // the records are on the heap, not in the database's storage
    bool hasExtras : 1 = false;     // kept by the database (or the process, for an object outside one)
    bool hasStageDirections : 1 = false;  // a dialogue fragment's, kept as its extras are
    friend class DialogueFragment;
    const ObjectExtras& Extras() const;
};

// Declares the class's kind test for As<>().
#define DIALOGUE_KIND_TEST(Class, test)                \
public:                                                \
    using KindTestOf = Class;                          \
    static bool IsKindOf(const ArticyObject& object) { \
        return test;                                   \
    }

// A flow object: something the flow player passes, with input and output pins.
class FlowObject : public ArticyObject {
    DIALOGUE_KIND_TEST(FlowObject, IsFlowKind(object.Kind()))
    std::span<InputPin> InputPins() const {
        if (!inputCount) return {};
        return {std::launder(reinterpret_cast<InputPin*>(pins)), inputCount};
    }
    std::span<OutputPin> OutputPins() const {
        if (!outputCount) return {};
        return {std::launder(reinterpret_cast<OutputPin*>(pins + inputCount * sizeof(Pin))), outputCount};
    }

protected:
    using ArticyObject::ArticyObject;

private:
    friend class DatabaseLoader;
    unsigned char* pins = nullptr;  // one block: the input pins, then the output pins
    std::uint16_t inputCount = 0, outputCount = 0;
};

// Container kinds: their input pins lead inside, their output pins lead on.
class FlowFragment : public FlowObject {
    DIALOGUE_KIND_TEST(FlowFragment, object.Kind() == ObjectKind::FlowFragment)
    FlowFragment() : FlowObject(ObjectKind::FlowFragment) {}
    LocalizableText DisplayName;
    LocalizableText Text;
};
class Dialogue : public FlowObject {
    DIALOGUE_KIND_TEST(Dialogue, object.Kind() == ObjectKind::Dialogue)
    Dialogue() : FlowObject(ObjectKind::Dialogue) {}
    LocalizableText DisplayName;
    LocalizableText Text;
};

class Hub : public FlowObject {
    DIALOGUE_KIND_TEST(Hub, object.Kind() == ObjectKind::Hub)
    Hub() : FlowObject(ObjectKind::Hub) {}
    LocalizableText DisplayName;
};

// A jump sends the flow to its target object (and pin, when one is given).
class Jump : public FlowObject {
    DIALOGUE_KIND_TEST(Jump, object.Kind() == ObjectKind::Jump)
    Jump() : FlowObject(ObjectKind::Jump) {}
    ObjectRef Target;
    ObjectId TargetPin = 0;
};

// A condition node: its first output is taken when the expression holds, its second when not.
class Condition : public FlowObject {
    DIALOGUE_KIND_TEST(Condition, object.Kind() == ObjectKind::Condition)
    Condition() : FlowObject(ObjectKind::Condition) {}
    bool HasExpression = false;
    std::int32_t Expression = 0;  // script hash
};

// An instruction node: its expression runs when the flow passes it.
class Instruction : public FlowObject {
    DIALOGUE_KIND_TEST(Instruction, object.Kind() == ObjectKind::Instruction)
    Instruction() : FlowObject(ObjectKind::Instruction) {}
    bool HasExpression = false;
    std::int32_t Expression = 0;  // script hash
};

class DialogueFragment : public FlowObject {
    DIALOGUE_KIND_TEST(DialogueFragment, object.Kind() == ObjectKind::DialogueFragment)
    DialogueFragment() : FlowObject(ObjectKind::DialogueFragment) {}

protected:
    explicit DialogueFragment(TemplateKind t) : FlowObject(ObjectKind::DialogueFragment, t) {}

public:

    ObjectRef SpeakerRef;
    // The speaker object (null when not set or unknown) and the same as an Entity.
    ArticyObject* Speaker() const;
    Entity* SpeakerEntity() const;

    // Plain getters: the overwritten value if one was set, else the localised text of the key,
    // with text tokens resolved. Unresolved_ forms skip the token resolution.
    std::string Text() const;
    std::string MenuText() const;
    std::string StageDirections() const;
    // Text() without a copy: a view of the localisation table, or of `scratch` when tokens were
    // resolved into it. Valid until the table, the variables or `scratch` change.
    std::string_view TextView(std::string& scratch) const;
    std::string Unresolved_Text() const;
    std::string Unresolved_MenuText() const;
    std::string Unresolved_StageDirections() const;
    std::string_view LocaKey_Text() const { return text.LocaKey(); }
    std::string_view LocaKey_MenuText() const { return menuText.LocaKey(); }
    std::string_view LocaKey_StageDirections() const;
    // Overwrite the shown value (std::nullopt removes the overwrite).
    void SetText(std::optional<std::string> v) { text.Overwrite(std::move(v)); }
    void SetMenuText(std::optional<std::string> v) { menuText.Overwrite(std::move(v)); }
    void SetStageDirections(std::optional<std::string> v);

    LocalizableText text, menuText;  // filled by the loader
    // Stage directions are rare: a fragment that has them keeps them in a side table (of its
    // database, or of the process for a fragment outside one). Null when it has none.
    const LocalizableText* StageDirectionsText() const;
    LocalizableText& EditStageDirections();  // made on the first call
    ~DialogueFragment() override;
};

class Entity : public ArticyObject {
    DIALOGUE_KIND_TEST(Entity, object.Kind() == ObjectKind::Entity)
    Entity() : ArticyObject(ObjectKind::Entity) {}

protected:
    explicit Entity(TemplateKind t) : ArticyObject(ObjectKind::Entity, t) {}

public:

    std::string DisplayName() const;  // localised, tokens resolved
    std::string_view LocaKey_DisplayName() const { return displayName.LocaKey(); }
    std::string Text() const;
    std::string_view LocaKey_Text() const { return text.LocaKey(); }
    ObjectRef PreviewImage;
    std::vector<ObjectRef> Attachments;

    LocalizableText displayName, text;  // filled by the loader
};

// Kinds the game does not handle; they exist for completeness of the database.
#define DIALOGUE_PLAIN_KIND(K)                                 \
    class K : public ArticyObject {                            \
        DIALOGUE_KIND_TEST(K, object.Kind() == ObjectKind::K)  \
        K() : ArticyObject(ObjectKind::K) {}                   \
        LocalizableText DisplayName;                           \
        LocalizableText Text;                                  \
    };
DIALOGUE_PLAIN_KIND(Comment)
DIALOGUE_PLAIN_KIND(Document)
DIALOGUE_PLAIN_KIND(TextObject)
DIALOGUE_PLAIN_KIND(UserFolder)
DIALOGUE_PLAIN_KIND(Asset)
DIALOGUE_PLAIN_KIND(Location)
DIALOGUE_PLAIN_KIND(Spot)
DIALOGUE_PLAIN_KIND(Zone)
DIALOGUE_PLAIN_KIND(Path)
DIALOGUE_PLAIN_KIND(Link)
DIALOGUE_PLAIN_KIND(LocationText)
DIALOGUE_PLAIN_KIND(LocationImage)
#undef DIALOGUE_PLAIN_KIND

// ---------------------------------------------------------------------------------------------
// The game's templates.

#define DIALOGUE_TEMPLATE_FEATURE(Feat)                                                  \
    const Feature_##Feat##Feature& Feature_##Feat() const {                              \
        return static_cast<const Feature_##Feat##Feature&>(*FindFeature(FeatureKind::Feat)); \
    }
#define DIALOGUE_TEMPLATE_RECORD(Name, ...)        \
    class Name final : public TemplateRecord {     \
    public:                                        \
        using TemplateRecord::TemplateRecord;      \
        Name(const TemplateRecord& r) : TemplateRecord(r) {} \
        __VA_ARGS__                                \
    };
DIALOGUE_TEMPLATE_RECORD(Template_NPCTemplate, DIALOGUE_TEMPLATE_FEATURE(Media_Content) DIALOGUE_TEMPLATE_FEATURE(Skip)
                             DIALOGUE_TEMPLATE_FEATURE(Date) DIALOGUE_TEMPLATE_FEATURE(Seen)
                                 DIALOGUE_TEMPLATE_FEATURE(Sent) DIALOGUE_TEMPLATE_FEATURE(AI))
DIALOGUE_TEMPLATE_RECORD(Template_PCTemplate, DIALOGUE_TEMPLATE_FEATURE(Media_Content) DIALOGUE_TEMPLATE_FEATURE(Skip)
                             DIALOGUE_TEMPLATE_FEATURE(Date) DIALOGUE_TEMPLATE_FEATURE(Conversant)
                                 DIALOGUE_TEMPLATE_FEATURE(Choices) DIALOGUE_TEMPLATE_FEATURE(Sent))
DIALOGUE_TEMPLATE_RECORD(Template_ThoughtTemplate, DIALOGUE_TEMPLATE_FEATURE(No_Delay)
                             DIALOGUE_TEMPLATE_FEATURE(Media_Content) DIALOGUE_TEMPLATE_FEATURE(Skip)
                                 DIALOGUE_TEMPLATE_FEATURE(Seen) DIALOGUE_TEMPLATE_FEATURE(Conversant))
DIALOGUE_TEMPLATE_RECORD(Template_Player_ActionTemplate, DIALOGUE_TEMPLATE_FEATURE(Skip))
DIALOGUE_TEMPLATE_RECORD(Template_ZodiridTemplate, DIALOGUE_TEMPLATE_FEATURE(Chapter_Reached)
                             DIALOGUE_TEMPLATE_FEATURE(Skip) DIALOGUE_TEMPLATE_FEATURE(Tuto))
DIALOGUE_TEMPLATE_RECORD(Template_InterludeTemplate, DIALOGUE_TEMPLATE_FEATURE(Chapter_Reached))
DIALOGUE_TEMPLATE_RECORD(DefaultMainCharacterTemplateTemplate)
DIALOGUE_TEMPLATE_RECORD(DefaultSupportingCharacterTemplateTemplate)
#undef DIALOGUE_TEMPLATE_RECORD
#undef DIALOGUE_TEMPLATE_FEATURE

#define DIALOGUE_FEATURE_GETTER(Feat)                                    \
    const Feature_##Feat##Feature* GetFeatureFeature_##Feat() const {    \
        return GetFeature<Feature_##Feat##Feature>();                    \
    }

class Template_NPC final : public DialogueFragment {
    DIALOGUE_KIND_TEST(Template_NPC, object.GetTemplateKind() == TemplateKind::NPC)
    Template_NPC() : DialogueFragment(TemplateKind::NPC) {}
    Template_NPCTemplate Template() const { return GetTemplate(); }
    DIALOGUE_FEATURE_GETTER(Media_Content)
    DIALOGUE_FEATURE_GETTER(Skip)
    DIALOGUE_FEATURE_GETTER(Date)
    DIALOGUE_FEATURE_GETTER(Seen)
    DIALOGUE_FEATURE_GETTER(Sent)
    DIALOGUE_FEATURE_GETTER(AI)
};
class Template_PC final : public DialogueFragment {
    DIALOGUE_KIND_TEST(Template_PC, object.GetTemplateKind() == TemplateKind::PC)
    Template_PC() : DialogueFragment(TemplateKind::PC) {}
    Template_PCTemplate Template() const { return GetTemplate(); }
    DIALOGUE_FEATURE_GETTER(Media_Content)
    DIALOGUE_FEATURE_GETTER(Skip)
    DIALOGUE_FEATURE_GETTER(Date)
    DIALOGUE_FEATURE_GETTER(Conversant)
    DIALOGUE_FEATURE_GETTER(Choices)
    DIALOGUE_FEATURE_GETTER(Sent)
};
class Template_Thought final : public DialogueFragment {
    DIALOGUE_KIND_TEST(Template_Thought, object.GetTemplateKind() == TemplateKind::Thought)
    Template_Thought() : DialogueFragment(TemplateKind::Thought) {}
    Template_ThoughtTemplate Template() const { return GetTemplate(); }
    DIALOGUE_FEATURE_GETTER(No_Delay)
    DIALOGUE_FEATURE_GETTER(Media_Content)
    DIALOGUE_FEATURE_GETTER(Skip)
    DIALOGUE_FEATURE_GETTER(Seen)
    DIALOGUE_FEATURE_GETTER(Conversant)
};
class Template_Player_Action final : public DialogueFragment {
    DIALOGUE_KIND_TEST(Template_Player_Action, object.GetTemplateKind() == TemplateKind::Player_Action)
    Template_Player_Action() : DialogueFragment(TemplateKind::Player_Action) {}
    Template_Player_ActionTemplate Template() const { return GetTemplate(); }
    DIALOGUE_FEATURE_GETTER(Skip)
};
class Template_Zodirid final : public DialogueFragment {
    DIALOGUE_KIND_TEST(Template_Zodirid, object.GetTemplateKind() == TemplateKind::Zodirid)
    Template_Zodirid() : DialogueFragment(TemplateKind::Zodirid) {}
    Template_ZodiridTemplate Template() const { return GetTemplate(); }
    DIALOGUE_FEATURE_GETTER(Chapter_Reached)
    DIALOGUE_FEATURE_GETTER(Skip)
    DIALOGUE_FEATURE_GETTER(Tuto)
};
class Template_Interlude final : public DialogueFragment {
    DIALOGUE_KIND_TEST(Template_Interlude, object.GetTemplateKind() == TemplateKind::Interlude)
    Template_Interlude() : DialogueFragment(TemplateKind::Interlude) {}
    Template_InterludeTemplate Template() const { return GetTemplate(); }
    DIALOGUE_FEATURE_GETTER(Chapter_Reached)
};
class DefaultMainCharacterTemplate final : public Entity {
    DIALOGUE_KIND_TEST(DefaultMainCharacterTemplate, object.GetTemplateKind() == TemplateKind::DefaultMainCharacter)
    DefaultMainCharacterTemplate() : Entity(TemplateKind::DefaultMainCharacter) {}
    DefaultMainCharacterTemplateTemplate Template() const { return GetTemplate(); }
};
class DefaultSupportingCharacterTemplate final : public Entity {
    DIALOGUE_KIND_TEST(DefaultSupportingCharacterTemplate, object.GetTemplateKind() == TemplateKind::DefaultSupportingCharacter)
    DefaultSupportingCharacterTemplate() : Entity(TemplateKind::DefaultSupportingCharacter) {}
    DefaultSupportingCharacterTemplateTemplate Template() const { return GetTemplate(); }
};
#undef DIALOGUE_FEATURE_GETTER
#undef DIALOGUE_KIND_TEST

}  // namespace dialogue

// Names format as their text.
template <>
struct fmt::formatter<dialogue::KeptName> : fmt::formatter<std::string_view> {
    template <class Context>
    auto format(const dialogue::KeptName& name, Context& context) const {
        return fmt::formatter<std::string_view>::format(name.view(), context);
    }
};
