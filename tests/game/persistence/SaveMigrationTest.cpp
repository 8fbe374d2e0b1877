// A save made with one version of a story, loaded with an edited version: renamed names are followed,
// lines that are gone leave their threads (counted), a gone position moves to the nearest entry left
// (or the chapter's start), and a save of the same version comes out unchanged.
#include "game/persistence/SaveMigration.h"

#include "dialogue/Database.h"
#include "dialogue/StorySource.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

using namespace game;

namespace {

const std::string kHeader =
    "package P default\nentity Leo \"Leo\" lines=NPC\nentity Me \"You\" lines=PC\nvariables p\n    int trust\n";

std::unique_ptr<dialogue::ArticyDatabase> Story(const std::string& body) {
    dialogue::StoryBuild b = dialogue::CompileStory({{"s.story", kHeader + body}});
    EXPECT_TRUE(b.ok) << (b.diagnostics.empty() ? "" : b.diagnostics[0].ToString());
    dialogue::LoadResult r = dialogue::ArticyDatabase::LoadFromString(b.json);
    EXPECT_TRUE(r) << r.error;
    return std::move(r.database);
}

const std::string kVersion1 =
    "flow Ch1\n    Leo: hi | id=Hi\n    Leo: old joke | id=Joke\n    Leo: where | id=Where\n    Me: here | id=Here\n";

EntireSaveStructureNSS SaveOfVersion1(const std::string& position) {
    EntireSaveStructureNSS save;
    save.LastPositionInFlow = position;
    save.CurrentChapter = "Ch1";
    save.LoadedChapters = {"P"};
    save.FlowsAlreadySeen->push_back("Where");
    save.CurrentConversationsInfo.LastConversant = "Leo";
    save.CurrentConversationsInfo.CurrentArticyGlobalVariables.Set("p.trust", int32_t{3});
    save.InstructionsDoneAfterPosition = {"42"};
    save.FlowWentOnFromPosition = true;
    auto& log = *save.CurrentConversationsInfo.Conversations["Leo"].ChatLog;
    for (const char* name : {"Hi", "Joke", "Where"}) log.emplace_back(name, MessageType::Conversant, "22:14");
    return save;
}

std::vector<std::string> LeoLog(const EntireSaveStructureNSS& save) {
    std::vector<std::string> names;
    for (const auto& e : *save.CurrentConversationsInfo.Conversations.Find("Leo")->ChatLog)
        names.push_back(e.EntryTechName);
    return names;
}

TEST(SaveMigration, SavesOfAnEarlierStoryFollowRenamesAndLoseOnlyWhatIsGone) {
    engine::Log::SetEnabled(true);
    auto same = Story(kVersion1);
    EntireSaveStructureNSS unchanged = SaveOfVersion1("Where");
    EXPECT_FALSE(MigrateSaveToStory(unchanged, *same).Changed()) << "a save of the same version";
    EXPECT_EQ(unchanged.InstructionsDoneAfterPosition, (TextList{"42"}));
    EXPECT_TRUE(unchanged.FlowWentOnFromPosition);

    // Version 2: Where became Meeting, the old joke is gone, a new variable and a new line came.
    auto edited = Story("renamed Where -> Meeting\nvariables q\n    bool fresh\nflow Ch1\n    Leo: hi | id=Hi\n"
                        "    Leo: where | id=Meeting\n    Leo: new | id=New\n    Me: here | id=Here\n");
    EntireSaveStructureNSS save = SaveOfVersion1("Where");
    const SaveMigration m = MigrateSaveToStory(save, *edited);
    EXPECT_EQ(m.renamed, 3) << "the position, the flow seen and the chat-log entry";
    EXPECT_EQ(LeoLog(save), (std::vector<std::string>{"Hi", "Meeting"})) << "the gone line leaves, the renamed stays";
    EXPECT_EQ(m.droppedEntries, 1);
    EXPECT_EQ(save.LastPositionInFlow.value_or(""), "Meeting");
    EXPECT_TRUE(m.movedFrom.empty()) << "a renamed position is not a moved one";
    EXPECT_EQ(*save.FlowsAlreadySeen, (TextList{"Meeting"}));

    // The saved position itself is gone: the latest entry left in the receiving thread.
    EntireSaveStructureNSS atJoke = SaveOfVersion1("Joke");
    atJoke.CurrentConversationsInfo.Conversations["Leo"].ChatLog->pop_back();  // Where came after Joke
    const SaveMigration moved = MigrateSaveToStory(atJoke, *edited);
    EXPECT_EQ(moved.movedFrom, "Joke");
    EXPECT_EQ(atJoke.LastPositionInFlow.value_or(""), "Hi");
    EXPECT_TRUE(atJoke.InstructionsDoneAfterPosition.empty()) << "they followed the old position";
    EXPECT_FALSE(atJoke.FlowWentOnFromPosition) << "so did the flow going on from it";

    // No entry left at all: the saved chapter's start.
    EntireSaveStructureNSS empty = SaveOfVersion1("Joke");
    auto& onlyJoke = *empty.CurrentConversationsInfo.Conversations["Leo"].ChatLog;
    onlyJoke.erase(onlyJoke.begin());
    onlyJoke.pop_back();
    MigrateSaveToStory(empty, *edited);
    EXPECT_EQ(empty.LastPositionInFlow.value_or(""), "Ch1");

    // A position that names nothing the threads showed is a damaged save, not an update.
    EntireSaveStructureNSS damaged = SaveOfVersion1("No_Such_Fragment");
    EXPECT_TRUE(MigrateSaveToStory(damaged, *edited).movedFrom.empty());
    EXPECT_EQ(damaged.LastPositionInFlow.value_or(""), "No_Such_Fragment") << "left to the new-game fallback";
}

}  // namespace
