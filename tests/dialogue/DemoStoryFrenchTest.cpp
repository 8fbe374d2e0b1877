// The demo story's French (content/story/*_fr.loc), checked where a machine can check it: French
// typography (’ and …, a no-break space before ? ! : ; and inside « », so a line never breaks
// between a word and its mark), and player lines that never say whether the player is a man or a
// woman. The story's own keys (its lines, menus, names and interludes) get both checks; the
// interface's texts (interface_fr.loc) get the typography.
#include "dialogue/StorySource.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kNoBreak = "\xC2\xA0";        // U+00A0
const std::string kNarrowNoBreak = "\xE2\x80\xAF";  // U+202F

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Entry {
    std::string file;
    int line = 0;
    std::string key, text;
};

// Every "key = text" (or "key [source hash] = text") line of the story folder's French files.
std::vector<Entry> FrenchEntries(const fs::path& folder) {
    std::vector<Entry> entries;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().size() > 7 && e.path().string().ends_with("_fr.loc")) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        std::istringstream in(ReadFile(p));
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const size_t eq = line.find(" = ");
            if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
            std::string key = line.substr(0, eq);
            if (const size_t hash = key.find(" ["); hash != std::string::npos) key.resize(hash);  // "KEY [hash]"
            entries.push_back({p.filename().string(), n, key, line.substr(eq + 3)});
        }
    }
    return entries;
}

// The story's own text keys, and which of them the player says, Zodirid says (always to the player)
// or Tomas says (to the player, as « vous », or to the group).
struct StoryKeys {
    std::set<std::string> all, player, toPlayer, tomas;
};

StoryKeys CompileDemoStory(const fs::path& folder) {
    std::vector<dialogue::SourceFile> sources;
    std::vector<fs::path> paths;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".story") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path& p : paths) sources.push_back({p.string(), ReadFile(p)});
    const dialogue::StoryBuild build = dialogue::CompileStory(sources);
    StoryKeys keys;
    EXPECT_TRUE(build.ok) << (build.diagnostics.empty() ? "" : build.diagnostics.front().ToString());
    if (!build.ok) return keys;
    const nlohmann::json story = nlohmann::json::parse(build.json);
    std::map<uint64_t, std::string> entities;
    for (const auto& o : story["Objects"])
        if (o["Kind"] == "Entity") {
            entities[o["Id"].get<uint64_t>()] = o["TechnicalName"].get<std::string>();
            keys.all.insert(o["DisplayName"].get<std::string>());
        }
    for (const auto& o : story["Objects"]) {
        if (o["Kind"] != "DialogueFragment") continue;
        const std::string speaker = entities[o.value("Speaker", uint64_t{0})];
        for (const char* field : {"Text", "MenuText"}) {
            const std::string key = o.value(field, std::string());
            if (key.empty()) continue;
            keys.all.insert(key);
            if (speaker == "Me" || speaker == "MeToZodirid") keys.player.insert(key);
            if (speaker.starts_with("Zodirid")) keys.toPlayer.insert(key);
            if (speaker == "Tomas") keys.tomas.insert(key);
        }
    }
    return keys;
}

// The words of a text, lower case (ASCII letters only: accented letters stay as they are), split at
// anything that is not a letter; ’ splits too (j’étais: "j", "étais").
std::vector<std::string> Words(std::string text) {
    for (const char* mark : {"\xE2\x80\x99", "\xC2\xA0", "\xE2\x80\xAF", "\xE2\x80\xA6", "\xC2\xAB", "\xC2\xBB",
                             "\xE2\x80\x94"})
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
            text.replace(at, std::char_traits<char>::length(mark), " ");
    std::vector<std::string> words(1);
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80 && !std::isalpha(u)) {
            if (!words.back().empty()) words.emplace_back();
        } else {
            words.back() += static_cast<char>(u < 0x80 ? std::tolower(u) : u);
        }
    }
    if (words.back().empty()) words.pop_back();
    return words;
}

// Adjectives and past participles whose masculine form gives the speaker away.
const std::set<std::string> kMarked = {
    "désolé", "enchanté", "ravi",   "navré",  "prêt",    "content", "heureux", "seul",  "fatigué", "mort",
    "perdu",  "sûr",      "certain", "inquiet", "fier",  "surpris", "allé",    "venu",  "monté",   "parti",
    "arrivé", "resté",    "rentré", "sorti",  "descendu", "assis",  "déçu",    "ému",   "nerveux", "curieux"};
const std::set<std::string> kBeing = {"suis", "serai", "serais", "étais", "sens", "es",   "seras",
                                      "été",  "êtes",  "étiez",  "serez", "sentez", "avez", "as"};
// Words between a subject and its verb: y, and the reflexive or object pronouns (vous vous êtes).
const std::set<std::string> kPronouns = {"y", "vous", "te", "t", "me", "m", "se", "s", "en"};
const std::set<std::string> kBetween = {"pas", "très", "trop", "si", "tellement", "vraiment", "encore", "déjà",
                                        "tout", "bien", "plus", "y", "allé"};

// Why `text`, said by or to the player, gives the player's gender away ("" when it does not): a
// marked word opening the line ("Désolé !"), or after je/tu/vous and a form of être ("je suis prêt",
// "tu y es allé", "vous vous êtes assis"; "avez" only counts before été: "vous avez été surpris").
std::string GenderedPlayer(const std::string& text, const std::set<std::string>& subjects) {
    const std::vector<std::string> w = Words(text);
    if (!w.empty() && subjects.count("je") && kMarked.count(w[0]) && w[0] != "sûr" && w[0] != "seul")
        return "'" + w[0] + "' opens a line of the player";
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        if (!subjects.count(w[i])) continue;
        size_t j = i + 1;
        while (j < w.size() && kPronouns.count(w[j])) ++j;
        if (j >= w.size() || !kBeing.count(w[j])) continue;
        if ((w[j] == "avez" || w[j] == "as") && (j + 1 >= w.size() || w[j + 1] != "été")) continue;
        for (++j; j < w.size() && kBetween.count(w[j]) && !kMarked.count(w[j]); ++j) {
        }
        for (; j < w.size() && kMarked.count(w[j]); ++j)
            return "'" + w[i] + " … " + w[j] + "' says the player is a man";
    }
    return "";
}

// Why `text` breaks the French typography rules ("" when it does not).
std::string TypographyFault(const std::string& text) {
    if (text.find('\'') != std::string::npos) return "a straight apostrophe (') where French uses ’";
    if (text.find("...") != std::string::npos) return "\"...\" where the texts use …";
    int tag = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<') ++tag;
        if (c == '>' && tag > 0) --tag;
        if (tag > 0) continue;
        auto noBreakBefore = [&](size_t at) {
            return (at >= 2 && text.compare(at - 2, 2, kNoBreak) == 0) ||
                   (at >= 3 && text.compare(at - 3, 3, kNarrowNoBreak) == 0);
        };
        // A colon inside a time ("{0}:{1}", 12:30) or an address (https://) is not a mark.
        const auto clock = [](char x) { return std::isdigit(static_cast<unsigned char>(x)) || x == '{' || x == '}'; };
        if (c == ':' && i > 0 && i + 1 < text.size() &&
            (text[i + 1] == '/' || (clock(text[i - 1]) && clock(text[i + 1]))))
            continue;
        if (c == '?' || c == '!' || c == ':' || c == ';') {
            const bool doubled = i > 0 && std::string("?!:;").find(text[i - 1]) != std::string::npos;
            if (!doubled && !noBreakBefore(i))
                return std::string("no no-break space before '") + c + "' (at byte " + std::to_string(i) + ")";
        }
        if (text.compare(i, 2, "\xC2\xAB") == 0 && text.compare(i + 2, 2, kNoBreak) != 0 &&
            text.compare(i + 2, 3, kNarrowNoBreak) != 0)
            return "no no-break space after «";
        if (text.compare(i, 2, "\xC2\xBB") == 0 && !noBreakBefore(i)) return "no no-break space before »";
    }
    return "";
}

TEST(DemoStoryFrench, TypographyAndAPlayerWithoutGender) {
    const fs::path folder = fs::path(ZODIRID_CONTENT_DIR) / "story";
    const StoryKeys keys = CompileDemoStory(folder);
    ASSERT_FALSE(keys.player.empty());
    std::string faults;
    int checked = 0;
    for (const Entry& e : FrenchEntries(folder)) {
        if (!keys.all.count(e.key)) continue;
        ++checked;
        std::string why = TypographyFault(e.text);
        if (why.empty() && keys.player.count(e.key)) why = GenderedPlayer(e.text, {"je", "j"});
        if (why.empty() && keys.toPlayer.count(e.key)) why = GenderedPlayer(e.text, {"tu", "t"});
        if (why.empty() && keys.tomas.count(e.key)) why = GenderedPlayer(e.text, {"vous"});
        if (!why.empty()) faults += e.file + ":" + std::to_string(e.line) + ": " + e.key + ": " + why + "\n";
    }
    EXPECT_GT(checked, 500) << "the story's French was found";
    EXPECT_EQ(faults, "");
}

TEST(DemoStoryFrench, TheInterfaceHasTheSameTypography) {
    std::string faults;
    int checked = 0;
    for (const Entry& e : FrenchEntries(fs::path(ZODIRID_CONTENT_DIR) / "story")) {
        if (e.file != "interface_fr.loc") continue;
        ++checked;
        if (const std::string why = TypographyFault(e.text); !why.empty())
            faults += e.file + ":" + std::to_string(e.line) + ": " + e.key + ": " + why + "\n";
    }
    EXPECT_GT(checked, 200) << "the interface's French was found";
    EXPECT_EQ(faults, "");
}

// The checks themselves, on lines made to fail them.
TEST(DemoStoryFrench, TheChecksCatchWhatTheyAreFor) {
    EXPECT_NE(TypographyFault("C'est ça"), "");
    EXPECT_NE(TypographyFault("Attends..."), "");
    EXPECT_NE(TypographyFault("Quoi ?"), "");
    EXPECT_NE(TypographyFault("Quoi?"), "");
    EXPECT_NE(TypographyFault("\xC2\xAB" "Bonsoir" "\xC2\xA0\xC2\xBB"), "");
    EXPECT_EQ(TypographyFault("Quoi" + kNarrowNoBreak + "?? Non" + kNarrowNoBreak + "! Ici" + kNoBreak +
                              ": \xC2\xAB" + kNoBreak + "là" + kNoBreak + "\xC2\xBB <sprite name=emoji/house>"),
              "");
    EXPECT_EQ(TypographyFault("Ouvre dans {0}:{1} (https://<serveur>/) \\n<b>Fins</b>"), "");
    EXPECT_NE(TypographyFault("Appareil: {0}"), "");
    EXPECT_NE(TypographyFault("Appareil:{0}"), "");
    EXPECT_NE(GenderedPlayer("D\xC3\xA9sol\xC3\xA9, L\xC3\xA9o m\xE2\x80\x99\xC3\xA9" "crit.", {"je", "j"}), "");
    EXPECT_NE(GenderedPlayer("Je suis pr\xC3\xAAt.", {"je", "j"}), "");
    EXPECT_NE(GenderedPlayer("J\xE2\x80\x99\xC3\xA9tais mort de peur.", {"je", "j"}), "");
    EXPECT_NE(GenderedPlayer("Tu y es all\xC3\xA9 seul.", {"tu", "t"}), "");
    EXPECT_NE(GenderedPlayer("Merci. Vous vous \xC3\xAAtes assis l\xC3\xA0.", {"vous"}), "");
    EXPECT_EQ(GenderedPlayer("Vous avez raison.", {"vous"}), "");
    EXPECT_EQ(GenderedPlayer("Il parlera quand il sera pr\xC3\xAAt.", {"je", "j"}), "");
    EXPECT_EQ(GenderedPlayer("Bien s\xC3\xBBr que je reste.", {"je", "j"}), "");
    EXPECT_EQ(GenderedPlayer("Je suis pr\xC3\xAAte.", {"je", "j"}), "") << "the feminine form is not what it looks for";
}

}  // namespace
