// Reading and checking the scene configuration (see SceneConfig.h).
#include "app/SceneConfig.h"

#include "dialogue/Database.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "game/ui/MediaContentManager.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace app {

namespace {

using nlohmann::json;

// Reads typed entries and remembers the first problem with the path of the entry.
class Reader {
public:
    // Empty means no problem so far. ParseSceneConfig decides by this text alone whether the
    // configuration is usable.
    std::string error;

    bool Failed() const { return !error.empty(); }
    // The first problem wins, because later ones are often its consequences: a skipped block
    // leaves defaults that fail other checks. The added ": " keeps the text from ever being empty,
    // so Failed() cannot miss a failure.
    void Fail(const std::string& path, const std::string& problem) {
        if (error.empty()) error = path + ": " + problem;
    }

    // The lookup under the typed readers. A null entry counts as missing, so "timing": null equals
    // leaving it out. The returned pointer leads into `object` and holds as long as the parsed
    // document lives unchanged.
    const json* Member(const json& object, const std::string& path, const char* key, bool required) {
        auto it = object.find(key);
        if (it == object.end() || it->is_null()) {
            if (required) Fail(Join(path, key), "missing");
            return nullptr;
        }
        return &*it;
    }

    // Like the other single-value readers, it leaves `out` untouched when the entry is missing or
    // of the wrong type, so the defaults in SceneConfig survive. An empty text is refused for
    // required entries and accepted for optional ones.
    void String(const json& object, const std::string& path, const char* key, std::string& out, bool required) {
        const json* v = Member(object, path, key, required);
        if (!v) return;
        if (!v->is_string()) return Fail(Join(path, key), "must be a text");
        out = v->get<std::string>();
        if (required && out.empty()) Fail(Join(path, key), "must not be empty");
    }
    void Bool(const json& object, const std::string& path, const char* key, bool& out) {
        const json* v = Member(object, path, key, false);
        if (!v) return;
        if (!v->is_boolean()) return Fail(Join(path, key), "must be true or false");
        out = v->get<bool>();
    }
    // Timings are seconds: a value beyond `max` would stall the story (a wait of centuries).
    static constexpr double kMaxSeconds = 3600.0;
    // Despite its name `positiveOnly` admits 0. `max` bounds the size in both directions and
    // defaults to an hour, so a delay of 7200 is refused; a value that is no duration passes its
    // own limit, as diegeticTimeMultiplier does with 1e6.
    void Float(const json& object, const std::string& path, const char* key, float& out, bool positiveOnly = true,
               double max = kMaxSeconds) {
        const json* v = Member(object, path, key, false);
        if (!v) return;
        if (!v->is_number()) return Fail(Join(path, key), "must be a number");
        double d = v->get<double>();
        // Tested before the ranges because a NaN compares false with everything and would slip
        // through both of them.
        if (!std::isfinite(d)) return Fail(Join(path, key), "must be a finite number");
        if (positiveOnly && d < 0) return Fail(Join(path, key), "must not be negative");
        if (d > max || d < -max) return Fail(Join(path, key), fmt::format("must be at most {} (it is {})", max, d));
        out = static_cast<float>(d);
    }
    void Int(const json& object, const std::string& path, const char* key, int& out) {
        const json* v = Member(object, path, key, false);
        if (!v) return;
        // Numbers written with a fraction are refused even when whole: 2.0 is not accepted for 2.
        if (!v->is_number_integer()) return Fail(Join(path, key), "must be a whole number");
        // The parser stores non-negative whole numbers as unsigned and negative ones as signed, so
        // each kind is compared in its own type. Read as signed, 18446744073709551615 would turn
        // into -1 and pass; compared as unsigned it exceeds 2147483647 and is refused.
        if (v->is_number_unsigned() ? v->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())
                                    : (v->get<int64_t>() < std::numeric_limits<int>::min() ||
                                       v->get<int64_t>() > std::numeric_limits<int>::max()))
            return Fail(Join(path, key), "is out of range");
        out = v->get<int>();
    }
    void Strings(const json& object, const std::string& path, const char* key, std::vector<std::string>& out) {
        const json* v = Member(object, path, key, false);
        if (!v) return;
        if (!v->is_array()) return Fail(Join(path, key), "must be a list of texts");
        for (size_t i = 0; i < v->size(); ++i) {
            if (!(*v)[i].is_string()) return Fail(fmt::format("{}[{}]", Join(path, key), i), "must be a text");
            out.push_back((*v)[i].get<std::string>());
        }
    }
    // Returns null both for a missing entry and for one that is no object, so callers read the
    // block inside an `if` and need no error handling of their own. A missing optional block
    // records no problem.
    const json* Object(const json& object, const std::string& path, const char* key, bool required) {
        const json* v = Member(object, path, key, required);
        if (v && !v->is_object()) {
            Fail(Join(path, key), "must be an object");
            return nullptr;
        }
        return v;
    }

    // Portraits: a list of small sprites or of { "name", "little", "full" } objects.
    void Portraits(const json& object, const std::string& path, const char* key, std::vector<std::string>& little,
                   std::vector<std::string>& names, std::vector<std::string>& full) {
        const json* v = Member(object, path, key, false);
        if (!v) return;
        if (!v->is_array()) return Fail(Join(path, key), "must be a list");
        // Stops at the first problem, including one recorded before this list was reached; what
        // was read by then is dropped with the whole configuration.
        for (size_t i = 0; i < v->size() && !Failed(); ++i) {
            const json& item = (*v)[i];
            const std::string at = fmt::format("{}[{}]", Join(path, key), i);
            std::string l, n, f;
            if (item.is_string()) {
                l = item.get<std::string>();
                const std::string small = "_small";
                // A bare name ending in "_small" also names its large version: "mia_small" has 9
                // characters, the first 3 are kept and "_large" is added, giving "mia_large".
                // Other names leave the full picture empty. The size test requires something
                // before the ending, so "_small" alone derives nothing.
                if (l.size() > small.size() && l.compare(l.size() - small.size(), small.size(), small) == 0)
                    f = l.substr(0, l.size() - small.size()) + "_large";
            } else if (item.is_object()) {
                // The object form derives nothing: a "full" left out stays empty even if "little"
                // ends in "_small".
                String(item, at, "little", l, true);
                String(item, at, "name", n, false);
                String(item, at, "full", f, false);
            } else {
                return Fail(at, "must be a sprite name or an object");
            }
            // The three lists grow together, with empty texts as placeholders, so one index means
            // the same portrait in each of them. Skipping an empty name here would shift the ones
            // after it.
            little.push_back(l);
            names.push_back(n);
            full.push_back(f);
        }
    }

    // Pictures of the catalogue: { "sprite", "gallery", "tag" } with a plain photo name.
    void Pictures(const json& object, const std::string& path, const char* key, std::vector<PictureConfig>& out) {
        const json* v = Member(object, path, key, false);
        if (!v) return;
        if (!v->is_array()) return Fail(Join(path, key), "must be a list");
        for (size_t i = 0; i < v->size() && !Failed(); ++i) {
            const std::string at = fmt::format("{}[{}]", Join(path, key), i);
            if (!(*v)[i].is_object()) return Fail(at, "must be an object");
            PictureConfig pc;
            String((*v)[i], at, "sprite", pc.sprite, true);
            Bool((*v)[i], at, "gallery", pc.gallery);
            String((*v)[i], at, "tag", pc.tag, false);
            // The media manager's own rule is applied while reading, so a name it would not accept
            // is reported with its place in the file.
            if (!Failed() && !game::MediaContentManager::IsValidPictureName(pc.sprite))
                return Fail(at + ".sprite", "\"" + pc.sprite + "\" is not a plain photo name (letters, digits, _ and -)");
            out.push_back(std::move(pc));
        }
    }

    // Builds the path shown in messages: "conversants[2]" and "entity" give
    // "conversants[2].entity". Top-level entries have an empty path and get no leading dot.
    static std::string Join(const std::string& path, const char* key) { return path.empty() ? key : path + "." + key; }
};

}  // namespace

// Turns the text into a configuration or one error, never both, and without exceptions for bad
// JSON. The order of the sections matters: conversants are read before the beginning names one,
// and chapters before the endings refer to them by number. Whether the names exist in the story is
// left to CheckSceneConfigAgainstStory.
SceneConfigResult ParseSceneConfig(std::string_view text, std::string_view sourceName) {
    SceneConfigResult result;
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        result.error = fmt::format("{}: not valid JSON", sourceName);
        return result;
    }
    if (!root.is_object()) {
        result.error = fmt::format("{}: the configuration must be a JSON object", sourceName);
        return result;
    }
    Reader r;
    // Filled piece by piece and handed out at the very end, so a caller never sees a half-read
    // configuration.
    SceneConfig c;
    r.Bool(root, "", "buildWithDebugLogs", c.buildWithDebugLogs);
    r.String(root, "", "playerTag", c.playerTag, false);
    r.Float(root, "", "diegeticTimeMultiplier", c.diegeticTimeMultiplier, true, 1e6);

    // The list is required and must hold at least one entry. Its type is tested by hand because
    // Member checks presence alone.
    const json* conversants = r.Member(root, "", "conversants", true);
    if (conversants && !conversants->is_array()) r.Fail("conversants", "must be a list");
    if (conversants && conversants->is_array()) {
        if (conversants->empty()) r.Fail("conversants", "must name at least one conversant");
        for (size_t i = 0; i < conversants->size() && !r.Failed(); ++i) {
            std::string path = fmt::format("conversants[{}]", i);
            const json& item = (*conversants)[i];
            if (!item.is_object()) {
                r.Fail(path, "must be an object");
                break;
            }
            ConversantConfig cc;
            r.String(item, path, "objectName", cc.objectName, true);
            r.String(item, path, "entity", cc.entity, true);
            r.Bool(item, path, "grouped", cc.grouped);
            r.Bool(item, path, "buttonVisible", cc.buttonVisible);
            r.Int(item, path, "buttonPosition", cc.buttonPosition);
            r.String(item, path, "messagePrefab", cc.messagePrefab, false);
            r.String(item, path, "threadBackground", cc.threadBackground, false);
            r.Portraits(item, path, "profilePictures", cc.profilePictures, cc.profilePictureNames,
                        cc.profilePicturesFull);
            r.Int(item, path, "profilePictureAtStart", cc.profilePictureAtStart);
            // The block is optional, and so is each timing in it: what is left out keeps the
            // default of the conversant's timing.
            if (const json* t = r.Object(item, path, "timing", false)) {
                std::string tp = path + ".timing";
                r.Float(*t, tp, "writingTimeMin", cc.timing.writingTimeMin);
                r.Float(*t, tp, "writingTimeAdd", cc.timing.writingTimeAdd);
                r.Float(*t, tp, "timeBeforeWritingMin", cc.timing.timeBeforeWritingMin);
                r.Float(*t, tp, "timeBeforeWritingAdd", cc.timing.timeBeforeWritingAdd);
                r.Float(*t, tp, "readingTimeMin", cc.timing.readingTimeMin);
                r.Float(*t, tp, "readingTimeAdd", cc.timing.readingTimeAdd);
            }
            // Compares with the conversants accepted so far, so it has to run before this one is
            // added; afterwards it would find itself. Names must be unique because
            // beginning.conversation picks a conversant by objectName.
            for (const ConversantConfig& other : c.conversants)
                if (!r.Failed() && other.objectName == cc.objectName)
                    r.Fail(path + ".objectName", "\"" + cc.objectName + "\" is used twice");
            c.conversants.push_back(std::move(cc));
        }
    }

    // A missing required block is skipped here, but Object has recorded the problem, so the parse
    // still ends in an error.
    if (const json* p = r.Object(root, "", "player", true)) {
        r.String(*p, "player", "entity", c.playerEntity, true);
        r.Float(*p, "player", "pcMessageDelayToAppear", c.pcMessageDelayToAppear);
        r.Float(*p, "player", "writingTimeMin", c.playerWritingTimeMin);
        r.Float(*p, "player", "writingTimeAdd", c.playerWritingTimeAdd);
        r.String(*p, "player", "messagePrefab", c.playerMessagePrefab, false);
        r.Portraits(*p, "player", "profilePictures", c.playerProfilePictures, c.playerProfilePictureNames,
                    c.playerProfilePicturesFull);
    }
    if (const json* t = r.Object(root, "", "thought", true)) {
        r.String(*t, "thought", "entity", c.thoughtEntity, true);
        r.Float(*t, "thought", "thoughtDelayToAppear", c.thoughtDelayToAppear);
        r.String(*t, "thought", "messagePrefab", c.thoughtMessagePrefab, false);
    }
    if (const json* n = r.Object(root, "", "narration", true)) {
        r.String(*n, "narration", "entity", c.narrationEntity, true);
        r.Float(*n, "narration", "narrationDelayToAppear", c.narrationDelayToAppear);
        r.String(*n, "narration", "messagePrefab", c.narrationMessagePrefab, false);
    }
    if (const json* z = r.Object(root, "", "zodirid", true)) {
        r.String(*z, "zodirid", "pageEntity", c.zodiridPageEntity, true);
        r.String(*z, "zodirid", "popupEntity", c.zodiridPopupEntity, true);
    }
    r.String(root, "", "pcResponseToZodiridEntity", c.pcResponseToZodiridEntity, true);
    r.String(root, "", "chaptersEntity", c.chaptersEntity, true);
    if (const json* b = r.Object(root, "", "beginning", true)) {
        r.String(*b, "beginning", "startingPoint", c.beginningStartingPoint, true);
        r.String(*b, "beginning", "package", c.beginningPackage, true);
        r.String(*b, "beginning", "conversation", c.beginningConversation, true);
        r.String(*b, "beginning", "galleryTitle", c.beginningGalleryTitle, false);
        r.Pictures(*b, "beginning", "images", c.beginningImages);
        std::string date;
        r.String(*b, "beginning", "date", date, false);
        if (!date.empty() && !r.Failed()) {
            std::string why;
            // `why` carries the parser's reason into the message, so a wrong date can be corrected
            // from the error alone.
            auto parsed = engine::DateTime::Parse(date, &why);
            if (!parsed)
                r.Fail("beginning.date", "\"" + date + "\" is not a date (" + why + ")");
            else
                c.beginningDate = parsed->Kind() == engine::DateTimeKind::Utc ? parsed->ToLocalTime() : *parsed;
        }
        if (!r.Failed() && !c.beginningConversation.empty()) {
            bool known = false;
            // Matches the objectName, not the entity, and needs the conversants list complete by
            // now.
            for (const ConversantConfig& cc : c.conversants) known = known || cc.objectName == c.beginningConversation;
            if (!known)
                r.Fail("beginning.conversation", "\"" + c.beginningConversation + "\" is no conversant's objectName");
        }
    }
    // Chapters are optional; without them the list stays empty and an ending can refer to the
    // beginning alone.
    if (const json* chapters = r.Member(root, "", "chapters", false)) {
        if (!chapters->is_array()) r.Fail("chapters", "must be a list");
        // is_array is tested before size() because a JSON object has a size too, and its members
        // cannot be read by number.
        for (size_t i = 0; chapters->is_array() && i < chapters->size() && !r.Failed(); ++i) {
            std::string path = fmt::format("chapters[{}]", i);
            const json& item = (*chapters)[i];
            if (!item.is_object()) {
                r.Fail(path, "must be an object");
                break;
            }
            SceneConfig::Chapter ch;
            r.String(item, path, "interlude", ch.interlude, true);
            r.String(item, path, "package", ch.package, true);
            r.Bool(item, path, "savedChapter", ch.savedChapter);
            r.Pictures(item, path, "images", ch.images);
            c.chapters.push_back(std::move(ch));
        }
    }
    // Keys are matched with exact case, so "endings" would be ignored without an error, as unknown
    // entries are in general.
    if (const json* endings = r.Member(root, "", "Endings", false)) {
        if (!endings->is_array()) r.Fail("Endings", "must be a list");
        for (size_t i = 0; endings->is_array() && i < endings->size() && !r.Failed(); ++i) {
            std::string path = fmt::format("Endings[{}]", i);
            const json& item = (*endings)[i];
            if (!item.is_object()) {
                r.Fail(path, "must be an object");
                break;
            }
            SceneConfig::Ending e;
            r.String(item, path, "Key", e.key, true);
            r.String(item, path, "TitleKey", e.titleKey, true);
            r.String(item, path, "Picture", e.picture, false);
            // Int accepts a missing entry silently, so the presence of this required number is
            // tested first. Without that an ending lacking it would quietly keep the default
            // chapter.
            if (!r.Member(item, path, "Chapter", true)) break;
            r.Int(item, path, "Chapter", e.chapter);
            // The upper bound is included because 0 stands for the beginning and n for chapters[n
            // - 1]. With 3 chapters, 0 to 3 are valid and 4 is refused. Code that indexes
            // `chapters` with this number has to subtract 1 and treat 0 apart.
            if (!r.Failed() && (e.chapter < 0 || e.chapter > static_cast<int>(c.chapters.size())))
                r.Fail(path + ".Chapter",
                       fmt::format("{} is no chapter (0, the beginning, to {})", e.chapter, c.chapters.size()));
            // The key identifies an ending, so a second one with the same key is refused; this
            // runs before the push for the same reason as with conversants.
            for (const SceneConfig::Ending& other : c.endings)
                if (!r.Failed() && other.key == e.key) r.Fail(path + ".Key", "\"" + e.key + "\" is there twice");
            c.endings.push_back(std::move(e));
        }
    }
    // The single place where a recorded problem becomes the result. A check added to this function
    // must come before it to have any effect.
    if (r.Failed()) {
        result.error = fmt::format("{}: {}", sourceName, r.error);
        return result;
    }
    result.config = std::move(c);
    return result;
}

// The path also serves as the source name in messages. An empty file opens normally and is then
// reported as not valid JSON, while one that cannot be opened gets its own error.
SceneConfigResult LoadSceneConfig(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, path + ": cannot be read"};
    std::stringstream buffer;
    buffer << in.rdbuf();
    return ParseSceneConfig(buffer.str(), path);
}

// The second stage of checking, for a configuration that already parsed: each name it uses must
// exist in the story. Returns the first problem, or an empty text when all are found. The entry
// names repeat the paths of the parser, so both stages report in the same form.
std::string CheckSceneConfigAgainstStory(const SceneConfig& c, const dialogue::ArticyDatabase& story,
                                         std::string_view sourceName) {
    // True just for an object that exists and is an Entity. A name belonging to another type of
    // story object is therefore reported as missing.
    auto entity = [&](const std::string& name) {
        dialogue::ArticyObject* o = story.FindObject(name);
        return o && o->As<dialogue::Entity>();
    };
    auto fail = [&](const std::string& entry, const std::string& problem) {
        return fmt::format("{}: {}: {}", sourceName, entry, problem);
    };
    // Packages are not looked up through FindObject but compared by name, one after another.
    auto packageKnown = [&](const std::string& name) {
        for (const auto& p : story.Packages())
            if (p.Name == name) return true;
        return false;
    };
    for (size_t i = 0; i < c.conversants.size(); ++i)
        if (!entity(c.conversants[i].entity))
            return fail(fmt::format("conversants[{}].entity", i),
                        "no entity \"" + c.conversants[i].entity + "\" in the story");
    // Holds pointers into `c`, so nothing is copied. A new required entity in SceneConfig needs a
    // row here, or a misspelled name would get past this check.
    const std::pair<const char*, const std::string*> entities[] = {
        {"player.entity", &c.playerEntity},
        {"thought.entity", &c.thoughtEntity},
        {"narration.entity", &c.narrationEntity},
        {"zodirid.pageEntity", &c.zodiridPageEntity},
        {"zodirid.popupEntity", &c.zodiridPopupEntity},
        {"pcResponseToZodiridEntity", &c.pcResponseToZodiridEntity},
        {"chaptersEntity", &c.chaptersEntity},
    };
    for (const auto& [entry, name] : entities)
        if (!entity(*name)) return fail(entry, "no entity \"" + *name + "\" in the story");
    // Any type of story object will do as the starting point, and likewise as a chapter's
    // interlude below, so FindObject is used without the Entity test.
    if (!story.FindObject(c.beginningStartingPoint))
        return fail("beginning.startingPoint", "no object \"" + c.beginningStartingPoint + "\" in the story");
    if (!packageKnown(c.beginningPackage))
        return fail("beginning.package", "no package \"" + c.beginningPackage + "\" in the story");
    for (size_t i = 0; i < c.chapters.size(); ++i) {
        if (!story.FindObject(c.chapters[i].interlude))
            return fail(fmt::format("chapters[{}].interlude", i),
                        "no object \"" + c.chapters[i].interlude + "\" in the story");
        if (!packageKnown(c.chapters[i].package))
            return fail(fmt::format("chapters[{}].package", i),
                        "no package \"" + c.chapters[i].package + "\" in the story");
    }
    return "";
}

// Unlike the scene configuration, this one is not essential: an unreadable or malformed file gives
// a warning and the default addresses, and the caller gets no error to handle.
OutsidePagesConfig LoadOutsidePages(const std::string& path) {
    OutsidePagesConfig pages;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        engine::Log::Warning("{0}: cannot be read, outside pages have no address.", path);
        return pages;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    json root = json::parse(buffer.str(), nullptr, false);
    // Broken JSON gives a discarded value, which is no object either, so this one test covers both
    // cases.
    if (!root.is_object()) {
        engine::Log::Warning("{0}: not a JSON object, outside pages have no address.", path);
        return pages;
    }
    // Pairs each key of the file, in its exact spelling, with the field it fills. The pointers
    // lead into the local `pages`, which is returned after the loop has written through them.
    const std::pair<const char*, std::string*> keys[] = {
        {"QVA", &pages.storeQVA},         {"QV2", &pages.storeQV2},          {"QV3", &pages.storeQV3},
        {"PELLIO", &pages.developerPage}, {"facebook", &pages.facebookPage}, {"instagram", &pages.instagramPage},
        {"support", &pages.supportPage},  {"terms", &pages.termsOfUsePage},
    };
    for (const auto& [key, out] : keys) {
        auto it = root.find(key);
        // A missing key or a value that is no text leaves that one address at its default without
        // a warning; the others are still read.
        if (it != root.end() && it->is_string()) *out = it->get<std::string>();
    }
    return pages;
}

}  // namespace app
