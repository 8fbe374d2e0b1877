// One entry of a thread's chat log, and the kinds of message the conversation manager routes.
//
// Chat logs are shared lists: a conversant and the save record hold the same `SharedChatLog`, so the
// record always sees the thread's current entries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace game {

// Saved as its 32-bit value: keep the numbers.
enum class MessageType : int32_t {
    Conversant = 0,
    Player = 1,
    Thought = 2,
    Zodirid = 3,
    ZodiridPopup = 4,
    ZodiridFS = 5,
};

// Created with (tech name, type, time) and never changed afterwards. Saved under the keys
// "EntryTechName", "Time", "Type".
struct DialogueEntryLogged {
    std::string EntryTechName;
    // Story time "HH:mm" for conversant and player entries; empty for thoughts and narration.
    std::string Time;
    MessageType Type = MessageType::Conversant;

    DialogueEntryLogged() = default;
    DialogueEntryLogged(std::string techName, MessageType type, std::string time)
        : EntryTechName(std::move(techName)), Time(std::move(time)), Type(type) {}

    friend bool operator==(const DialogueEntryLogged&, const DialogueEntryLogged&) = default;
};

using ChatLogList = std::vector<DialogueEntryLogged>;
using SharedChatLog = std::shared_ptr<ChatLogList>;

inline SharedChatLog NewChatLog() {
    return std::make_shared<ChatLogList>();
}

}  // namespace game
