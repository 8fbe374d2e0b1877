// Push messages. This platform has no push service: messages come from an inbox polled over HTTPS
// and from a local drop folder (tests and operators), one JSON object each:
//
//     {"id": "gift-1", "data": {"HardCurrencyOffered": "25", "NameForOffer": "welcome"}}
//
// (data values are texts, as push payloads carry them; "from" may name the sender). The inbox
// answer is a JSON array of such objects, a drop-folder file (*.json) holds one. Every id is
// delivered once per run, and `Claim` records it for good in the data directory, so a message is
// applied once ever, across launches, however often it is seen.
//
//     platform::PushInbox inbox({.dropFolder = dir, .appliedFile = dataDir + "/push_applied.json"});
//     inbox.onMessageReceived = [&](const PushMessage& m) { if (inbox.Claim(m.id)) Apply(m); };
//     inbox.Start();
//     inbox.Poll();   // every frame; scans and fetches at their intervals
//
// Main thread only; web answers arrive on the main thread through IWebRequests.
#pragma once

#include "platform/web/WebRequests.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

struct PushMessage {
    std::string id;
    std::string sender;
    std::map<std::string, std::string> data;
};

// One message from its JSON text; nothing (and `error` set) for anything but an object with a text
// "id" and a "data" object of texts.
std::optional<PushMessage> ParsePushMessage(const std::string& json, std::string* error);

// The ids applied so far, kept in a JSON file (and its backup) in the data directory, with the ids
// recorded since it was last written appended to "<file>.added" (one JSON text a line, flushed
// before a claim succeeds); the file takes them in and the journal goes once it holds
// kJournalLimit of them, so a claim costs one short append, not a rewrite of every id.
class AppliedPushIds {
public:
    static constexpr size_t kJournalLimit = 256;
    explicit AppliedPushIds(std::string file);
    bool Contains(const std::string& id) const;
    // Records the id durably; false when it was there already or could not be written (then it
    // must not be applied: it might be applied again next time).
    bool Record(const std::string& id);
    // Whether the record could be read (a damaged file and backup refuse every claim).
    bool Readable() const { return readable; }

private:
    bool WriteWhole(const std::set<std::string>& all, std::string* error);
    std::string file;
    std::set<std::string> ids;
    size_t journalLines = 0;
    bool journalTorn = false;  // its last line was cut short: the next one starts on a line of its own
    bool readable = true;
};

struct PushInboxOptions {
    std::string dropFolder;         // empty: none
    std::string inboxUrl;           // empty: none; only https (or http on the loopback address)
    IWebRequests* web = nullptr;    // for the inbox address
    std::string appliedFile;        // where applied ids are kept
    double dropFolderSeconds = 2.0;  // scan interval (real seconds of the frame clock)
    double inboxSeconds = 300.0;     // fetch interval
    size_t maxMessagesPerPoll = 50;  // new messages handed on per scan or fetch; the rest wait for the next
    std::function<double()> clock;   // real seconds; default: the frame loop's
};

class PushInbox {
public:
    explicit PushInbox(PushInboxOptions options);

    std::function<void(const std::string& token)> onTokenReceived;
    std::function<void(const PushMessage& message)> onMessageReceived;

    // Hands out the registration token and reads both sources at once.
    void Start();
    void Poll();
    // True exactly once per id, ever: the caller applies the message only then.
    bool Claim(const std::string& id);

    // Reads the drop folder now (tests, QA).
    void ScanDropFolder();

private:
    void FetchInbox();
    // Hands a new message on (at most maxMessagesPerPoll per scan or fetch, counted in `handedOn`);
    // false when the cap is reached and the message waits.
    bool Deliver(const PushMessage& message, size_t& handedOn);
    double Now() const;

    PushInboxOptions options;
    AppliedPushIds applied;
    std::set<std::string> seen;          // delivered this run
    std::set<std::string> badFilesSeen;  // files already reported as bad
    // Web answers that arrive after the inbox is gone find this expired.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    bool started = false, fetching = false;
    double nextScan = 0.0, nextFetch = 0.0;
};

}  // namespace platform
