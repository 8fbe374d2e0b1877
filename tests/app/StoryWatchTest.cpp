// --watch-story: a story file rebuilt while the game runs goes in place of the one it runs; the save,
// the threads and the offered responses are kept, the flow resumes where it was (or at the nearest
// line left), and a file that does not read is refused while the game keeps its story.
#include "ScenarioHarness.h"

#include "dialogue/StorySource.h"
#include "engine/Log.h"
#include "game/persistence/SaveBson.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/TextingLineTemplate.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using apptest::Scenario;

// One thread: a line, the player's answer, the line the tests edit, a line that comes half a minute
// later, and two responses.
const char* const kFlow = R"(package Watch

flow Live
    Ana: Hello there | id=W_Hello
    choice
        * Me: Hi Ana | id=W_Hi
    Ana: The old text | id=W_Edit
    Ana: Still here | id=W_Next ai=30-1
    choice
        * Me: Answer one | id=W_A
        * Me: Answer two | id=W_B
    Ana: After | id=W_After
    end
)";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class WatchedStory {
public:
    WatchedStory() : folder(std::string(ZODIRID_TEST_BINARY_DIR) + "/app/watch_" + apptest::CurrentTestName()) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        Write(kFlow, /*inPlace=*/false);
    }
    std::string Path() const { return folder + "/story.json"; }

    // The story compiled from `flow`, renamed into place (as storyc writes) or written over the file.
    void Write(const std::string& flow, bool inPlace) {
        const dialogue::StoryBuild build = dialogue::CompileStory(
            {{"refs.story", ReadFile(apptest::FixturePath("scenario/1_refs.story"))}, {"watch.story", flow}});
        ASSERT_TRUE(build.ok) << (build.diagnostics.empty() ? "" : build.diagnostics[0].ToString());
        WriteBytes(build.json, inPlace);
    }
    void WriteBytes(const std::string& bytes, bool inPlace) {
        const std::string target = inPlace ? Path() : Path() + ".tmp";
        std::ofstream(target, std::ios::binary | std::ios::trunc) << bytes;
        if (!inPlace) std::filesystem::rename(target, Path());
    }

private:
    std::string folder;
};

std::string AllText(const engine::LogCapture& log) {
    std::string out;
    for (const engine::LogRecord& r : log.Records()) out += r.text + "\n";
    return out;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

struct Watching {
    WatchedStory story;
    engine::LogCapture log;
    std::unique_ptr<Scenario> s;

    Watching() {
        engine::Log::SetEnabled(true);
        s = std::make_unique<Scenario>(
            "Live", [](nlohmann::json& c) { c["beginning"]["package"] = "Watch"; }, true,
            [this](app::SessionSettings& settings) {
                settings.storyFile = story.Path();
                settings.watchStory = true;
            });
    }
    // Plays to the responses after W_Next (W_Edit logged when `toEdit`).
    bool PlayTo(bool toEdit) {
        if (!s->WaitForResponse("AnaThread", "W_Hi") || !s->Choose("AnaThread", "W_Hi")) return false;
        if (toEdit) return s->RunUntil([&] { return Names() == std::vector<std::string>{"W_Hello", "W_Hi", "W_Edit"}; });
        return s->WaitForResponse("AnaThread", "W_A");
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (const game::DialogueEntryLogged& e : s->Log("AnaThread")) out.push_back(e.EntryTechName);
        return out;
    }
    // The texts of the thread's bubbles on screen.
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (engine::Node* line : s->Scene().screen->instantiatedLines)
            if (auto* t = line ? line->GetComponent<game::TextingLineTemplate>() : nullptr)
                if (t->subtitleLine && t->subtitleLine->target) out.push_back(t->subtitleLine->target->Text());
        return out;
    }
    std::vector<std::string> SavedNames() {
        auto bytes = engine::Files::ReadAllBytes(engine::Files::PersistentDataPath() + "/Saves/main_player_nss.save");
        std::vector<std::string> out;
        if (!bytes) return out;
        std::string error;
        auto save = game::DecodeSaveBson(*bytes, &error);
        const game::ConversationStructure* thread = save ? save->CurrentConversationsInfo.Conversations.Find("AnaThread") : nullptr;
        if (thread && thread->ChatLog)
            for (const game::DialogueEntryLogged& e : *thread->ChatLog) out.push_back(e.EntryTechName);
        return out;
    }
    // Frames until the game says it reloaded (at most two seconds: the watch looks four times a second).
    bool Reloaded() {
        return s->RunUntil([&] { return log.Contains("[Story] Reloaded"); }, 2.0);
    }
};

TEST(StoryWatch, AnEditedLineShowsInPlaceAndTheThreadTheResponsesAndTheSaveAreKept) {
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "written in place" : "renamed into place");
        Watching w;
        ASSERT_TRUE(w.PlayTo(false));
        const std::vector<std::string> before = w.Names();
        ASSERT_EQ(before, (std::vector<std::string>{"W_Hello", "W_Hi", "W_Edit", "W_Next"}));
        EXPECT_NE(std::find(w.Shown().begin(), w.Shown().end(), "The old text"), w.Shown().end());
        w.s->Step(30);
        EXPECT_FALSE(w.log.Contains("[Story] Reloaded")) << "an untouched file is never read again";

        w.story.Write(Replaced(kFlow, "The old text", "The text as it reads now"), inPlace);
        ASSERT_TRUE(w.Reloaded());
        EXPECT_TRUE(w.log.Contains("1 line changed; the game resumes at 'W_Next'")) << AllText(w.log);
        const std::vector<std::string> shown = w.Shown();
        EXPECT_NE(std::find(shown.begin(), shown.end(), "The text as it reads now"), shown.end());
        EXPECT_EQ(std::find(shown.begin(), shown.end(), "The old text"), shown.end());
        EXPECT_EQ(w.Names(), before) << "the thread is kept, nothing logged twice";
        EXPECT_NE(w.s->Response("AnaThread", "W_A"), nullptr) << "the responses are offered again";
        EXPECT_EQ(w.SavedNames(), before) << "the save is kept";
        // And the game plays on, on the new story.
        ASSERT_TRUE(w.s->Choose("AnaThread", "W_B"));
        ASSERT_TRUE(w.s->WaitForEntries("AnaThread", 6));
        EXPECT_EQ(w.Names().back(), "W_After");
    }
}

TEST(StoryWatch, ARemovedCurrentLineResumesAtTheNearestLineLeft) {
    struct Case {
        const char* name;
        bool atEdit;       // the flow is on W_Edit (W_Next not yet sent), else on W_Next before the responses
        const char* gone;  // the line removed
        std::vector<std::string> after;  // the thread once the game went on
        const char* resumes;
    };
    const Case cases[] = {
        {"the next line follows", true, "    Ana: The old text | id=W_Edit\n", {"W_Hello", "W_Hi", "W_Next"}, "W_Next"},
        {"the responses are offered again", false, "    Ana: Still here | id=W_Next ai=30-1\n",
         {"W_Hello", "W_Hi", "W_Edit"}, "W_Edit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watching w;
        ASSERT_TRUE(w.PlayTo(c.atEdit));
        w.story.Write(Replaced(kFlow, c.gone, ""), false);
        ASSERT_TRUE(w.Reloaded());
        EXPECT_TRUE(w.log.Contains(std::string("is gone: the game resumes at '") + c.resumes + "'")) << AllText(w.log);
        ASSERT_TRUE(w.s->WaitForResponse("AnaThread", "W_A", 60.0));
        EXPECT_EQ(w.Names(), c.after);
        EXPECT_EQ(w.SavedNames(), c.after);
    }
}

TEST(StoryWatch, ADamagedFileIsRefusedAndTheGameKeepsItsStory) {
    Watching w;
    ASSERT_TRUE(w.PlayTo(false));
    const std::vector<std::string> before = w.Names(), shown = w.Shown();
    const std::string good = ReadFile(w.story.Path());

    // Cut short: refused, once, with the file's fault; nothing of the game changes.
    w.story.WriteBytes(good.substr(0, good.size() / 2), true);
    ASSERT_TRUE(w.s->RunUntil([&] { return w.log.Contains("[Story] The rebuilt story is refused"); }, 2.0));
    EXPECT_TRUE(w.log.Contains(engine::LogLevel::Error, w.story.Path() + ": not valid JSON")) << AllText(w.log);
    w.s->RunFor(2.0);
    EXPECT_EQ(w.log.Count(engine::LogLevel::Error, "[Story] The rebuilt story is refused"), 1) << "one line, not one a look";
    EXPECT_FALSE(w.log.Contains("[Story] Reloaded"));
    EXPECT_EQ(w.Names(), before);
    EXPECT_EQ(w.Shown(), shown);
    EXPECT_NE(w.s->Response("AnaThread", "W_A"), nullptr);

    // Caught half-written in place, then finished before the next look: only the whole file is read.
    w.story.WriteBytes(good.substr(0, good.size() / 3), true);
    w.s->Step(static_cast<int>(app::StoryWatch::kPollSeconds * 30) + 1);
    w.story.WriteBytes(good, true);
    ASSERT_TRUE(w.Reloaded());
    EXPECT_EQ(w.log.Count(engine::LogLevel::Error, "[Story] The rebuilt story is refused"), 1) << "the half-written file was never read";
    EXPECT_EQ(w.Names(), before);
}

}  // namespace
