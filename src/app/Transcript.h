// The QA transcript: every chat-log entry, as it is logged, written as one line
//   thread<TAB>time<TAB>type<TAB>speaker<TAB>text
// (type Conversant, Player, Thought or Zodirid; text after tag replacement; tabs and line breaks in
// texts become spaces). The file is started afresh and flushed after every line.
#pragma once

#include "game/story/DialogueEntryLogged.h"

#include <fstream>
#include <string>

namespace dialogue {
class ArticyDatabase;
}
namespace game {
class ConversationManagerArticy;
class NpcInfo;
}  // namespace game

namespace app {

class Transcript {
public:
    // False (with `error` set) when the file cannot be written.
    bool Open(const std::string& path, std::string* error);
    // Writes a line for every entry the manager logs from now on.
    void Attach(game::ConversationManagerArticy& conversations, const dialogue::ArticyDatabase& database);

    // The line for one entry (without the line break).
    static std::string Line(const game::NpcInfo& thread, const game::DialogueEntryLogged& entry,
                            const dialogue::ArticyDatabase& database);
    static const char* TypeName(game::MessageType type);

private:
    std::ofstream out;
};

}  // namespace app
