// The interface's own words against the game's translation files: every key the screens use has a
// French text, and its English text in the files is the one the code falls back to.
#include "game/ui/ScreenTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

// language -> key -> text, from every content/story/*.loc file ("language ID" lines start a section).
std::map<std::string, std::map<std::string, std::string>> ReadTranslationFiles() {
    // All files are merged into one table, so a key may stand in any of them. When the same key
    // appears twice for a language, the one read last stays, and directory_iterator promises no
    // particular order.
    std::map<std::string, std::map<std::string, std::string>> texts;
    const std::filesystem::path dir = std::filesystem::path(ZODIRID_CONTENT_DIR) / "story";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".loc") continue;
        std::ifstream in(entry.path());
        // The language starts empty for each file, so every file has to name its own before its
        // first entry; entries ahead of that line are skipped.
        std::string line, language;
        // Also strips the carriage return, so files with Windows line ends give the same keys and
        // texts.
        auto trim = [](std::string s) {
            const auto b = s.find_first_not_of(" \t\r");
            const auto e = s.find_last_not_of(" \t\r");
            return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
        };
        while (std::getline(in, line)) {
            line = trim(line);
            if (line.empty() || line[0] == '#') continue;
            // rfind with position 0 only matches at the start of the line; 9 is the length of
            // "language ".
            if (line.rfind("language ", 0) == 0) {
                language = trim(line.substr(9));
                continue;
            }
            // Splits at the first equals sign, so a text may contain more of them while a key
            // can't.
            const auto eq = line.find('=');
            if (eq == std::string::npos || language.empty()) continue;
            std::string text = trim(line.substr(eq + 1));
            // Turns the two characters backslash and n into a real line break, as in the code's
            // own strings. The search goes on from the replaced spot.
            for (std::size_t at = 0; (at = text.find("\\n", at)) != std::string::npos;) text.replace(at, 2, "\n");
            texts[language][trim(line.substr(0, eq))] = text;
        }
    }
    return texts;
}

TEST(InterfaceTexts, EveryKeyHasItsFrenchTextAndTheFilesEnglishIsTheCodes) {
    const auto texts = ReadTranslationFiles();
    // Stops the test here if a language is absent, as the at() calls below would throw.
    ASSERT_TRUE(texts.count("en") && texts.count("fr")) << "no English or French translation file in " << ZODIRID_CONTENT_DIR;
    const auto& en = texts.at("en");
    const auto& fr = texts.at("fr");
    std::set<std::string> seen;
    // Goes on after a failure, so one run reports every key that needs work.
    for (const game::UiTextKey& key : game::ui::AllInterfaceTexts()) {
        EXPECT_TRUE(seen.insert(key.key).second) << key.key << " is listed twice";
        const auto french = fr.find(key.key);
        EXPECT_TRUE(french != fr.end() && !french->second.empty()) << key.key << " has no French text";
        const auto english = en.find(key.key);
        if (english == en.end()) {
            ADD_FAILURE() << key.key << " has no English text in the translation files";
            // There is no entry to compare, and reading through the end iterator would be
            // undefined.
            continue;
        }
        EXPECT_EQ(english->second, key.english) << key.key << ": the file and the code's fallback differ";
    }
    // Guards against a list that is empty or cut short, for which the loop above would pass
    // without checking much.
    EXPECT_GT(seen.size(), 100u);
}

}  // namespace
