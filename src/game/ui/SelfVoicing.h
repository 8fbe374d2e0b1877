// SelfVoicing: what a player who cannot see the screen hears. The game speaks for itself:
//
//   a new message      "Maya: Remember the lake house?" (with its writer; in a group thread that is
//                      not on screen, the thread first: "Lake Crew, Nora: …"); a photo by the
//                      description the story gives it ("… Photo: the old lake house at dusk")
//   typing             "Maya is typing", once per pause (when the typing dots appear)
//   options            "Two replies: 1, Always. What's going on? 2, Barely." when a thread offers
//                      them (a premium one with its price); the thread first when it is not on screen
//   popups and pages   the Zodirid's text and its answers when they wait for the player
//   interludes         the chapter's number and title as its page opens; its countdown on request
//                      (SpeakCountdown)
//   the player's moves what the keyboard focus lands on (SpeakFocus)
//
// Emoji are read by name (an inline sprite "emoji/heart_eyes" reads "heart eyes", or the story's
// "Emoji.heart_eyes" text when it has one; the common picture characters by their names), other
// rich-text tags are left out.
//
// Every utterance goes to the speech log (when one is set: `--speech-log`), one a line, whether or
// not the game reads aloud; it is spoken through `output` while the player's "Read aloud" setting is
// on. Speech never runs minutes behind the game: the player's next action (a key, a press) cuts off
// what is being said, focus moves speak at once, and a message that would wait behind more than
// `maxBacklogSeconds` of queued speech cuts off the queue instead. The speaking rate follows the
// chat speed. Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "platform/speech/SpeechOutput.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dialogue {
class DialogueFragment;
struct Branch;
}  // namespace dialogue

namespace game {

class NpcInfo;
class HoldingButton;
struct DialogueEntryLogged;
struct ChapterEvent;
enum class ChatSpeed;

class SelfVoicing : public engine::Behaviour {
public:
    static constexpr float maxBacklogSeconds = 20.0f;
    // What a voice says in one second at the normal rate (counted in bytes of text, near enough).
    static constexpr float charactersPerSecond = 15.0f;

    // Every utterance, as it is made (the speech log). Empty: none.
    std::function<void(const std::string& utterance)> speechLog;
    // Every utterance too, for the page around the game (ScreenMirror). Empty: none.
    std::function<void(const std::string& utterance)> mirror;
    // Opens the desktop's speech service the first time reading aloud is on (empty: never; headless
    // runs and tests). A null answer is not asked again.
    std::function<std::unique_ptr<platform::ISpeechOutput>()> openOutput;
    // The service spoken through (set by openOutput, or by a test).
    std::unique_ptr<platform::ISpeechOutput> output;

    // Says `text` (made speakable first): logs it and speaks it while reading aloud. `interrupt`
    // cuts off what is being said.
    void Say(std::string_view text, bool interrupt = false);
    // Stops the voice (the player acted); nothing is logged.
    void Interrupt();
    // The interlude's countdown as its page shows it now (nothing when no countdown shows).
    void SpeakCountdown();
    // What a control the keyboard reached says (at once, cutting off what is being said).
    void SpeakFocus(std::string_view label);
    // A first tap marked a hold control ("Send with a tap"): what the second tap does.
    void SpeakMarked(const HoldingButton& button);
    // The voice of the running game (the latest one started), or null.
    static SelfVoicing* Current();

    // Rich text as a voice reads it: emoji by name, tags left out, runs of blanks as one space.
    static std::string Speakable(std::string_view richText);
    // The name a voice gives an emoji sprite ("emoji/heart_eyes" -> "heart eyes").
    static std::string EmojiName(std::string_view spriteName);
    // "Two replies: 1, Yes. 2, No." (in the story's language).
    static std::string OptionsUtterance(const std::vector<std::string>& options);
    // The speech rate for a chat speed (-100 … 100; 0 for normal).
    static int RateFor(ChatSpeed speed);
    // The utterance of a logged entry ("Maya: …", a photo's description after it).
    static std::string EntryUtterance(const NpcInfo& thread, const DialogueEntryLogged& entry, bool threadOnScreen);
    // What an option reads (its menu text or its text, a price when it has one to pay).
    static std::string OptionText(const dialogue::Branch& branch);
    // The description the story gives a photo ("Photo.NAME"), empty when none.
    static std::string PhotoDescription(const std::string& photo);

    // Seconds of speech estimated to wait in the voice (tests).
    float Backlog() const { return backlog; }
    bool Speaking() const { return output != nullptr && readingAloud; }

    ~SelfVoicing() override;

protected:
    void Start() override;
    void Update() override;

private:
    void OnEntryLogged(NpcInfo& thread, const DialogueEntryLogged& entry);
    void OnChapter(const ChapterEvent& event);
    void WatchTyping();
    void WatchOptions();
    void WatchZodirid();
    void FollowSettings();
    void WatchPlayerActions();

    struct ThreadState {
        bool writing = false;
        std::string options;  // the signature of the options last spoken
    };
    std::unordered_map<const NpcInfo*, ThreadState> threads;
    const dialogue::DialogueFragment* popupSpoken = nullptr;
    const void* pageSpoken = nullptr;
    bool readingAloud = false;
    bool outputAsked = false;
    int rate = 0;
    std::string language;
    float backlog = 0;
    bool attached = false;
};

}  // namespace game
