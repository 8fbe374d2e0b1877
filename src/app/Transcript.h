// The QA transcript: every chat-log entry, as it is logged, written as one line
//   thread<TAB>time<TAB>type<TAB>speaker<TAB>text
// (type Conversant, Player, Thought or Zodirid; text after tag replacement; tabs and line breaks in
// texts become spaces). The file is started afresh and flushed after every line.
//
// Beside the chat log it writes a line when the player answers a Zodirid popup or page (type
// ZodiridPopup or ZodiridFS, no time, text: the popup's or page's text, " -> ", the answer: the
// response, the typed name, or "(continue)") and when a photo unlocks (type Photo, text: the
// photo's name); the thread is the conversation receiving messages then (empty before the first).
//
// Every change of the gold-kiss balance adds a line of type Currency, with the new balance as
// speaker and "+N key" or "-N key" as text (thread and time empty).
//
// Every reported step of an advertisement adds a line of type Ad, with the format as speaker and
// "placement / outcome / reward" as text (thread and time empty).
// Every way to answer the screen starts offering adds a line of type Offered (see OfferLine).
// Each interlude adds a line of type Chapter when its page opens and one of type Unlocked when its
// chapter is unlocked (see ChapterLine).
#pragma once

#include "game/story/DialogueEntryLogged.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

namespace platform {
class ILocalNotifications;
struct NotificationEvent;
}  // namespace platform
namespace dialogue {
class ArticyDatabase;
class DialogueFragment;
}  // namespace dialogue
namespace game {
class AdsManager;
struct AdReport;
class ConversationDisplayManager;
class ConversationManagerArticy;
class HardCurrencyManager;
class MediaContentManager;
class ChaptersManager;
class NpcInfo;
class SaveInCloudManager;
struct ChapterEvent;
class EndingsManager;
struct EndingEvent;
}  // namespace game

namespace app {

struct ScreenOffer;

class Transcript {
public:
    // Also writes a line for every notification scheduled, shown, cancelled or handed over:
    //   Notification<TAB>game seconds<TAB>Scheduled|Shown|Cancelled|HandedOver|Failed<TAB>id<TAB>title: text (in N s)
    // (`gameTime` gives the game seconds of the line, `wallTime` the clock the notification times use).
    void AttachNotifications(platform::ILocalNotifications& service, std::function<double()> gameTime,
                             std::function<double()> wallTime);
    static std::string NotificationLine(const platform::NotificationEvent& event, double gameTime, double wallTime);

    // False (with `error` set) when the file cannot be written.
    bool Open(const std::string& path, std::string* error);
    // Writes a line for every entry the manager logs from now on, every answered popup and page,
    // and every photo `media` unlocks (the thread: the one `screen` shows).
    void Attach(game::ConversationManagerArticy& conversations, const dialogue::ArticyDatabase& database,
                game::MediaContentManager* media = nullptr, game::ConversationDisplayManager* screen = nullptr);
    // Writes a Currency line for every change of the balance from now on.
    void AttachCurrency(game::HardCurrencyManager& currency);
    // The Currency line for one change (without the line break).
    static std::string CurrencyLine(int32_t newBalance, int64_t change, std::string_view reason);
    // Writes a line when an interlude opens and when its chapter is unlocked.
    void AttachChapters(game::ChaptersManager& chapters);

    // Writes a line for every cloud event from now on: "\t\tCloud\t<what>\t<detail>" (what: upload,
    // compare, choice, download, sign-in, delete).
    void AttachCloud(game::SaveInCloudManager& cloud);

    // The line for one entry (without the line break).
    static std::string Line(const game::NpcInfo& thread, const game::DialogueEntryLogged& entry,
                            const dialogue::ArticyDatabase& database);
    static const char* TypeName(game::MessageType type);
    // The line of an answered popup or page.
    static std::string ZodiridLine(const std::string& thread, game::MessageType type,
                                   const dialogue::DialogueFragment& shown, const std::string& answer);
    // Writes an "Ad" line for every ad step the manager reports from now on.
    void AttachAds(game::AdsManager& ads);
    static std::string AdLine(const game::AdReport& report);
    // The line of a chapter event:
    //   interlude<TAB><TAB>Chapter<TAB>number<TAB>title                 when the page opens
    //   interlude<TAB>2026-10-25T23:00:00Z<TAB>Unlocked<TAB>number<TAB>wait|paid|free
    // (the time of an unlock is the internet time of that moment, UTC; empty when none was known).
    static std::string ChapterLine(const game::ChapterEvent& event);
    // Writes a line when the ending screen shows: <TAB><TAB>Ending<TAB>found/total<TAB>title.
    void AttachEndings(game::EndingsManager& endings);
    static std::string EndingLine(const game::EndingEvent& event);

    // The line of a way to answer that the screen starts offering:
    //   thread<TAB>story time<TAB>Offered<TAB>count<TAB>first option's text
    // (a popup's or page's thread is ZodiridPopup or ZodiridFS).
    static std::string OfferLine(const ScreenOffer& offer, const std::string& storyTime);
    void WriteOffer(const ScreenOffer& offer, const std::string& storyTime) { Write(OfferLine(offer, storyTime)); }
    bool IsOpen() const { return out.is_open(); }

private:
    void Write(const std::string& line);
    std::ofstream out;
};

}  // namespace app
