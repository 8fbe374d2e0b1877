// ReadingComfort: the player's reading settings, kept in a small file of the data directory (never
// in the save record) and applied at once.
//
//   chat speed   how long conversants, thoughts and narration lines wait and type before their
//                bubble appears: six steps from "relaxed" (half as fast again) to "instant" (the next
//                frame). "normal" is the story's own timing. The story clock moves by the story's
//                timing whatever the speed, and interludes keep their waits.
//
// A missing file gives the defaults; an unreadable one gives the defaults, says so in the log and is
// rewritten on the next change. Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace game {

enum class ChatSpeed { Relaxed, Calm, Normal, Brisk, Fast, Instant };

struct ChatSpeedStep {
    ChatSpeed speed;
    const char* name;     // in the settings file and on the command line
    const char* locaKey;  // the settings screen's label
    float factor;         // multiplies waiting and typing times
};

inline constexpr std::array<ChatSpeedStep, 6> kChatSpeedSteps{{
    {ChatSpeed::Relaxed, "relaxed", "SettingsChatSpeedRelaxed", 1.5f},
    {ChatSpeed::Calm, "calm", "SettingsChatSpeedCalm", 1.25f},
    {ChatSpeed::Normal, "normal", "SettingsChatSpeedNormal", 1.0f},
    {ChatSpeed::Brisk, "brisk", "SettingsChatSpeedBrisk", 0.6f},
    {ChatSpeed::Fast, "fast", "SettingsChatSpeedFast", 0.3f},
    {ChatSpeed::Instant, "instant", "SettingsChatSpeedInstant", 0.0f},
}};

const ChatSpeedStep& StepOf(ChatSpeed speed);
// The step named `name` ("relaxed" ... "instant"), nothing for any other text.
std::optional<ChatSpeed> ChatSpeedFromName(std::string_view name);

class ReadingComfort : public engine::Behaviour {
public:
    ReadingComfort();
    ~ReadingComfort() override;

    // The settings file; read at once (defaults when missing or unreadable).
    void Load(std::string file);
    ChatSpeed GetChatSpeed() const { return chatSpeed; }
    // Applies at once (the next wait already follows it) and writes the file.
    void SetChatSpeed(ChatSpeed speed);
    // For this run only, the file untouched (the command line's --chat-speed).
    void OverrideChatSpeed(ChatSpeed speed) { chatSpeed = speed; }
    float ChatTimingFactor() const { return StepOf(chatSpeed).factor; }

    engine::Event<> onChanged;

private:
    void Save() const;

    std::string file;
    ChatSpeed chatSpeed = ChatSpeed::Normal;
};

// The hub's reading settings' factor for a waiting or typing time; 1 without a hub or settings.
float ChatTimingFactor();

}  // namespace game
