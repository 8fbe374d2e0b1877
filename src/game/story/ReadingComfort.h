// ReadingComfort: the player's reading settings, kept in a small file of the data directory (never
// in the save record) and applied at once.
//
//   chat speed   how long conversants, thoughts and narration lines wait and type before their
//                bubble appears: six steps from "relaxed" (half as fast again) to "instant" (the next
//                frame). "normal" is the story's own timing. The story clock moves by the story's
//                timing whatever the speed, and interludes keep their waits.
//   reduced motion  pop-ins, punches, jumps, glows, pulses and the reward flight become short fades
//                or stand still; the typing dots stop bouncing; the thread jumps to its end at once;
//                panels show and hide without sliding. Until the player chooses, it follows the
//                desktop's preference (see DesktopMotion.h), else off.
//   text size    "small", "default", "large", "largest": scales the bubbles' text and the labels
//                that follow it (see TextSizeFollower.h); bubbles re-wrap at once.
//   read aloud   the game speaks what happens (see SelfVoicing.h); until the player chooses, on
//                while the desktop's screen reader runs, else off.
//   send with a tap  every hold-to-confirm control confirms with a tap and a second tap on the
//                same control instead of a hold (see HoldingButton.h).
//   high contrast    the screen's colours at strong contrast (see Palettes.h).
//
// A missing file gives the defaults; an unreadable one gives the defaults, says so in the log and is
// rewritten on the next change. Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"

#include <array>
#include <functional>
#include <memory>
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

enum class TextSize { Small, Default, Large, Largest };

struct TextSizeStep {
    TextSize size;
    const char* name;     // in the settings file and on the command line
    const char* locaKey;  // the settings screen's label
    float factor;         // multiplies the font size of the labels that follow it
};

inline constexpr std::array<TextSizeStep, 4> kTextSizeSteps{{
    {TextSize::Small, "small", "SettingsTextSizeSmall", 0.85f},
    {TextSize::Default, "default", "SettingsTextSizeDefault", 1.0f},
    {TextSize::Large, "large", "SettingsTextSizeLarge", 1.2f},
    {TextSize::Largest, "largest", "SettingsTextSizeLargest", 1.4f},
}};

const ChatSpeedStep& StepOf(ChatSpeed speed);
const TextSizeStep& StepOf(TextSize size);
// The size named `name` ("small" ... "largest"), nothing for any other text.
std::optional<TextSize> TextSizeFromName(std::string_view name);
// "on"/"off" (also "true"/"false", "1"/"0"), nothing for any other text.
std::optional<bool> SwitchFromName(std::string_view name);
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

    // The player's choice, else the desktop's preference, else off.
    bool IsReducedMotion() const;
    // True once the player chose (stored in the file); the desktop's preference no longer counts.
    bool ReducedMotionChosen() const { return reducedMotion.has_value(); }
    // True while reduced motion is on only because the desktop asks for it.
    bool ReducedMotionFromDesktop() const { return !motionOverride && !reducedMotion && desktopReducedMotion; }
    // Applies at once and writes the file.
    void SetReducedMotion(bool on);
    // For this run only, the file untouched (the command line's --reduced-motion).
    void OverrideReducedMotion(bool on);
    // What the desktop asks for (counts while the player has not chosen); applies at once.
    void SetDesktopReducedMotion(bool on);
    // Asks `reader` for the desktop's preference on a thread of its own (it may wait on the
    // desktop's settings); its answer counts from the frame after it arrives. No answer: no change.
    void FollowDesktop(std::function<std::optional<bool>()> reader);
    bool DesktopAnswerPending() const { return desktopRead != nullptr; }

    TextSize GetTextSize() const { return textSize; }
    // Applies at once (every following label re-sizes) and writes the file.
    void SetTextSize(TextSize size);
    // For this run only, the file untouched (the command line's --text-size).
    void OverrideTextSize(TextSize size);
    float TextScale() const { return StepOf(textSize).factor; }

    // The player's choice, else whether the desktop's screen reader runs.
    bool IsReadAloud() const { return readAloud.value_or(desktopScreenReader); }
    bool ReadAloudFromDesktop() const { return !readAloud && desktopScreenReader; }
    // Applies at once and writes the file.
    void SetReadAloud(bool on);
    // Whether the desktop's screen reader runs (counts while the player has not chosen).
    void SetDesktopScreenReader(bool on);
    // Asks `reader` whether the desktop's screen reader runs, as FollowDesktop does.
    void FollowDesktopScreenReader(std::function<std::optional<bool>()> reader);

    bool IsSendWithTap() const { return sendWithTap; }
    void SetSendWithTap(bool on);
    bool IsHighContrast() const { return highContrast; }
    void SetHighContrast(bool on);

    engine::Event<> onChanged;

protected:
    void Update() override;

private:
    struct DesktopRead;
    void Save() const;
    static std::shared_ptr<DesktopRead> ReadOffFrame(std::function<std::optional<bool>()> reader);
    // The answer of a finished read (and the read dropped), nothing while it runs or without one.
    static std::optional<bool> TakeAnswer(std::shared_ptr<DesktopRead>& read);

    std::string file;
    void MotionMaybeChanged(bool before);

    ChatSpeed chatSpeed = ChatSpeed::Normal;
    // What the file holds (a run's overrides are never written).
    ChatSpeed storedChatSpeed = ChatSpeed::Normal;
    TextSize storedTextSize = TextSize::Default;
    std::optional<bool> reducedMotion;    // the player's choice, as stored
    std::optional<bool> motionOverride;   // this run's command line
    bool desktopReducedMotion = false;
    std::shared_ptr<DesktopRead> desktopRead;  // while the desktop's answer is awaited
    std::shared_ptr<DesktopRead> screenReaderRead;
    std::optional<bool> readAloud;  // the player's choice, as stored
    bool desktopScreenReader = false;
    bool sendWithTap = false;
    bool highContrast = false;
    TextSize textSize = TextSize::Default;
};

// The hub's reading settings' factor for a waiting or typing time; 1 without a hub or settings.
float ChatTimingFactor();
// The hub's reading settings' reduced motion; false without a hub or settings.
bool ReducedMotion();
// `seconds` for a movement, or 0 with reduced motion (it happens at once).
float MotionTime(float seconds);
// The hub's reading settings' text scale; 1 without a hub or settings.
float TextScale();

}  // namespace game
