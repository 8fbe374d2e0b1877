// SelfVoicing; see SelfVoicing.h. Sections: texts, saying, watching the game.
#include "game/ui/SelfVoicing.h"

#include "dialogue/Database.h"
#include "dialogue/Features.h"
#include "dialogue/FlowPlayer.h"
#include "dialogue/Localization.h"
#include "dialogue/Objects.h"
#include "engine/Time.h"
#include "engine/input/Input.h"
#include "game/chapters/ChaptersManager.h"
#include "game/chapters/InterludeTemplate.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/ReadingComfort.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/story/Utilities.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/ZodiridFSManager.h"
#include "game/ui/ZodiridPopupManager.h"
#include "game/services/LocalisationManager.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <array>

namespace game {

// ---- texts ----

namespace {

// The story's text of an interface key with "{0}"… filled in, or `fallback` (English) without one.
std::string VoiceText(std::string_view key, std::string_view fallback, const std::vector<std::string>& parameters = {}) {
    // The key is used only when the current localization has it, so a story without that text
    // still gets the English words rather than a bare key.
    const dialogue::Localization* loc = dialogue::Localization::Default();
    std::string text = loc && loc->HasKey(key) ? loc->Localize(key) : std::string(fallback);
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string token = "{" + std::to_string(i) + "}";
        // The search resumes after the inserted text, so a parameter that contains its own token,
        // such as "{0}" put in for "{0}", is not replaced again without end.
        for (size_t at = 0; (at = text.find(token, at)) != std::string::npos; at += parameters[i].size())
            text.replace(at, token.size(), parameters[i]);
    }
    return text;
}

// Picture characters a story may type as they are, with the names a voice gives them.
struct NamedEmoji {
    // `utf8` holds the whole byte sequence as it stands in a text. `name` is both the English
    // words spoken and the last part of the "Emoji." key looked up first.
    std::string_view utf8, name;
};
// The array size must equal the number of entries. A missing one would leave an empty `utf8`,
// which matches at any position without moving forward, and the loop in Speakable would not end.
// The first match wins. The two hearts share their first three bytes, and both read "heart"
// because Speakable skips a selector left after the short one.
constexpr std::array<NamedEmoji, 24> kNamedEmoji{{
    {"\xF0\x9F\x98\x8D", "heart eyes"},      {"\xF0\x9F\x98\x82", "tears of joy"},
    {"\xF0\x9F\x98\x8A", "smile"},           {"\xF0\x9F\x98\x80", "grin"},
    {"\xF0\x9F\x98\x85", "sweat smile"},     {"\xF0\x9F\x98\xB1", "scream"},
    {"\xF0\x9F\x99\x84", "eye roll"},        {"\xF0\x9F\x98\xA2", "crying"},
    {"\xF0\x9F\x98\x89", "wink"},            {"\xF0\x9F\x98\xB3", "flushed"},
    {"\xF0\x9F\xA5\xB6", "cold"},            {"\xF0\x9F\x91\x8B", "wave"},
    {"\xF0\x9F\x91\x8D", "thumbs up"},       {"\xF0\x9F\x8F\xA0", "house"},
    {"\xF0\x9F\x9A\x97", "car"},             {"\xF0\x9F\x93\xB7", "camera"},
    {"\xE2\x9D\xA4\xEF\xB8\x8F", "heart"},   {"\xE2\x9D\xA4", "heart"},
    {"\xF0\x9F\x94\xA5", "fire"},            {"\xF0\x9F\x98\xAD", "sobbing"},
    {"\xF0\x9F\x99\x8F", "folded hands"},    {"\xF0\x9F\x98\x98", "kiss"},
    {"\xF0\x9F\x8C\x99", "moon"},            {"\xE2\x9C\xA8", "sparkles"},
}};

// The value of `name=` in a tag's inside ("sprite name=emoji/wave" -> "emoji/wave").
std::string_view TagValue(std::string_view inside, std::string_view name) {
    // A tag without the attribute gives an empty view. The result points into the caller's text,
    // so it must not outlive that text.
    const size_t at = inside.find(name);
    if (at == std::string_view::npos) return {};
    std::string_view value = inside.substr(at + name.size());
    if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
        const char quote = value.front();
        value.remove_prefix(1);
        // A missing closing quote makes find return npos, and substr then takes the rest of the
        // tag.
        return value.substr(0, value.find(quote));
    }
    // An unquoted value ends at the first blank, so "name=emoji/wave tint=1" gives "emoji/wave".
    return value.substr(0, value.find_first_of(" \t"));
}

// Sets a word off with one blank on each side, so "Hi" followed by a wave picture and "Bob" reads
// "Hi wave Bob". Speakable takes the blank off again at the end of the text and before
// punctuation.
void AppendWord(std::string& out, std::string_view word) {
    if (word.empty()) return;
    if (!out.empty() && out.back() != ' ') out += ' ';
    out += word;
    out += ' ';
}

}  // namespace

// Only the part after the last slash counts. "emoji/heart_eyes" looks up "Emoji.heart_eyes", with
// the underscore kept in the key, and falls back to "heart eyes".
std::string SelfVoicing::EmojiName(std::string_view spriteName) {
    std::string_view base = spriteName;
    if (const size_t slash = base.rfind('/'); slash != std::string_view::npos) base.remove_prefix(slash + 1);
    std::string name(base);
    std::replace(name.begin(), name.end(), '_', ' ');
    return VoiceText("Emoji." + std::string(base), name);
}

// Walks the bytes once: a tag is skipped or named, a listed picture is named, and other bytes are
// copied with blanks collapsed. Say applies it to text that already went through it in
// EntryUtterance or OptionText, so its output has to stay unchanged by a second pass in ordinary
// text.
std::string SelfVoicing::Speakable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            const size_t close = text.find('>', i);
            // A '<' with no '>' after it is not a tag; it falls through and is copied as a plain
            // character.
            if (close != std::string_view::npos) {
                const std::string_view inside = text.substr(i + 1, close - i - 1);
                // rfind with position 0 tests only the start of the tag. Sprites are the one kind
                // of tag that leaves a word behind.
                if (inside.rfind("sprite", 0) == 0) AppendWord(out, EmojiName(TagValue(inside, "name=")));
                i = close + 1;
                continue;
            }
        }
        bool named = false;
        for (const NamedEmoji& e : kNamedEmoji)
            if (text.compare(i, e.utf8.size(), e.utf8) == 0) {
                // Both the name and its trailing blank go in here, so a run of three pictures
                // reads as three separate words.
                AppendWord(out, VoiceText("Emoji." + std::string(e.name), e.name));
                i += e.utf8.size();
                // A variation selector after the picture says nothing.
                if (text.compare(i, 3, "\xEF\xB8\x8F") == 0) i += 3;
                named = true;
                break;
            }
        if (named) continue;
        // Tabs and line breaks count as blanks. A blank is copied only after a non-blank, which
        // drops leading ones and turns "a \n b" into "a b".
        const char c = text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
        if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
        ++i;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // No blank before punctuation left behind by a tag ("Yes <sprite …>!" -> "Yes wave!").
    for (size_t at = 0; (at = out.find(' ', at)) != std::string::npos;) {
        // After an erase `at` stays put, since the next character has moved into its place;
        // otherwise it steps past the blank so the loop ends.
        if (at + 1 < out.size() && std::string_view(".,!?;").find(out[at + 1]) != std::string_view::npos)
            out.erase(at, 1);
        else
            ++at;
    }
    return out;
}

// Builds one sentence per option, so the voice pauses between them: {"Always", "What now?"}
// becomes "Two replies: 1, Always. 2, What now?".
std::string SelfVoicing::OptionsUtterance(const std::vector<std::string>& options) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kCounts{{
        {"VoiceRepliesOne", "One reply:"},
        {"VoiceRepliesTwo", "Two replies:"},
        {"VoiceRepliesThree", "Three replies:"},
        {"VoiceRepliesFour", "Four replies:"},
    }};
    const size_t n = options.size();
    // The test for n >= 1 comes first because n - 1 would wrap around for an empty list. Zero
    // options and five or more use the "{0} replies:" form.
    std::string out = n >= 1 && n <= kCounts.size()
                          ? VoiceText(kCounts[n - 1].first, kCounts[n - 1].second)
                          : VoiceText("VoiceRepliesMany", "{0} replies:", {std::to_string(n)});
    for (size_t i = 0; i < n; ++i) {
        std::string option = options[i];
        // A full stop is added only where the option does not end its own sentence, and an empty
        // option gets none.
        if (!option.empty() && std::string_view(".!?").find(option.back()) == std::string_view::npos) option += '.';
        out += " " + std::to_string(i + 1) + ", " + option;
    }
    return out;
}

// Positive rates are faster and negative ones slower. Say turns the same number into seconds, so
// new values here also change how soon its queue counts as full.
int SelfVoicing::RateFor(ChatSpeed speed) {
    switch (speed) {
        case ChatSpeed::Relaxed: return -30;
        case ChatSpeed::Calm: return -15;
        case ChatSpeed::Normal: return 0;
        case ChatSpeed::Brisk: return 20;
        case ChatSpeed::Fast: return 45;
        case ChatSpeed::Instant: return 70;
    }
    // Reached only by a value outside the enumerators, which speaks at the normal rate.
    return 0;
}

std::string SelfVoicing::PhotoDescription(const std::string& photo) {
    const dialogue::Localization* loc = dialogue::Localization::Default();
    const std::string key = "Photo." + photo;
    // Returns an empty string when the story has no text for the photo, which EntryUtterance uses
    // to choose the undescribed wording.
    return loc && loc->HasKey(key) ? Speakable(Utilities::ReplaceTags(loc->Localize(key))) : std::string();
}

namespace {
std::string WriterOf(const dialogue::DialogueFragment& fragment) {
    dialogue::Entity* who = fragment.SpeakerEntity();
    if (!who) return {};
    // An entity without a display name is announced by its technical name; a fragment without a
    // speaker gives an empty writer, and the callers then leave out the "name: " part.
    return who->DisplayName().empty() ? who->TechnicalName : who->DisplayName();
}

std::string ThreadName(const NpcInfo& thread) {
    // Tries the entity's display name, then the localized first name, and ends with the node's
    // name when neither can be had.
    if (thread.entity && !thread.entity->DisplayName().empty()) return thread.entity->DisplayName();
    const dialogue::Localization* loc = dialogue::Localization::Default();
    if (loc && !thread.firstNameLocaKey.empty() && loc->HasKey(thread.firstNameLocaKey))
        return loc->Localize(thread.firstNameLocaKey);
    return thread.GetNode()->Name();
}

dialogue::DialogueFragment* FragmentNamed(const std::string& techName) {
    GameManager* hub = GameManager::instance;
    // Each link may be null, for example before the managers exist. The result is also null when
    // the named object is not a dialogue fragment.
    dialogue::ArticyDatabase* db = hub && hub->conversationManager ? hub->conversationManager->Database() : nullptr;
    dialogue::ArticyObject* object = db ? db->FindObject(techName) : nullptr;
    return object ? object->As<dialogue::DialogueFragment>() : nullptr;
}
}  // namespace

// Puts the parts in the order thread, writer, text, photo. An entry whose fragment cannot be found
// gives an empty string, which Say drops without logging.
std::string SelfVoicing::EntryUtterance(const NpcInfo& thread, const DialogueEntryLogged& entry, bool threadOnScreen) {
    dialogue::DialogueFragment* fragment = FragmentNamed(entry.EntryTechName);
    if (!fragment) return {};
    std::string out;
    // Only group threads need their own name: in a one-to-one thread the writer already tells the
    // listener whose thread it is.
    if (!threadOnScreen && thread.isGroupedConversation) out = ThreadName(thread) + ", ";
    const std::string writer = WriterOf(*fragment);
    const std::string text = Speakable(Utilities::ReplaceTags(fragment->Text()));
    out += writer.empty() ? text : writer + ": " + text;
    if (auto* media = fragment->GetFeature<dialogue::Feature_Media_ContentFeature>())
        if (!media->Picture_Name().empty()) {
            // A photo without a description is still announced, so the listener knows that
            // something was shown.
            const std::string description = PhotoDescription(media->Picture_Name());
            if (!out.empty() && std::string_view(".!?:").find(out.back()) == std::string_view::npos) out += '.';
            out += ' ' + (description.empty() ? VoiceText("VoicePhotoUndescribed", "A photo.")
                                              : VoiceText("VoicePhoto", "Photo: {0}", {description}));
        }
    return out;
}

// Shared by threads, popups and pages. A branch that does not lead to a dialogue fragment gives an
// empty string, which still takes up a number in OptionsUtterance.
std::string SelfVoicing::OptionText(const dialogue::Branch& branch) {
    auto* fragment = branch.Target ? branch.Target->As<dialogue::DialogueFragment>() : nullptr;
    if (!fragment) return {};
    // The menu text is the short form made for a button; the full text stands in when there is
    // none.
    std::string text = Speakable(Utilities::ReplaceTags(fragment->MenuText().empty() ? fragment->Text() : fragment->MenuText()));
    auto* choices = fragment->GetFeature<dialogue::Feature_ChoicesFeature>();
    GameManager* hub = GameManager::instance;
    // Without a price key, or without the manager that turns the key into an amount, the option is
    // read with no price.
    if (!choices || choices->Choice_Price().empty() || !hub || !hub->hardCurrencyManager) return text;
    const int32_t price = hub->hardCurrencyManager->GetHCFromKey(choices->Choice_Price());
    const auto& paid = hub->conversationManager ? hub->conversationManager->paidChoicesTechNames : nullptr;
    // A choice paid for earlier is free to pick again, so its price must not be read. The list
    // holds the technical names of the fragments.
    const bool alreadyPaid = paid && std::find(paid->begin(), paid->end(), fragment->TechnicalName) != paid->end();
    if (price > 0 && !alreadyPaid) {
        // The price joins the sentence, so its full stop goes first: "Stay." at a price of 12
        // becomes "Stay, for 12 gold kisses".
        if (!text.empty() && text.back() == '.') text.pop_back();
        text += ", " + VoiceText("VoicePrice", "for {0} gold kisses", {std::to_string(price)});
    }
    return text;
}

// ---- saying ----

void SelfVoicing::Say(std::string_view text, bool interrupt) {
    std::string utterance = Speakable(text);
    if (utterance.empty()) return;
    if (speechLog) speechLog(utterance);
    if (mirror) mirror(utterance);
    if (!Speaking()) return;
    // Estimates how long the voice needs, from bytes and rate. 45 bytes take 3 s at rate 0, about
    // 1.6 s at 45 (divided by 1.9) and 3.9 s at -30 (times 1.3).
    const float seconds = static_cast<float>(utterance.size()) / charactersPerSecond *
                          (rate >= 0 ? 1.0f / (1.0f + rate / 50.0f) : 1.0f - rate / 100.0f);
    // A voice never runs minutes behind: what waits is dropped rather than queued further.
    if (interrupt || backlog + seconds > maxBacklogSeconds) {
        // With 18 s waiting, a 3 s utterance would make 21, over the limit of 20, so it cuts in
        // and the backlog restarts at 3. An utterance longer than 20 s on its own cuts in even
        // when nothing waits.
        interrupt = true;
        backlog = 0;
    }
    backlog += seconds;
    output->Say(utterance, interrupt);
}

void SelfVoicing::Interrupt() {
    // The estimate must go to zero together with the voice's queue, or later messages would count
    // speech that no longer waits and cut in too early.
    backlog = 0;
    if (Speaking()) output->Stop();
}

void SelfVoicing::SpeakFocus(std::string_view label) {
    Say(label, true);
}

namespace {
// Kept in a function so the pointer exists from its first use; Start sets it and the destructor
// clears it.
SelfVoicing*& CurrentVoice() {
    static SelfVoicing* current = nullptr;
    return current;
}
}  // namespace

SelfVoicing* SelfVoicing::Current() {
    return CurrentVoice();
}

SelfVoicing::~SelfVoicing() {
    // A newer voice may have taken the place already, and destroying the older one must leave that
    // one current.
    if (CurrentVoice() == this) CurrentVoice() = nullptr;
}

void SelfVoicing::SpeakMarked(const HoldingButton& button) {
    const ResponseButtonTemplate* response = button.GetComponent<ResponseButtonTemplate>();
    // The price is named only when the second tap would really spend something; a free or already
    // paid reply gets the plain wording, as does a hold control that is no reply.
    if (response && response->choicePrice > 0 && !response->AlreadyPaid())
        Say(VoiceText("VoiceTapAgainToPay", "Once more to pay {0} gold kisses", {std::to_string(response->choicePrice)}), true);
    else
        Say(VoiceText("VoiceTapAgain", "Once more to send"), true);
}

void SelfVoicing::SpeakCountdown() {
    GameManager* hub = GameManager::instance;
    InterludeTemplate* interlude = hub && hub->chaptersManager ? hub->chaptersManager->interludeScreen : nullptr;
    // An inactive label may still hold old text, so the countdown is read only while its page
    // shows it.
    if (!interlude || !interlude->countdownLabel || !interlude->countdownLabel->GetNode()->ActiveInHierarchy()) return;
    Say(interlude->countdownLabel->Text(), true);
}

// ---- watching the game ----

void SelfVoicing::Start() {
    // Comes before the early return, so this voice becomes the current one even when no
    // GameManager exists yet.
    CurrentVoice() = this;
    GameManager* hub = GameManager::instance;
    if (!hub || attached) return;
    // Guards against adding the listeners twice, which would speak every message two times.
    attached = true;
    // The destructor does not take the listeners out of the managers' lists, so they hold a handle
    // and test it before each call instead of capturing `this`.
    engine::Handle<SelfVoicing> self = this;
    if (hub->conversationManager)
        hub->conversationManager->entryLoggedListeners.push_back(
            [self](NpcInfo& thread, const DialogueEntryLogged& entry) {
                if (self) self->OnEntryLogged(thread, entry);
            });
    if (hub->chaptersManager)
        hub->chaptersManager->chapterListeners.push_back([self](const ChapterEvent& event) {
            if (self) self->OnChapter(event);
        });
}

void SelfVoicing::OnEntryLogged(NpcInfo& thread, const DialogueEntryLogged& entry) {
    GameManager* hub = GameManager::instance;
    // Compared by address with the thread of the entry; when no conversation is displayed, each
    // thread counts as off screen.
    const NpcInfo* shown = hub && hub->conversationDisplayManager ? hub->conversationDisplayManager->currentConversationDisplayed : nullptr;
    Say(EntryUtterance(thread, entry, shown == &thread));
    // The message ends this pause: the next typing is a new one.
    threads[&thread].writing = thread.isWriting;
}

void SelfVoicing::OnChapter(const ChapterEvent& event) {
    // Other chapter events stay silent. The title is queued and does not cut off what is being
    // said.
    if (event.kind != ChapterEvent::Kind::Opened) return;
    Say(VoiceText("VoiceChapter", "Chapter {0}: {1}", {std::to_string(event.chapterNumber), Utilities::ReplaceTags(event.title)}));
}

// Polls each thread and speaks only on the change from not writing to writing. A thread seen for
// the first time starts as not writing, so one that is already typing is announced.
void SelfVoicing::WatchTyping() {
    GameManager* hub = GameManager::instance;
    if (!hub || !hub->conversationManager) return;
    for (NpcInfo* npc : hub->conversationManager->npcsInfoArray) {
        ThreadState& state = threads[npc];
        if (npc->isWriting && !state.writing) {
            // In a group the one typing may be a member rather than the thread itself, so that
            // member's name is preferred.
            const NpcInfo* who = npc->writingSpeaker ? npc->writingSpeaker : npc;
            Say(VoiceText("VoiceTyping", "{0} is typing", {ThreadName(*who)}));
        }
        state.writing = npc->isWriting;
    }
}

void SelfVoicing::WatchOptions() {
    GameManager* hub = GameManager::instance;
    if (!hub || !hub->conversationManager) return;
    const NpcInfo* shown = hub->conversationDisplayManager ? hub->conversationDisplayManager->currentConversationDisplayed : nullptr;
    for (NpcInfo* npc : hub->conversationManager->npcsInfoArray) {
        ThreadState& state = threads[npc];
        // Technical names and pause ids stand for the whole set of options, so unchanged ones are
        // not read again each frame.
        std::string signature;
        for (const dialogue::Branch& b : npc->currentResponsesArticy)
            signature += (b.Target ? b.Target->TechnicalName : std::string()) + ';' + std::to_string(b.pauseId) + ';';
        if (signature == state.options) continue;
        // Stored even when the list is empty: that clears the memory, and the same options offered
        // again later are spoken again.
        state.options = signature;
        if (npc->currentResponsesArticy.empty()) continue;
        std::vector<std::string> options;
        for (const dialogue::Branch& b : npc->currentResponsesArticy) options.push_back(OptionText(b));
        // Said without interrupting, so the options wait behind the message that led to them,
        // unless the backlog limit cuts in.
        Say((npc == shown ? std::string() : ThreadName(*npc) + ", ") + OptionsUtterance(options));
    }
}

void SelfVoicing::WatchZodirid() {
    GameManager* hub = GameManager::instance;
    ConversationManagerArticy* cm = hub ? hub->conversationManager : nullptr;
    if (!cm) return;
    auto answers = [](const std::vector<ResponseButtonTemplate*>& buttons) {
        std::vector<std::string> options;
        // Buttons that are hidden or have no target are passed over, so the numbers count just the
        // answers the player can pick now.
        for (ResponseButtonTemplate* b : buttons)
            if (b && b->target && b->GetNode()->ActiveInHierarchy()) options.push_back(OptionText(*b->target));
        return options;
    };
    // Text and answers go out as one utterance, so the backlog limit cannot drop the question and
    // keep its answers.
    auto speakWithAnswers = [this, &answers](const dialogue::DialogueFragment& shown,
                                             const std::vector<ResponseButtonTemplate*>& buttons) {
        std::string text = Utilities::ReplaceTags(shown.Text());
        const std::string writer = WriterOf(shown);
        if (!writer.empty()) text = writer + ": " + text;
        const std::vector<std::string> options = answers(buttons);
        if (!options.empty()) text += ' ' + OptionsUtterance(options);
        Say(text);
    };
    if (ZodiridPopupManager* popups = cm->zodiridPopupManager; popups && popups->popupScreen) {
        ZodiridPopupTemplate* popup = popups->popupScreen;
        // Null while the popup is not waiting. `popupSpoken` then becomes null too, so a fragment
        // that waits again later is read again.
        const dialogue::DialogueFragment* shown = popup->IsWaitingForPlayer() ? popup->shownFragment : nullptr;
        if (shown && shown != popupSpoken) speakWithAnswers(*shown, popup->currentResponses);
        popupSpoken = shown;
    }
    if (ZodiridFSManager* pages = cm->zodiridFSManager; pages && !pages->zodiridFSInstantiated.empty()) {
        // The last page in the list is the one read. It has to have finished its intro, be
        // unanswered and have a fragment.
        ZodiridFSTemplate* page = pages->zodiridFSInstantiated.back();
        const bool waiting = page && page->IntroFinished() && !page->Answered() && page->fragment;
        if (waiting && page != pageSpoken) speakWithAnswers(*page->fragment, page->currentResponses);
        // Changed only while a page waits, so a page that stops waiting for a moment is not read a
        // second time.
        if (waiting) pageSpoken = page;
    }
}

// Brings the voice in line with the settings each frame: opens it on first need, handles switching
// on and off, then passes on rate and language where they changed.
void SelfVoicing::FollowSettings() {
    GameManager* hub = GameManager::instance;
    ReadingComfort* comfort = hub ? hub->readingComfort : nullptr;
    const bool on = comfort && comfort->IsReadAloud();
    if (on && !output && !outputAsked && openOutput) {
        // Set before the call and never cleared, so a service that could not be opened is not
        // asked for again on every frame.
        outputAsked = true;
        output = openOutput();
        rate = 0;
        language.clear();
    }
    if (on != readingAloud) {
        // Switching off has to silence the sentence already under way, not only the ones to come.
        if (!on && output) output->Stop();
        readingAloud = on;
        backlog = 0;
    }
    // Past this point reading aloud is on, which needs a ReadingComfort and so a hub; that is why
    // `hub` is used below without a test.
    if (!Speaking()) return;
    const int wanted = comfort ? RateFor(comfort->GetChatSpeed()) : 0;
    // An empty `language` marks an output that was never set up. Without that test a wanted rate
    // of 0 would equal the initial 0 and not be sent.
    if (wanted != rate || language.empty()) output->SetRate(rate = wanted);
    const std::string current = hub->localisationManager ? hub->localisationManager->CurrentLanguage() : std::string("en");
    if (current != language && !current.empty()) output->SetLanguage(language = current);
}

void SelfVoicing::WatchPlayerActions() {
    const engine::Input& input = engine::Input::Instance();
    // Keys and presses only cut speech off here; what they do in the game is handled elsewhere.
    bool acted = input.PointerWentDown();
    for (engine::Key k : {engine::Key::Back, engine::Key::Return, engine::Key::Tab, engine::Key::Up, engine::Key::Down,
                          engine::Key::Left, engine::Key::Right, engine::Key::Space})
        acted = acted || input.KeyPressed(k);
    if (acted) Interrupt();
}

void SelfVoicing::Update() {
    // Unscaled time is used because the voice talks on at its own pace when game time slows or
    // stops. The estimate stops at zero.
    backlog = std::max(0.0f, backlog - engine::Time::UnscaledDeltaTime());
    FollowSettings();
    // Runs before the three watchers, so a press silences old speech but not what they find to say
    // in this same frame.
    WatchPlayerActions();
    WatchTyping();
    WatchOptions();
    WatchZodirid();
}

}  // namespace game
