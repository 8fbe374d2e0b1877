// The save inspector: dump and check.
#include "SaveTool.h"

#include <fmt/format.h>

#include "engine/Files.h"
#include "engine/Log.h"
#include "game/persistence/SaveBson.h"
#include "game/persistence/SaveLoad.h"
#include "game/persistence/SaveNumbers.h"
#include "platform/bson/Bson.h"

namespace {

// Turns a save file into readable JSON or into a verdict on whether it is sound. Both commands
// share the same first steps, a size-limited read and a BSON parse; dump then prints, while check
// goes on through decoding, field types and number ranges. The first step that fails writes its
// reason to the error stream and ends the run, so the summary appears only after each test has
// passed.
constexpr const char* Usage =
    "usage: zodirid-save dump FILE    print the save as readable JSON\n"
    "       zodirid-save check FILE   validate the save (exit 1 with the reason when it is not sound)\n";

size_t ChatLogEntries(const game::EntireSaveStructureNSS& save) {
    // A thread without a chat log adds nothing: logs of 3 and 2 entries plus one absent log give
    // 5.
    size_t n = 0;
    for (const auto& [name, thread] : save.CurrentConversationsInfo.Conversations)
        if (thread.ChatLog) n += thread.ChatLog->size();
    return n;
}

}  // namespace

int RunSaveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2 || (args[0] != "dump" && args[0] != "check")) {
        err << Usage;
        return 2;
    }
    const std::string& path = args[1];
    std::string error;
    const auto bytes = engine::Files::ReadAllBytes(path, &error, game::SaveLoad::maxReadBytes);
    if (!bytes) {
        err << path << ": " << error << "\n";
        return 1;
    }
    const auto doc = platform::bson::DocumentView::Parse(*bytes, &error);
    if (!doc) {
        err << path << ": not a sound BSON document: " << error << "\n";
        return 1;
    }
    // Dump returns before the save is decoded, so a file that check rejects for its fields can
    // still be inspected.
    if (args[0] == "dump") {
        out << platform::bson::ToReadableJson(*doc);
        return 0;
    }
    // Decoding can succeed and still fill this list, so it needs its own test below.
    std::vector<std::string> problems;
    const auto save = game::DecodeSaveBson(*bytes, &error, &problems);
    if (!save) {
        err << path << ": " << engine::PrintableText(error, false) << "\n";
        return 1;
    }
    // An empty BSON document is exactly 5 bytes: a 4-byte length and the closing zero.
    if (bytes->size() <= 5) {
        err << path << ": an empty document is no save\n";
        return 1;
    }
    if (!problems.empty()) {
        err << path << ": fields of the wrong type (they would load with their defaults):\n";
        for (const std::string& p : problems) err << "  " << engine::PrintableText(p, false) << "\n";
        return 1;
    }
    // The numbers are checked without the story: chapter numbers against any story's possible range.
    game::EntireSaveStructureNSS clamped = *save;
    // Clamping serves as the test: an empty list of fixes means every checked number was already
    // in range.
    if (const auto fixes = game::ClampSaveNumbers(clamped, {}); !fixes.empty()) {
        err << path << ": numbers out of range (they would load clamped):\n";
        for (const std::string& fix : fixes) err << "  " << fix << "\n";
        return 1;
    }
    out << fmt::format(
        "{0}: a sound save of {1} bytes; position {2}, chapter {3}, {4} threads, {5} chat-log "
        "entries, {6} saved chapters, {7} story variables\n",
        path, bytes->size(), engine::PrintableText(save->LastPositionInFlow.value_or("(null)"), false),
        save->CurrentChapterNumber,
        save->CurrentConversationsInfo.Conversations.size(), ChatLogEntries(*save),
        save->ChaptersArray ? save->ChaptersArray->size() : 0,
        save->CurrentConversationsInfo.CurrentArticyGlobalVariables.size());
    return 0;
}
