/*
 * Turns what the game's managers report into tab-separated lines and appends them to one text
 * stream. The Attach functions register callbacks that capture this object, and the static line
 * builders hold the formats, so a line can be built without an open file. Open has to succeed
 * first for lines to reach a file. The callbacks run whenever a manager raises its event, so the
 * transcript must stay alive and in place as long as those managers can raise one.
 */
#include "app/Transcript.h"

#include "app/ScreenOffers.h"
#include "dialogue/Database.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/economy/AdsManager.h"
#include "game/chapters/ChaptersManager.h"
#include "game/chapters/EndingsManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/Utilities.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/MediaContentManager.h"
#include "game/ui/ZodiridFSManager.h"
#include "game/ui/ZodiridPopupManager.h"
#include "platform/notifications/LocalNotifications.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace app {

namespace {
// Tabs separate the columns and a line break ends the record, so a stray one would shift or split
// a line. Each character is swapped singly: "a\r\nb" becomes "a", two spaces, "b".
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

// Falls back to the technical name when the display name is empty, and returns an empty string for
// a fragment without a speaker, which leaves the column blank.
std::string SpeakerOf(const dialogue::DialogueFragment& fragment) {
    dialogue::Entity* who = fragment.SpeakerEntity();
    if (!who) return {};
    return who->DisplayName().empty() ? who->TechnicalName : who->DisplayName();
}

std::string ReceivingThread(const game::ConversationManagerArticy& conversations) {
    return conversations.lastConversant ? conversations.lastConversant->GetNode()->Name() : std::string();
}
}  // namespace

// Binary mode keeps '\n' as one byte on Windows too. `error` may be null; the result still tells
// whether the open worked.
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
    // An entry whose object is not found, or is not a dialogue fragment, still gets its line:
    // speaker and text stay empty and the five columns remain.
    if (auto* fragment = object ? object->As<dialogue::DialogueFragment>() : nullptr) {
        if (dialogue::Entity* who = fragment->SpeakerEntity()) {
            speaker = who->DisplayName();
            if (speaker.empty()) speaker = who->TechnicalName;
        }
        text = game::Utilities::ReplaceTagsInPlainText(fragment->Text());
    }
    return OneLine(thread.GetNode()->Name()) + '\t' + entry.Time + '\t' + TypeName(entry.Type) + '\t' +
           OneLine(speaker) + '\t' + OneLine(text);
}

// The two tabs after the thread leave the time column empty. Tags are replaced in the shown text
// but not in the answer. Shown "Your name?" with answer "Ana" gives "Your name? -> Ana"; an empty
// answer gives "Your name? -> (continue)".
std::string Transcript::ZodiridLine(const std::string& thread, game::MessageType type,
                                    const dialogue::DialogueFragment& shown, const std::string& answer) {
    const std::string text = game::Utilities::ReplaceTagsInPlainText(shown.Text()) + " -> " + (answer.empty() ? "(continue)" : answer);
    return OneLine(thread) + "\t\t" + TypeName(type) + '\t' + OneLine(SpeakerOf(shown)) + '\t' + OneLine(text);
}

std::string Transcript::OfferLine(const ScreenOffer& offer, const std::string& storyTime) {
    return OneLine(offer.where) + '\t' + storyTime + "\tOffered\t" + std::to_string(offer.count) + '\t' +
           OneLine(offer.firstText);
}

// This assigns the manager's callback instead of adding to a list, so it replaces a handler set
// earlier, and a later assignment would end the Cloud lines.
void Transcript::AttachCloud(game::SaveInCloudManager& cloud) {
    cloud.onCloudEvent = [this](const std::string& what, const std::string& detail) {
        Write("\t\tCloud\t" + OneLine(what) + '\t' + OneLine(detail));
    };
}

void Transcript::Write(const std::string& line) {
    // Tests the stream's error state, not whether a file is open. On a stream that was never
    // opened, the first write sets that state and later calls return here.
    if (!out) return;
    out << line << '\n';
    out.flush();
}

void Transcript::Attach(game::ConversationManagerArticy& conversations, const dialogue::ArticyDatabase& database,
                        game::MediaContentManager* media, game::ConversationDisplayManager* screen) {
    // The listeners keep this pointer, the reference to `database` and the `screen` pointer, so
    // all three must outlive them. The popup and page managers are looked up now: one that is
    // still null at this call gets no listener.
    game::ConversationManagerArticy* cm = &conversations;
    // The story the game runs when the entry is logged (--watch-story puts a new one in place).
    conversations.entryLoggedListeners.push_back(
        [this, cm, &database](game::NpcInfo& thread, const game::DialogueEntryLogged& entry) {
            Write(Line(thread, entry, cm->Database() ? *cm->Database() : database));
        });
    if (conversations.zodiridPopupManager)
        conversations.zodiridPopupManager->onPopupAnswered.AddListener(
            [this, cm](dialogue::DialogueFragment* shown, const std::string& answer) {
                if (shown) Write(ZodiridLine(ReceivingThread(*cm), game::MessageType::ZodiridPopup, *shown, answer));
            });
    if (media)
        media->onPhotoUnlocked.AddListener([this, screen](const std::string& name) {
            // The photo shows in the thread on screen.
            game::NpcInfo* shown = screen ? screen->currentConversationDisplayed : nullptr;
            // The thread is read when the photo unlocks, not when the listener is added. Without a
            // screen or a displayed conversation the column is empty.
            Write(OneLine(shown ? shown->GetNode()->Name() : std::string()) + "\t\tPhoto\t\t" + OneLine(name));
        });
    if (conversations.zodiridFSManager)
        conversations.zodiridFSManager->onPageAnswered.AddListener(
            [this, cm](dialogue::DialogueFragment* shown, const std::string& answer) {
                if (shown) Write(ZodiridLine(ReceivingThread(*cm), game::MessageType::ZodiridFS, *shown, answer));
            });
}

std::string Transcript::NotificationLine(const platform::NotificationEvent& event, double gameTime, double wallTime) {
    std::string what;
    if (event.kind != platform::NotificationEvent::Kind::Cancelled) {
        // Whole seconds left until the notification fires, never below zero. A fire time of 1060.4
        // at clock 1000 gives 60; one already past gives 0. With 0.0 as first argument, std::max
        // also turns a rounded -0.0 into plain 0.
        const double in = std::max(0.0, std::round(event.notification.fireTime - wallTime));
        what = OneLine(event.notification.title) + ": " + OneLine(event.notification.text) +
               fmt::format(" (in {0:.0f} s)", in);
    }
    // Here the first column holds the word Notification instead of a thread. A cancelled event has
    // an empty last column.
    return fmt::format("Notification\t{0:.1f}\t{1}\t{2}\t{3}", gameTime, platform::NotificationEventName(event.kind),
                       event.id, what);
}

void Transcript::AttachNotifications(platform::ILocalNotifications& service, std::function<double()> gameTime,
                                     std::function<double()> wallTime) {
    // Both clocks are copied into the listener and called at each event. An empty function counts
    // as 0, so without `wallTime` the delay is measured from zero.
    service.listeners.push_back([this, gameTime, wallTime](const platform::NotificationEvent& e) {
        Write(NotificationLine(e, gameTime ? gameTime() : 0.0, wallTime ? wallTime() : 0.0));
    });
}

std::string Transcript::CurrencyLine(int32_t newBalance, int64_t change, std::string_view reason) {
    // The sign is written apart from the magnitude: -5 becomes "-" and "5", and a change of 0
    // reads "+0". An empty reason adds no trailing space.
    std::string text = (change >= 0 ? "+" : "-") + std::to_string(change >= 0 ? change : -change);
    if (!reason.empty()) text += " " + std::string(reason);
    return std::string("\t\tCurrency\t") + std::to_string(newBalance) + '\t' + OneLine(text);
}

void Transcript::AttachCurrency(game::HardCurrencyManager& currency) {
    currency.balanceListeners.push_back([this](int32_t newBalance, int64_t change, std::string_view reason) {
        Write(CurrencyLine(newBalance, change, reason));
    });
}

std::string Transcript::AdLine(const game::AdReport& report) {
    return fmt::format("\t\tAd\t{0}\t{1} / {2} / {3}", report.format, report.placement, report.outcome, report.reward);
}

void Transcript::AttachAds(game::AdsManager& ads) {
    ads.onAdReport.AddListener([this](const game::AdReport& report) {
        if (!out) return;
        out << AdLine(report) << '\n';
        out.flush();
    });
}

std::string Transcript::ChapterLine(const game::ChapterEvent& event) {
    const bool opened = event.kind == game::ChapterEvent::Kind::Opened;
    std::string time;
    // MinValue stands for an unknown internet time and leaves the column empty, as does an opened
    // page. Other values are brought to UTC first, because the format below appends a literal Z
    // whatever the value's kind.
    if (!opened && event.internetTime != engine::DateTime::MinValue()) {
        const engine::DateTime utc = event.internetTime.Kind() == engine::DateTimeKind::Utc
                                         ? event.internetTime
                                         : event.internetTime.ToUniversalTime();
        time = utc.Format("yyyy-MM-dd'T'HH:mm:ss'Z'");
    }
    return OneLine(event.techName) + '\t' + time + '\t' + (opened ? "Chapter" : "Unlocked") + '\t' +
           std::to_string(event.chapterNumber) + '\t' +
           OneLine(opened ? game::Utilities::ReplaceTagsInPlainText(event.title) : event.how);
}

std::string Transcript::EndingLine(const game::EndingEvent& event) {
    // The found/total pair takes the speaker column: the second of five endings reads "2/5".
    return fmt::format("\t\tEnding\t{0}/{1}\t{2}", event.found, event.total,
                       OneLine(game::Utilities::ReplaceTags(event.title)));
}

void Transcript::AttachEndings(game::EndingsManager& endings) {
    endings.endingListeners.push_back([this](const game::EndingEvent& event) {
        if (!out) return;
        out << EndingLine(event) << '\n';
        out.flush();
    });
}

void Transcript::AttachChapters(game::ChaptersManager& chapters) {
    chapters.chapterListeners.push_back([this](const game::ChapterEvent& event) {
        if (!out) return;
        out << ChapterLine(event) << '\n';
        out.flush();
    });
}

}  // namespace app
