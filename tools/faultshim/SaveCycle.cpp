// zodirid_save_cycle DATA_DIR SAVES [worker]: what the game does with its save file, reduced to its
// steps, for the fault and kill tables: the start-up read of "main" (the backup, keeping unsound files
// aside), then SAVES saves, each adding one chat-log entry "E_<n>" to the thread "Lea". With "worker"
// each save is captured and written on the save worker, as the game does, and waited for.
//
// Output, one line each, flushed: "LOADED <entries>", "SAVED <entries>" after each save that was
// done (on disk, flushed), and "REPORT <name>: <description>" for every error report, in order.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Files.h"
#include "engine/Log.h"
#include "game/persistence/SaveLoad.h"

int main(int argc, char** argv) {
    const bool onWorker = argc == 4 && std::string(argv[3]) == "worker";
    if (argc != 3 && !onWorker) {
        std::fprintf(stderr, "usage: zodirid_save_cycle DATA_DIR SAVES [worker]\n");
        return 2;
    }
    engine::Log::SetConsoleOutput(false);
    engine::Files::SetPersistentDataPath(argv[1]);
    int reports = 0;
    game::SaveLoad::SetErrorReporter([&](const std::string& name, const std::string& description) {
        std::printf("REPORT %s: %s\n", name.c_str(), description.c_str());
        std::fflush(stdout);
        ++reports;
    });
    std::optional<game::EntireSaveStructureNSS> loaded;
    game::SaveLoad::ReadLocalSaveForStart(loaded, "main");
    game::EntireSaveStructureNSS record = loaded ? std::move(*loaded) : game::EntireSaveStructureNSS{};
    game::ConversationStructure* lea = record.CurrentConversationsInfo.Conversations.Find("Lea");
    if (!lea) {
        record.CurrentConversationsInfo.Conversations.Set("Lea", game::ConversationStructure{});
        lea = record.CurrentConversationsInfo.Conversations.Find("Lea");
    }
    std::printf("LOADED %zu\n", lea->ChatLog->size());
    std::fflush(stdout);
    const int saves = std::atoi(argv[2]);
    for (int i = 0; i < saves; ++i) {
        const std::string name = "E_" + std::to_string(lea->ChatLog->size());
        lea->ChatLog->push_back({name, game::MessageType::Conversant, "22:14"});
        record.LastPositionInFlow = name;
        if (onWorker) {
            game::SaveLoad::SaveDataToJSONOnWorker(record, game::SaveLoad::SaveFilePath("main"));
            game::SaveLoad::Flush();
        } else {
            game::SaveLoad::SaveDataToJSON(record, game::SaveLoad::SaveFilePath("main"));
        }
        if (game::SaveLoad::lastWriteDone) std::printf("SAVED %zu\n", lea->ChatLog->size());
        std::fflush(stdout);
    }
    game::SaveLoad::StopWorker();
    return 0;
}
