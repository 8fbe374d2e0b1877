#include "app/Transcript.h"

#include "dialogue/Database.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/Utilities.h"

namespace app {

namespace {
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}
}  // namespace

bool Transcript::Open(const std::string& path, std::string* error) {
    out.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out && error) *error = path + ": cannot be written";
    return static_cast<bool>(out);
}

const char* Transcript::TypeName(game::MessageType type) {
    switch (type) {
        case game::MessageType::Conversant:
            return "Conversant";
        case game::MessageType::Player:
            return "Player";
        case game::MessageType::Thought:
            return "Thought";
        case game::MessageType::Zodirid:
            return "Zodirid";
        case game::MessageType::ZodiridPopup:
            return "ZodiridPopup";
        case game::MessageType::ZodiridFS:
            return "ZodiridFS";
    }
    return "Unknown";
}

std::string Transcript::Line(const game::NpcInfo& thread, const game::DialogueEntryLogged& entry,
                             const dialogue::ArticyDatabase& database) {
    std::string speaker, text;
    // The flow may pass objects of packages that are not loaded: look among all of them.
    dialogue::ArticyObject* object = database.FindObject(entry.EntryTechName);
    if (auto* fragment = object ? object->As<dialogue::DialogueFragment>() : nullptr) {
        if (dialogue::Entity* who = fragment->SpeakerEntity()) {
            speaker = who->DisplayName();
            if (speaker.empty()) speaker = who->TechnicalName;
        }
        text = game::Utilities::ReplaceTags(fragment->Text());
    }
    return OneLine(thread.GetNode()->Name()) + '\t' + entry.Time + '\t' + TypeName(entry.Type) + '\t' +
           OneLine(speaker) + '\t' + OneLine(text);
}

void Transcript::Attach(game::ConversationManagerArticy& conversations, const dialogue::ArticyDatabase& database) {
    conversations.entryLoggedListeners.push_back(
        [this, &database](game::NpcInfo& thread, const game::DialogueEntryLogged& entry) {
            if (!out) return;
            out << Line(thread, entry, database) << '\n';
            out.flush();
        });
}

}  // namespace app
