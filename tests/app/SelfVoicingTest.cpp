// What a player who cannot see the screen hears: the bot plays the starter story headless with a
// transcript and a speech log, and every chat line of the transcript is spoken with its writer, in
// order, every response the bot sent was offered aloud before, and every Zodirid popup and page was
// read. Reading aloud speaks the same utterances through the speech service, at the chat speed's
// rate, cut off by the player's next key, never more than a short backlog behind. Texts as a voice
// reads them: emoji by name, tags left out.
#include "StarterSession.h"
#include "app/GameSession.h"
#include "engine/input/Input.h"
#include "game/shell/GameManager.h"
#include "game/story/ReadingComfort.h"
#include "game/ui/SelfVoicing.h"
#include "game/story/Utilities.h"
#include "dialogue/Database.h"
#include "dialogue/Objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// A file that can't be opened gives an empty list rather than an error, so callers notice it
// through their own checks on counts and positions.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// std::getline yields no field after a final tab, so the empty last column is added by hand:
// "a\tb\t" gives "a", "b" and "". Without it a transcript row with an empty text would come out
// one field short and be skipped by the five-field check.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream ss(line);
    for (std::string field; std::getline(ss, field, '\t');) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.push_back("");
    return fields;
}

// Recognises the utterances built by OptionsUtterance, such as "Two replies: 1, " or "5 replies:
// 1, ". The count before the word varies, so the search looks for the part that follows it.
bool IsOptions(const std::string& utterance) {
    return utterance.find(" reply: 1, ") != std::string::npos || utterance.find(" replies: 1, ") != std::string::npos ||
           utterance.rfind("One reply: 1, ", 0) == 0 || utterance.find("replies: 1, ") != std::string::npos;
}

// What the response buttons of the player's lines with that text show (a voice reads the same).
std::vector<std::string> MenuTextsOf(const dialogue::ArticyDatabase& db, const std::string& sent) {
    // Several fragments may share one text while their buttons differ. The transcript doesn't tell
    // which was sent, so every candidate is returned and the caller accepts a match with any of
    // them.
    std::vector<std::string> menus;
    for (const auto& object : db.Objects())
        if (auto* fragment = object->As<dialogue::DialogueFragment>())
            if (game::Utilities::ReplaceTags(fragment->Text()) == sent)
            {
                // The button shows the menu text, or the line itself when the menu text is empty.
                // Tags are replaced first and the result made speakable, so it can be compared
                // with the speech log.
                std::string menu = game::SelfVoicing::Speakable(
                    game::Utilities::ReplaceTags(fragment->MenuText().empty() ? fragment->Text() : fragment->MenuText()));
                if (!menu.empty() && menu.back() == '.') menu.pop_back();  // a price may follow it
                menus.push_back(menu);
            }
    return menus;
}

// A speech service that keeps what it was asked.
struct FakeSpeech final : platform::ISpeechOutput {
    struct Call {
        std::string text;
        bool interrupt;
    };
    std::vector<Call>* said;
    int* stops;
    int* rate;
    FakeSpeech(std::vector<Call>* said, int* stops, int* rate) : said(said), stops(stops), rate(rate) {}
    void Say(const std::string& text, bool interrupt) override { said->push_back({text, interrupt}); }
    void Stop() override { ++*stops; }
    void SetRate(int r) override { *rate = r; }
    void SetLanguage(const std::string&) override {}
};

}  // namespace

TEST(SelfVoicing, TheBotsRunSpeaksEveryChatLineWithItsWriterEveryOfferAndEveryZodiridScreen) {
    for (uint64_t seed : {1u, 2u, 5u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        apptest::FreshDataDir("data_self_voicing");
        // The seed is part of the file names, so each run is compared with its own transcript and
        // log.
        const std::string base = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/self_voicing_" + std::to_string(seed);
        app::SessionSettings settings = apptest::StarterSettings();
        settings.autoplaySeed = seed;
        settings.timingSeed = seed;
        settings.backgroundLoad = false;
        settings.runFor = 3600;
        settings.transcriptFile = base + ".tsv";
        settings.speechLogFile = base + "_speech.txt";
        app::GameSession session(settings);
        ASSERT_TRUE(session.Begin()) << session.Error();
        while (!session.Finished()) session.Step();
        ASSERT_EQ(session.Error(), "");

        // Compared while the session (and its story's texts, emoji names among them) is alive.
        const std::vector<std::string> speech = ReadLines(settings.speechLogFile);
        // Both positions index the speech log: "at" is the first utterance not yet matched,
        // "lastPlayerAt" the utterance of the player's previous message.
        size_t at = 0, chatLines = 0, offers = 0, lastPlayerAt = 0;
        for (const std::string& line : ReadLines(settings.transcriptFile)) {
            const std::vector<std::string> f = Fields(line);
            // The columns used below are the type in f[2], the writer in f[3] and the text in
            // f[4]; rows of another width are passed over.
            if (f.size() != 5) continue;
            const std::string& type = f[2];
            if (type == "Conversant" || type == "Player" || type == "Thought" || type == "Zodirid") {
                const std::string expected = f[3] + ": " + game::SelfVoicing::Speakable(f[4]);
                // Starting after the previous match enforces the order and keeps one utterance
                // from standing for two chat lines. Utterances in between, such as offers or
                // typing notices, are simply stepped over.
                size_t found = at;
                while (found < speech.size() && speech[found].find(expected) == std::string::npos) ++found;
                // A missing line ends the whole test, remaining seeds included, since later
                // positions would mean nothing without this match.
                ASSERT_LT(found, speech.size()) << "spoken in order: \"" << expected << "\" (transcript: " << line << ")";
                if (type == "Player") {
                    // The response was offered aloud (by its menu text) since the last one was sent.
                    const std::vector<std::string> menus = MenuTextsOf(*session.Database(), f[4]);
                    // Only utterances from the previous player message up to this one count, so an
                    // older offer of the same text can't pass for a new one. The leading ", " ties
                    // the text to its number: "Barely" is found in "2, Barely.".
                    bool offered = false;
                    for (size_t i = lastPlayerAt; i < found && !offered; ++i)
                        for (const std::string& menu : menus)
                            offered = offered || (IsOptions(speech[i]) && speech[i].find(", " + menu) != std::string::npos);
                    EXPECT_TRUE(offered) << "the options were read before \"" << f[4] << "\" was sent";
                    offers += offered;
                    lastPlayerAt = found;
                }
                at = found + 1;
                ++chatLines;
            } else if (type == "ZodiridPopup" || type == "ZodiridFS") {
                // Anything from " -> " on is cut from the popup's text before comparing. Without
                // that mark, find returns npos and substr keeps the whole text.
                const std::string shown = f[4].substr(0, f[4].find(" -> "));
                const std::string expected = f[3] + ": " + game::SelfVoicing::Speakable(shown);
                bool read = false;
                // Popups and pages are looked for anywhere in the log, without regard to order,
                // and only the start must match because more may be read after it.
                for (const std::string& u : speech) read = read || u.rfind(expected, 0) == 0;
                EXPECT_TRUE(read) << "the Zodirid's screen was read: " << expected;
            }
        }
        // These minimums keep the test from passing on a run that stopped early and left little to
        // compare.
        EXPECT_GT(chatLines, 25u) << "the run reached its interlude";
        EXPECT_GT(offers, 5u);
        // The newline after each utterance lets a search ending in "\n" demand that the utterance
        // ends there too.
        std::string all;
        for (const std::string& u : speech) all += u + "\n";
        EXPECT_NE(all.find("Maya is typing\n"), std::string::npos);
        EXPECT_NE(all.find("Photo: The lake house at night from across the water"), std::string::npos)
            << "a photo is read by its description";
        EXPECT_NE(all.find("Chapter 1: "), std::string::npos) << "the interlude's chapter is read";
        EXPECT_EQ(all.find("<sprite"), std::string::npos) << "no tag is read out";
    }
}

TEST(SelfVoicing, ReadingAloudFollowsTheSettingTheChatSpeedAndThePlayersKeys) {
    apptest::FreshDataDir("data_self_voicing_aloud");
    app::SessionSettings settings = apptest::StarterSettings();
    settings.autoplaySeed = 3;
    settings.backgroundLoad = false;
    settings.speechLogFile = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/self_voicing_aloud.txt";
    app::GameSession session(settings);
    ASSERT_TRUE(session.Begin()) << session.Error();
    // The scene, the manager and its comfort settings appear only while the session steps, and the
    // references below need all three.
    while (!session.Scene() || !game::GameManager::instance || !game::GameManager::instance->readingComfort)
        session.Step();
    game::SelfVoicing& voice = *session.Scene()->selfVoicing;
    game::ReadingComfort& comfort = *game::GameManager::instance->readingComfort;
    std::vector<FakeSpeech::Call> said;
    int stops = 0, rate = 0;
    bool opened = false;
    // Replaced before the first timed run, so that "opened" also proves no output was requested
    // while reading aloud was off.
    voice.openOutput = [&] {
        opened = true;
        return std::make_unique<FakeSpeech>(&said, &stops, &rate);
    };

    session.RunFor(30);
    EXPECT_FALSE(opened) << "reading aloud is off by default (no screen reader runs)";
    EXPECT_TRUE(said.empty());
    // Utterances logged while the voice was silent are counted here, because they must not be
    // expected among the spoken ones later.
    const size_t loggedBefore = ReadLines(settings.speechLogFile).size();
    EXPECT_GT(loggedBefore, 0u) << "the speech log is written whether or not the game reads aloud";

    comfort.SetDesktopScreenReader(true);
    comfort.SetChatSpeed(game::ChatSpeed::Fast);
    // "longest" is the length in seconds of the longest utterance at the normal character rate,
    // and "behind" is the peak backlog. Stepping frame by frame catches peaks that a look at the
    // end would miss.
    float longest = 0, behind = 0;
    for (int frame = 0; frame < 60 * 30; ++frame) {
        session.Step();
        behind = std::max(behind, voice.Backlog());
        for (const auto& c : said)
            longest = std::max(longest, static_cast<float>(c.text.size()) / game::SelfVoicing::charactersPerSecond);
    }
    ASSERT_TRUE(opened) << "the desktop's screen reader turns reading aloud on";
    EXPECT_EQ(rate, game::SelfVoicing::RateFor(game::ChatSpeed::Fast));
    EXPECT_GT(rate, 0) << "a fast chat speaks faster";
    ASSERT_FALSE(said.empty());
    const std::vector<std::string> logged = ReadLines(settings.speechLogFile);
    ASSERT_GE(logged.size(), loggedBefore + said.size());
    // The spoken texts are lined up with the end of the log: with 40 logged and 12 spoken, said[0]
    // is compared with logged[28].
    for (size_t i = 0; i < said.size(); ++i)
        EXPECT_EQ(said[i].text, logged[logged.size() - said.size() + i]) << "what is spoken is what is logged";
    EXPECT_GT(behind, 0.0f);
    // The limit is allowed to be exceeded by one utterance, as the last one accepted may itself be
    // long.
    EXPECT_LE(behind, game::SelfVoicing::maxBacklogSeconds + longest) << "the voice is never minutes behind";

    const int stopsBefore = stops;
    engine::Input::Instance().KeyDown(engine::Key::Tab);
    // The key press must be taken into a frame before Step, or the voice wouldn't see it in that
    // step.
    engine::Input::Instance().NewFrame();  // as the UI's input phase does
    session.Step();
    engine::Input::Instance().NewFrame();
    EXPECT_EQ(stops, stopsBefore + 1) << "the player's key cuts the voice off";
    // Exactly zero is expected: the cut empties the backlog at once instead of letting it run
    // down.
    EXPECT_EQ(voice.Backlog(), 0.0f);

    comfort.SetChatSpeed(game::ChatSpeed::Relaxed);
    session.Step();
    EXPECT_LT(rate, 0) << "a relaxed chat speaks slower";

    // The screen reader flag is still on here, so silence can only come from the player's explicit
    // setting.
    comfort.SetReadAloud(false);
    const size_t spoken = said.size();
    session.RunFor(60);
    EXPECT_EQ(said.size(), spoken) << "the player's choice wins over the screen reader";
    EXPECT_FALSE(comfort.IsReadAloud());
    // Input is shared by the whole process and Tab was never released, so it is reset before other
    // tests run.
    engine::Input::Instance().Reset();
}

TEST(SelfVoicing, TextsAreReadAsAVoiceReadsThem) {
    struct Case {
        const char* rich;
        const char* spoken;
    };
    // The cases cover sprite names with and without quotes, emoji written as characters, style
    // tags, and tabs and newlines turned into spaces. A lone "<" is text and stays, and blank
    // input gives an empty string.
    const Case cases[] = {
        {"He's always weird <sprite name=emoji/eye_roll>", "He's always weird eye roll"},
        {"<sprite name=emoji/cold> <sprite name=emoji/wave>", "cold wave"},
        {"Road trip? <sprite name=\"emoji/car\">!", "Road trip? car!"},
        {"<b>Bold</b> and <size=140%>big</size>", "Bold and big"},
        {"Tabs\tand\nlines", "Tabs and lines"},
        {"Love it \xF0\x9F\x98\x8D\xEF\xB8\x8F", "Love it heart eyes"},
        {"A < B stays", "A < B stays"},
        {"   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(game::SelfVoicing::Speakable(c.rich), c.spoken) << c.rich;
    // A full stop is added only where the reply has no closing mark of its own: the question keeps
    // its "?", while "Barely" gains a ".".
    EXPECT_EQ(game::SelfVoicing::OptionsUtterance({"Always. What's going on?", "Barely"}),
              "Two replies: 1, Always. What's going on? 2, Barely.");
    EXPECT_EQ(game::SelfVoicing::OptionsUtterance({"Yes"}), "One reply: 1, Yes.");
    // Small counts are spoken as words, but five appears as a digit; the first 11 characters are
    // exactly "5 replies: ".
    EXPECT_EQ(game::SelfVoicing::OptionsUtterance({"a", "b", "c", "d", "e"}).substr(0, 11), "5 replies: ");
    EXPECT_EQ(game::SelfVoicing::EmojiName("emoji/thumbs_up"), "thumbs up");
}
