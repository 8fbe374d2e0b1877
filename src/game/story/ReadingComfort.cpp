/*
 * Keeps the player's reading preferences (chat speed, text size, motion, read aloud, tap to send,
 * contrast) in a small JSON file and hands the effective values to the rest of the game. Load
 * fills the fields once from the file; each player setter then changes its field, saves the whole
 * set and raises onChanged. Overrides and desktop answers change what is in effect without being
 * saved. Desktop queries run on their own threads, and Update collects their answers, so the
 * fields themselves are written only by the caller's thread. The free functions at the end reach
 * the current object through GameManager and give neutral values when there is none.
 */
#include "game/story/ReadingComfort.h"

#include "engine/Files.h"
#include "engine/Log.h"
#include "game/shell/GameManager.h"
#include "game/ui/TextSizeFollower.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

namespace game {

// A value outside the table, such as a bad cast, gets the third row, so callers can use the
// returned reference without a check.
const ChatSpeedStep& StepOf(ChatSpeed speed) {
    for (const ChatSpeedStep& s : kChatSpeedSteps)
        if (s.speed == speed) return s;
    return kChatSpeedSteps[2];
}

// Same lookup as for the speed, with the second row as the fallback.
const TextSizeStep& StepOf(TextSize size) {
    for (const TextSizeStep& s : kTextSizeSteps)
        if (s.size == size) return s;
    return kTextSizeSteps[1];
}

// The match is exact and case-sensitive. Nullopt lets the caller tell an unknown name from a valid
// one and choose its own fallback.
std::optional<ChatSpeed> ChatSpeedFromName(std::string_view name) {
    for (const ChatSpeedStep& s : kChatSpeedSteps)
        if (name == s.name) return s.speed;
    return std::nullopt;
}

std::optional<TextSize> TextSizeFromName(std::string_view name) {
    for (const TextSizeStep& s : kTextSizeSteps)
        if (name == s.name) return s.size;
    return std::nullopt;
}

// Only these six lower-case spellings count: "1" gives true, while "On" or an empty string gives
// nullopt rather than false.
std::optional<bool> SwitchFromName(std::string_view name) {
    if (name == "on" || name == "true" || name == "1") return true;
    if (name == "off" || name == "false" || name == "0") return false;
    return std::nullopt;
}

// Shared by the reading thread and the object that waits for it; the mutex guards both fields.
// `done` is separate because a finished read may still have no answer.
struct ReadingComfort::DesktopRead {
    std::mutex mutex;
    bool done = false;
    std::optional<bool> answer;
};

ReadingComfort::ReadingComfort() = default;

// Clears the hub's pointer only if it still points here, so destroying an old object does not
// unhook one registered later.
ReadingComfort::~ReadingComfort() {
    if (GameManager::instance && GameManager::instance->readingComfort == this)
        GameManager::instance->readingComfort = nullptr;
}

// Everything goes back to its default before the file is looked at, so each early return below
// leaves a complete set of defaults and nothing from an earlier load.
void ReadingComfort::Load(std::string path) {
    file = std::move(path);
    chatSpeed = storedChatSpeed = ChatSpeed::Normal;
    textSize = storedTextSize = TextSize::Default;
    reducedMotion.reset();
    readAloud.reset();
    sendWithTap = highContrast = false;
    // A missing file is no error: the defaults stay and nothing is logged. An empty path also
    // turns saving off, see Save.
    if (file.empty() || !engine::Files::FileExists(file)) return;
    std::string error;
    std::optional<std::string> text = engine::Files::ReadAllText(file, &error);
    if (!text) {
        engine::Log::Error("[Comfort] The reading settings \"{0}\" cannot be read ({1}): the defaults are used.", file,
                           error);
        return;
    }
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // either, so one test covers both cases.
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object()) {
        engine::Log::Error("[Comfort] The reading settings \"{0}\" are not a JSON object: the defaults are used.",
                           file);
        return;
    }
    // Each entry on its own: a bad one falls back alone.
    if (auto it = j.find("chatSpeed"); it != j.end()) {
        // A value of the wrong type, such as 3, becomes nullopt and takes the same error path as
        // an unknown name.
        std::optional<ChatSpeed> speed = it->is_string() ? ChatSpeedFromName(it->get<std::string>()) : std::nullopt;
        if (speed)
            chatSpeed = storedChatSpeed = *speed;
        else
            engine::Log::Error("[Comfort] The chat speed {0} in \"{1}\" is unknown: \"normal\" is used.", it->dump(),
                               file);
    }
    if (auto it = j.find("textSize"); it != j.end()) {
        std::optional<TextSize> size = it->is_string() ? TextSizeFromName(it->get<std::string>()) : std::nullopt;
        if (size)
            textSize = storedTextSize = *size;
        else
            engine::Log::Error("[Comfort] The text size {0} in \"{1}\" is unknown: \"default\" is used.", it->dump(),
                               file);
    }
    if (auto it = j.find("reducedMotion"); it != j.end()) {
        if (it->is_boolean())
            reducedMotion = it->get<bool>();
        else
            engine::Log::Error("[Comfort] The reduced motion {0} in \"{1}\" is not true or false: the desktop's "
                               "preference is followed.",
                               it->dump(), file);
    }
    if (auto it = j.find("readAloud"); it != j.end()) {
        if (it->is_boolean())
            readAloud = it->get<bool>();
        else
            engine::Log::Error("[Comfort] The read aloud {0} in \"{1}\" is not true or false: the desktop's "
                               "screen reader is followed.",
                               it->dump(), file);
    }
    // The pairs hold pointers to the members, so one body reads both switches; a bad value leaves
    // the false set above.
    for (auto [name, flag] : {std::pair<const char*, bool*>{"sendWithTap", &sendWithTap}, {"highContrast", &highContrast}})
        if (auto it = j.find(name); it != j.end()) {
            if (it->is_boolean())
                *flag = it->get<bool>();
            else
                engine::Log::Error("[Comfort] The {0} {1} in \"{2}\" is not true or false: off is used.", name,
                                   it->dump(), file);
        }
    TextSizeFollower::ApplyAll(TextScale());
}

void ReadingComfort::SetChatSpeed(ChatSpeed speed) {
    chatSpeed = storedChatSpeed = speed;
    Save();
    engine::Log::Info("[Comfort] Chat speed: {0}.", StepOf(speed).name);
    onChanged.Invoke();
}

// Order of precedence: the run's override, then the player's saved choice, then the desktop. With
// no override, a saved false wins over a desktop that asks for reduced motion.
bool ReadingComfort::IsReducedMotion() const {
    if (motionOverride) return *motionOverride;
    if (reducedMotion) return *reducedMotion;
    return desktopReducedMotion;
}

// `before` must be taken before any of the three sources is written. Listeners hear only of a
// change in the effective value: choosing "on" while the desktop already asks for it is saved but
// raises nothing.
void ReadingComfort::MotionMaybeChanged(bool before) {
    if (IsReducedMotion() == before) return;
    engine::Log::Info("[Comfort] Reduced motion: {0}.", IsReducedMotion() ? "on" : "off");
    onChanged.Invoke();
}

void ReadingComfort::SetReducedMotion(bool on) {
    const bool before = IsReducedMotion();
    reducedMotion = on;
    motionOverride.reset();  // the player's choice wins over the run's from now on
    Save();
    MotionMaybeChanged(before);
}

// Not saved: it lasts until SetReducedMotion clears it or the object goes.
void ReadingComfort::OverrideReducedMotion(bool on) {
    const bool before = IsReducedMotion();
    motionOverride = on;
    MotionMaybeChanged(before);
}

void ReadingComfort::SetDesktopReducedMotion(bool on) {
    const bool before = IsReducedMotion();
    desktopReducedMotion = on;
    MotionMaybeChanged(before);
}

// The thread and the caller each own the state, so it outlives whichever ends first. The reader
// runs before the lock is taken; a slow one therefore never makes TakeAnswer wait. As it may
// outlast this object, it must not rely on it.
std::shared_ptr<ReadingComfort::DesktopRead> ReadingComfort::ReadOffFrame(std::function<std::optional<bool>()> reader) {
    auto state = std::make_shared<DesktopRead>();
    // Detached: a desktop that never answers holds nothing up, not even quitting.
    std::thread([state, reader = std::move(reader)] {
        std::optional<bool> answer = reader();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->answer = answer;
        state->done = true;
    }).detach();
    return state;
}

// Nullopt means no read, one still running, or one that ended without an answer. Only a finished
// read is dropped, so each answer is delivered once.
std::optional<bool> ReadingComfort::TakeAnswer(std::shared_ptr<DesktopRead>& read) {
    if (!read) return std::nullopt;
    std::optional<bool> answer;
    {
        // The lock must end with this block: the reset below may free the state, and its mutex
        // must not be held then.
        std::lock_guard<std::mutex> lock(read->mutex);
        if (!read->done) return std::nullopt;
        answer = read->answer;
    }
    read.reset();
    return answer;
}

// A second call replaces the pending read, whose answer is then never collected.
void ReadingComfort::FollowDesktop(std::function<std::optional<bool>()> reader) {
    if (reader) desktopRead = ReadOffFrame(std::move(reader));
}

void ReadingComfort::FollowDesktopScreenReader(std::function<std::optional<bool>()> reader) {
    if (reader) screenReaderRead = ReadOffFrame(std::move(reader));
}

void ReadingComfort::Update() {
    if (std::optional<bool> answer = TakeAnswer(desktopRead)) {
        engine::Log::Info("[Comfort] The desktop asks for {0}.", *answer ? "reduced motion" : "full motion");
        SetDesktopReducedMotion(*answer);
    }
    if (std::optional<bool> answer = TakeAnswer(screenReaderRead)) {
        if (*answer) engine::Log::Info("[Comfort] The desktop's screen reader runs: the game reads aloud.");
        SetDesktopScreenReader(*answer);
    }
}

void ReadingComfort::SetReadAloud(bool on) {
    readAloud = on;
    Save();
    engine::Log::Info("[Comfort] Read aloud: {0}.", on ? "on" : "off");
    onChanged.Invoke();
}

// The player's own choice is left alone and nothing is saved; listeners are told only if the
// effective value moved.
void ReadingComfort::SetDesktopScreenReader(bool on) {
    const bool before = IsReadAloud();
    desktopScreenReader = on;
    if (IsReadAloud() != before) onChanged.Invoke();
}

void ReadingComfort::SetSendWithTap(bool on) {
    sendWithTap = on;
    Save();
    engine::Log::Info("[Comfort] Send with a tap: {0}.", on ? "on" : "off");
    onChanged.Invoke();
}

void ReadingComfort::SetHighContrast(bool on) {
    highContrast = on;
    Save();
    engine::Log::Info("[Comfort] High contrast: {0}.", on ? "on" : "off");
    onChanged.Invoke();
}

// The followers are resized before onChanged, so listeners already find the new scale applied.
void ReadingComfort::SetTextSize(TextSize size) {
    textSize = storedTextSize = size;
    Save();
    engine::Log::Info("[Comfort] Text size: {0}.", StepOf(size).name);
    TextSizeFollower::ApplyAll(TextScale());
    onChanged.Invoke();
}

// Leaves storedTextSize alone, so a later Save triggered by another setting still writes the
// player's own size.
void ReadingComfort::OverrideTextSize(TextSize size) {
    textSize = size;
    TextSizeFollower::ApplyAll(TextScale());
    onChanged.Invoke();
}

// Writes every setting, whichever one changed. A failure is only logged, and the values in memory
// stay in use.
void ReadingComfort::Save() const {
    if (file.empty()) return;
    nlohmann::json j;
    // Keep what other versions wrote next to ours.
    if (auto text = engine::Files::ReadAllText(file)) {
        nlohmann::json old = nlohmann::json::parse(*text, nullptr, false);
        if (old.is_object()) j = std::move(old);
    }
    if (!j.is_object()) j = nlohmann::json::object();
    j["chatSpeed"] = StepOf(storedChatSpeed).name;
    j["textSize"] = StepOf(storedTextSize).name;
    // No key means no choice made, which keeps the desktop in charge after the next Load; writing
    // false would count as a choice.
    if (reducedMotion)
        j["reducedMotion"] = *reducedMotion;
    else
        j.erase("reducedMotion");
    if (readAloud)
        j["readAloud"] = *readAloud;
    else
        j.erase("readAloud");
    // Off is stored as an absent key, which Load reads back as false.
    for (auto [name, flag] : {std::pair<const char*, bool>{"sendWithTap", sendWithTap}, {"highContrast", highContrast}})
        if (flag)
            j[name] = true;
        else
            j.erase(name);
    std::string bytes = j.dump(2) + "\n";
    auto r = engine::Files::ReplaceFileSafely(
        file, "", file + ".tmp",
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), {}, false);
    if (!r) engine::Log::Error("[Comfort] The reading settings could not be written to \"{0}\": {1}", file, r.error);
}

float ChatTimingFactor() {
    GameManager* hub = GameManager::instance;
    return hub && hub->readingComfort ? hub->readingComfort->ChatTimingFactor() : 1.0f;
}

bool ReducedMotion() {
    GameManager* hub = GameManager::instance;
    return hub && hub->readingComfort && hub->readingComfort->IsReducedMotion();
}

// For animation lengths: 0.3 stays 0.3 normally and becomes 0 under reduced motion, so the end
// state is due at once.
float MotionTime(float seconds) {
    return ReducedMotion() ? 0.0f : seconds;
}

float TextScale() {
    GameManager* hub = GameManager::instance;
    return hub && hub->readingComfort ? hub->readingComfort->TextScale() : 1.0f;
}

}  // namespace game
