// Push messages from an inbox and a drop folder (see PushInbox.h).
#include "platform/messaging/PushInbox.h"

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Time.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

namespace platform {

namespace {

// Takes push messages from a drop folder and a web inbox, puts them through the same checks and
// hands new ones to the receiver, while a lasting record of ids keeps a message from being applied
// twice. Start makes the first poll and Poll repeats it as each source falls due; both sources end
// in Deliver, which passes over ids already applied or seen in this run. Delivery records nothing
// for good: the receiver must call Claim and apply the message only if that returns true.
constexpr uint64_t kMaxMessageBytes = 64 * 1024;

// Each field's type is tested before get<std::string>(), which throws on a mismatch. A missing or
// non-text "from" is no error: the sender stays empty and the calling source fills in its own
// name.
std::optional<PushMessage> MessageFromJson(const nlohmann::json& j, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<PushMessage> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!j.is_object()) return fail("a message must be a JSON object");
    if (!j.contains("id") || !j["id"].is_string() || j["id"].get<std::string>().empty())
        return fail("a message needs a text \"id\"");
    PushMessage m;
    m.id = j["id"].get<std::string>();
    if (m.id.size() > 200) return fail("the message id is longer than 200 characters");
    if (j.contains("from") && j["from"].is_string()) m.sender = j["from"].get<std::string>();
    if (!j.contains("data") || !j["data"].is_object()) return fail("message \"" + m.id + "\" has no \"data\" object");
    for (const auto& [key, value] : j["data"].items()) {
        // One value that is not a text refuses the whole message: {"a": "1", "b": 2} fails at b,
        // and the a already copied is dropped with m.
        if (!value.is_string()) return fail("message \"" + m.id + "\": data \"" + key + "\" is not a text");
        m.data[key] = value.get<std::string>();
    }
    return m;
}

}  // namespace

std::optional<PushMessage> ParsePushMessage(const std::string& json, std::string* error) {
    // With exceptions turned off, bad JSON comes back as a discarded value instead of throwing.
    nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded()) {
        if (error) *error = "not JSON";
        return std::nullopt;
    }
    return MessageFromJson(j, error);
}

// ---- applied ids ----

namespace {

std::string JournalPath(const std::string& file) {
    return file + ".added";
}

}  // namespace

// Loads the main file or, if that is damaged, its backup, and adds the journal to whichever was
// read. An empty path leaves an empty, usable record that lives in memory only.
AppliedPushIds::AppliedPushIds(std::string f) : file(std::move(f)) {
    if (file.empty()) return;
    // Three answers: true for a list that was read, false for no file, and an empty optional for a
    // damaged one. A missing main file is a normal first run, so it must not be mistaken for
    // damage.
    auto readFrom = [this](const std::string& path) {
        if (!engine::Files::FileExists(path)) return std::optional<bool>(false);
        auto text = engine::Files::ReadAllText(path);
        nlohmann::json j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        if (!j.is_object() || !j.contains("Applied") || !j["Applied"].is_array()) return std::optional<bool>();
        for (const auto& e : j["Applied"])
            if (e.is_object() && e.contains("Id") && e["Id"].is_string()) ids.insert(e["Id"].get<std::string>());
        return std::optional<bool>(true);
    };
    auto readJournal = [this] {
        // A line cut short by a crash was never a successful claim: it is passed over.
        auto text = engine::Files::ReadAllText(JournalPath(file));
        if (!text) return;
        // Without a closing newline, the next append would run into this fragment; Record sees the
        // flag and starts with a newline.
        journalTorn = !text->empty() && text->back() != '\n';
        size_t from = 0;
        while (from < text->size()) {
            size_t end = text->find('\n', from);
            if (end == std::string::npos) break;
            nlohmann::json id = nlohmann::json::parse(text->substr(from, end - from), nullptr, false);
            if (id.is_string()) ids.insert(id.get<std::string>());
            // Lines that hold no id count too, as the limit is on the journal's length. A journal
            // of "a", a newline and an unfinished "b gives one id, a count of 1 and a torn flag.
            ++journalLines;
            from = end + 1;
        }
    };
    auto main = readFrom(file);
    if (main.has_value()) {
        readJournal();
        return;
    }
    engine::Log::Error("[Push] {0} is damaged; reading its backup.", file);
    auto backup = readFrom(file + ".bak");
    // Here a missing file is not enough: beside a damaged main file it would pass for a first run,
    // and every earlier id would be forgotten.
    if (backup.has_value() && *backup) {
        readJournal();
        return;
    }
    engine::Log::Error("[Push] No readable record of the push messages applied: no push gift is applied until {0} "
                       "is mended or removed.",
                       file);
    readable = false;
}

bool AppliedPushIds::Contains(const std::string& id) const {
    return ids.count(id) != 0;
}

// Writes the shape the constructor reads, such as {"Applied": [{"Id": "gift-1"}]}. The set is a
// parameter so that a first claim can be written before it enters ids.
bool AppliedPushIds::WriteWhole(const std::set<std::string>& all, std::string* error) {
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& i : all) list.push_back({{"Id", i}});
    const std::string text = nlohmann::json{{"Applied", list}}.dump(1);
    auto r = engine::Files::ReplaceFileSafely(file, file + ".bak", file + ".tmp",
                                              {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    if (!r && error) *error = r.error;
    return static_cast<bool>(r);
}

// Disk comes first and memory second: an id that could not be written stays out of ids, so a later
// claim may try it again.
bool AppliedPushIds::Record(const std::string& id) {
    if (!readable || ids.count(id)) return false;
    if (file.empty()) {
        ids.insert(id);
        return true;
    }
    engine::Files::CreateDirectories(engine::Files::DirectoryName(file));
    std::string error;
    bool recorded = false;
    if (!engine::Files::FileExists(file)) {
        // The first claim makes the file itself.
        std::set<std::string> next = ids;
        next.insert(id);
        recorded = WriteWhole(next, &error);
    } else {
        // dump() escapes a newline inside an id, so one id always fills exactly one line.
        const std::string line = (journalTorn ? "\n" : "") + nlohmann::json(id).dump() + "\n";
        const engine::FileResult appended = engine::Files::AppendBytes(
            JournalPath(file), {reinterpret_cast<const uint8_t*>(line.data()), line.size()}, /*flush=*/true);
        recorded = static_cast<bool>(appended);
        if (!recorded) error = appended.error;
        if (recorded) ++journalLines, journalTorn = false;
    }
    if (!recorded) {
        engine::Log::Error("[Push] Could not record push message \"{0}\" as applied ({1}): it is not applied.", id,
                           error);
        return false;
    }
    ids.insert(id);
    if (journalLines >= kJournalLimit) {
        // The file takes the journal in; were this to fail, the journal still holds every id.
        if (WriteWhole(ids, &error) && engine::Files::Delete(JournalPath(file))) journalLines = 0;
    }
    return true;
}

// ---- the inbox ----

PushInbox::PushInbox(PushInboxOptions o) : options(std::move(o)), applied(options.appliedFile) {
    if (!options.inboxUrl.empty() && !IsSecureOrLocalAddress(options.inboxUrl)) {
        engine::Log::Warning("[Push] The inbox address {0} is not https: it is not polled.", options.inboxUrl);
        options.inboxUrl.clear();
    }
}

double PushInbox::Now() const {
    return options.clock ? options.clock() : engine::Time::RealtimeSinceStartup();
}

// Set the handlers before this call: a message delivered without one still counts as seen and does
// not come again in this run. Both due times are set to now, so Poll reads both sources at once.
void PushInbox::Start() {
    if (started) return;
    started = true;
    if (onTokenReceived) onTokenReceived("local-inbox");
    nextScan = nextFetch = Now();
    Poll();
}

void PushInbox::Poll() {
    if (!started) return;
    const double now = Now();
    if (!options.dropFolder.empty() && now >= nextScan) {
        // Counted from now, not from the missed due time, so a late frame causes no burst: due at
        // 10, polled at 13, next at 15 with a 2 second interval. Set before the scan, so a handler
        // that calls Poll does not start another.
        nextScan = now + options.dropFolderSeconds;
        ScanDropFolder();
    }
    if (!options.inboxUrl.empty() && options.web && !fetching && now >= nextFetch) {
        nextFetch = now + options.inboxSeconds;
        FetchInbox();
    }
}

bool PushInbox::Claim(const std::string& id) {
    return applied.Record(id);
}

// True means go on to the next message, also for a duplicate, which uses up none of the cap. With
// a cap of 50, the 51st new message returns false and stays out of seen, so the next round skips
// the first fifty and reaches it.
bool PushInbox::Deliver(const PushMessage& message, size_t& handedOn) {
    if (applied.Contains(message.id) || seen.count(message.id)) return true;
    // Past the cap, the message waits for the next scan or fetch.
    if (handedOn >= options.maxMessagesPerPoll) return false;
    seen.insert(message.id);
    ++handedOn;
    if (onMessageReceived) onMessageReceived(message);
    return true;
}

void PushInbox::ScanDropFolder() {
    std::error_code ec;
    if (options.dropFolder.empty() || !std::filesystem::is_directory(options.dropFolder, ec)) return;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(options.dropFolder, ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory order is unspecified; sorting by path fixes which messages go first when the cap
    // cuts a scan short.
    std::sort(files.begin(), files.end());
    size_t handedOn = 0;
    for (const auto& path : files) {
        const std::string name = path.string();
        std::string error;
        auto bytes = engine::Files::ReadAllBytes(name, &error, kMaxMessageBytes);
        std::optional<PushMessage> message;
        if (bytes) message = ParsePushMessage(std::string(bytes->begin(), bytes->end()), &error);
        if (!message) {
            // A bad file is read again at every scan, so a mended one is picked up, but it is
            // reported only once per run.
            if (badFilesSeen.insert(name).second)
                engine::Log::Warning("[Push] {0} is not a push message ({1}): ignored.", name, error);
            continue;
        }
        if (message->sender.empty()) message->sender = "drop folder";
        if (!Deliver(*message, handedOn)) break;
    }
}

void PushInbox::FetchInbox() {
    fetching = true;
    const std::string url = options.inboxUrl;
    std::weak_ptr<bool> token = alive;
    options.web->Get(url, [this, url, token](const WebResponse& r) {
        // This must come before any use of a member: once the inbox is destroyed, `this` dangles
        // and only the captured copies may be touched.
        if (token.expired()) return;
        // Cleared before the answer is checked, so a failed fetch does not block the next one.
        fetching = false;
        if (!r.ok) {
            engine::Log::Warning("[Push] The inbox {0} did not answer: {1}", url, r.error);
            return;
        }
        nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
        if (!j.is_array()) {
            engine::Log::Warning("[Push] The inbox {0} answered something other than a list of messages.", url);
            return;
        }
        size_t handedOn = 0;
        for (const auto& item : j) {
            std::string error;
            auto message = MessageFromJson(item, &error);
            if (!message) {
                engine::Log::Warning("[Push] A message of the inbox is ignored: {0}", error);
                continue;
            }
            if (message->sender.empty()) message->sender = "inbox";
            if (!Deliver(*message, handedOn)) break;
        }
    });
}

}  // namespace platform
