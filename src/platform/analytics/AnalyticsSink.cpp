// The analytics sinks (see AnalyticsSink.h). Sections: privacy, the JSONL sink, the HTTP sink.
#include "platform/analytics/AnalyticsSink.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>

#include "engine/Files.h"
#include "engine/Log.h"

namespace platform {

namespace fs = std::filesystem;

// ---- privacy ----

namespace {

// Created on first use, so it does not depend on the initialisation order of other static objects.
// The set is shared by all sinks, and registering a value twice has no further effect.
std::set<std::string>& Secrets() {
    static std::set<std::string> secrets;
    return secrets;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values other than EOF, and a plain char can be
    // negative for non-ASCII bytes, hence the cast to unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// Matches any part of the name, ignoring case. "AuthToken" matches, but so does "token_count", so
// a harmless parameter with such a name is left out of events too.
bool AnalyticsPrivacy::IsCredentialName(std::string_view name) {
    const std::string lower = Lower(name);
    for (std::string_view word : {"password", "passwd", "secret", "token", "credential", "authorization", "api_key"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

void AnalyticsPrivacy::RegisterSecret(const std::string& value) {
    // An empty string is found in every text, so registering one would mask every string value.
    if (!value.empty()) Secrets().insert(value);
}

void AnalyticsPrivacy::ClearSecrets() {
    Secrets().clear();
}

// Builds the one JSON object that both sinks store, so the privacy rules are applied before
// anything reaches a file or a request.
nlohmann::ordered_json AnalyticsPrivacy::EventObject(std::string_view service, std::string_view name,
                                                     const AnalyticsParams& params, const std::string& userId,
                                                     const engine::DateTime& utcTime) {
    // One registered secret anywhere in a text replaces the whole text, not just the matching
    // part.
    auto masked = [](const std::string& text) {
        for (const auto& secret : Secrets())
            if (text.find(secret) != std::string::npos) return std::string("[removed]");
        return text;
    };
    // Explicitly an object, so an event without parameters writes {} and not null.
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (const auto& param : params) {
        // A plain reference, not a structured binding: older compilers cannot capture those in the lambda.
        const std::string& key = param.first;
        // The parameter is dropped with its key; masking applies only to values under other names.
        if (IsCredentialName(key)) continue;
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // An empty variant becomes JSON null, strings pass through the mask, and the
                // remaining types are stored unchanged.
                if constexpr (std::is_same_v<T, std::monostate>)
                    p[key] = nullptr;
                else if constexpr (std::is_same_v<T, std::string>)
                    p[key] = masked(v);
                else
                    p[key] = v;
            },
            param.second);
    }
    // ordered_json keeps insertion order, so the order of these assignments is the order of fields
    // in each line. user_id is absent, not empty, when no user is known.
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["service"] = std::string(service);
    line["event"] = masked(std::string(name));
    line["time"] = utcTime.ToIso8601();
    if (!userId.empty()) line["user_id"] = masked(userId);
    line["params"] = std::move(p);
    return line;
}

// ---- the JSONL sink ----

JsonlAnalyticsSink::JsonlAnalyticsSink(JsonlSinkOptions o, std::function<engine::DateTime()> n)
    : options(std::move(o)), localNow(std::move(n)) {
    // The caller may supply a clock; without one the local system time is used.
    if (!localNow) localNow = [] { return engine::DateTime::Now(); };
}

JsonlAnalyticsSink::~JsonlAnalyticsSink() {
    // The count of dropped events exists only in memory and would be lost here if it were not
    // written.
    WriteDroppedNote();
}

std::string JsonlAnalyticsSink::FileFor(const engine::DateTime& localDay) const {
    // Year, month and day are zero-padded, so sorting by name sorts by date. PruneOldFiles()
    // depends on this and on the fixed length of the name.
    return engine::Files::Combine(options.directory, "events-" + localDay.Format("yyyy-MM-dd") + ".jsonl");
}

// Runs before each event and returns early while the day is unchanged. On a new day, or the first
// event of a run, it switches files and resets the per-day counters.
void JsonlAnalyticsSink::StartDay(const engine::DateTime& now) {
    const std::string file = FileFor(now);
    if (file == currentFile) return;
    // Must precede the change of currentFile, so the note lands in the file of the day whose
    // events it counts.
    WriteDroppedNote();
    currentFile = file;
    droppedToday = 0;
    warnedFull = false;
    engine::Files::CreateDirectories(options.directory);
    std::error_code ec;
    // A restart on the same day continues from the size already on disk, so the daily limit holds
    // across runs. An error, such as a file not yet created, counts as zero.
    const auto size = fs::file_size(file, ec);
    currentSize = ec ? 0 : size;
    // Comes after currentFile is set, because pruning must leave the new day's file alone.
    PruneOldFiles();
}

void JsonlAnalyticsSink::AppendLine(const std::string& line) {
    const std::string text = line + '\n';
    if (!engine::Files::AppendBytes(currentFile, {reinterpret_cast<const uint8_t*>(text.data()), text.size()})) {
        // Shares its flag with the size limit warning, so at most one of the two is logged per day
        // file. The size is not advanced for a line that failed.
        if (!warnedFull) engine::Log::Warning("[Analytics] Cannot write {0}: events are not kept.", currentFile);
        warnedFull = true;
        return;
    }
    currentSize += line.size() + 1;
}

void JsonlAnalyticsSink::LogEvent(std::string_view name, const AnalyticsParams& params) {
    // One clock reading serves both the file name and the event time, but the file follows the
    // local day and the time is in UTC. At UTC+2, an event at 00:30 on the 5th goes into the file
    // of the 5th with a time of 22:30 on the 4th.
    const engine::DateTime now = localNow();
    StartDay(now);
    const std::string line =
        AnalyticsPrivacy::EventObject(options.service, name, params, userId, now.ToUniversalTime()).dump();
    // The extra 1 is the newline. With a limit of 1000 and 900 bytes used, a line of 99 still fits
    // exactly and one of 100 is counted as dropped. A shorter event later in the day may still be
    // written.
    if (currentSize + line.size() + 1 > options.maxBytesPerDay) {
        if (!warnedFull)
            engine::Log::Warning("[Analytics] {0} reached its size limit ({1} bytes): further events of the day are counted, not written.",
                                 currentFile, options.maxBytesPerDay);
        warnedFull = true;
        ++droppedToday;
        return;
    }
    AppendLine(line);
}

void JsonlAnalyticsSink::WriteDroppedNote() {
    if (droppedToday == 0 || currentFile.empty()) return;
    nlohmann::ordered_json note = {{"service", options.service},
                                   {"event", "events_dropped"},
                                   {"time", engine::DateTime::UtcNow().ToIso8601()},
                                   {"params", {{"count", droppedToday}}}};
    AppendLine(note.dump());  // the note itself may pass the bound by one line
    // Each note covers only the drops since the previous one. If 3 are noted at a flush and 2 more
    // follow, the next note says 2, and the day's total is the sum.
    droppedToday = 0;
}

// Events are appended as they are logged, so only the dropped count can be pending.
void JsonlAnalyticsSink::Flush() {
    WriteDroppedNote();
}

void JsonlAnalyticsSink::PruneOldFiles() {
    std::error_code ec;
    std::vector<std::string> days;
    // The error-code forms make an unreadable directory end the loop instead of throwing.
    for (fs::directory_iterator it(options.directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only names of the exact shape FileFor() produces are candidates for deletion: 7
        // characters of prefix, 10 of date and 6 of extension make 23.
        if (name.size() == 23 && name.starts_with("events-") && name.ends_with(".jsonl") &&
            it->path().string() != fs::path(currentFile).string())
            days.push_back(name);
    }
    std::sort(days.begin(), days.end());
    // the current day's file counts among those kept
    const size_t keep = static_cast<size_t>(std::max(1, options.maxDayFiles) - 1);
    // Written as i + keep to avoid an unsigned underflow when there are fewer files than may be
    // kept. With maxDayFiles 7, keep is 6, so of 9 older files the first 3 are removed. A setting
    // of 1 or less leaves only the current file.
    for (size_t i = 0; i + keep < days.size(); ++i) fs::remove(fs::path(options.directory) / days[i], ec);
}

// ---- the HTTP sink ----

struct HttpAnalyticsSink::State {
    // The number identifies an event even after others were dropped from the front, which a
    // position in the queue could not. Numbers are not saved; a new run assigns them afresh.
    struct Queued {
        uint64_t seq;
        std::string line;
    };
    std::deque<Queued> queue;
    uint64_t nextSeq = 1;
    uint64_t droppedUnreported = 0;
    // At most one batch is on its way at a time.
    bool inFlight = false;
    // Lifts the batch size and age conditions. It stays set while a request is in flight or a
    // retry wait is running, and is cleared when a batch is built.
    bool flushRequested = false;
    // The time last passed to Tick(). The other methods and the reply callback use it as their
    // clock.
    double now = 0.0;
    double oldestAt = -1.0;  // time the oldest unsent event was queued (this run)
    double nextAttemptAt = 0.0;
    // Zero means that the last attempt did not fail.
    double retryWait = 0.0;
    bool warnedFull = false;
};

namespace {

std::string ReadText(const std::string& path) {
    auto text = engine::Files::ReadAllText(path);
    return text ? *text : std::string();
}

}  // namespace

HttpAnalyticsSink::HttpAnalyticsSink(HttpSinkOptions o, std::shared_ptr<IWebRequests> w)
    : options(std::move(o)), web(std::move(w)), state(std::make_shared<State>()) {
    queueFile = engine::Files::Combine(options.queueDirectory, "queue.jsonl");
    stateFile = engine::Files::Combine(options.queueDirectory, "queue-state.json");
    // What an earlier run left: the queued events (the newest `maxQueuedEvents` of them) and the
    // dropped count not yet reported.
    size_t bad = 0;
    std::string text = ReadText(queueFile);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        if (!nlohmann::json::accept(line)) {
            ++bad;  // a line cut by a crash while it was appended
            continue;
        }
        state->queue.push_back({state->nextSeq++, std::move(line)});
    }
    // Parsing with exceptions off turns a missing or damaged file into a value that is not an
    // object, and the count then starts at zero.
    nlohmann::json saved = nlohmann::json::parse(ReadText(stateFile), nullptr, false);
    if (saved.is_object() && saved.contains("dropped") && saved["dropped"].is_number_unsigned())
        state->droppedUnreported = saved["dropped"].get<uint64_t>();
    // Applies the current limit to an older, longer queue. With 12 events and a limit of 10, the 2
    // oldest go and the count rises by 2.
    while (state->queue.size() > options.maxQueuedEvents) {
        state->queue.pop_front();
        ++state->droppedUnreported;
    }
    if (bad > 0) engine::Log::Warning("[Analytics] {0} damaged lines skipped in {1}.", bad, queueFile);
    // Rewriting removes damaged and trimmed lines and restores a missing final newline. Without
    // that, the next appended event would run into a line that was cut short.
    if (bad > 0 || !state->queue.empty()) Persist();
    // Their real age is unknown, so they count as queued at time zero of the Tick() clock.
    if (!state->queue.empty()) state->oldestAt = 0.0;
}

HttpAnalyticsSink::~HttpAnalyticsSink() = default;

size_t HttpAnalyticsSink::Queued() const {
    return state->queue.size();
}
uint64_t HttpAnalyticsSink::DroppedUnreported() const {
    return state->droppedUnreported;
}
bool HttpAnalyticsSink::InFlight() const {
    return state->inFlight;
}

// Writes the whole queue and the dropped count through temporary files. It is needed whenever
// events leave the queue, since appending can only add them.
void HttpAnalyticsSink::Persist() {
    engine::Files::CreateDirectories(options.queueDirectory);
    std::string text;
    for (const auto& q : state->queue) text += q.line + '\n';
    engine::Files::ReplaceFileSafely(queueFile, "", queueFile + ".tmp",
                                     std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    const std::string s = nlohmann::json{{"dropped", state->droppedUnreported}}.dump();
    engine::Files::ReplaceFileSafely(stateFile, "", stateFile + ".tmp",
                                     std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

void HttpAnalyticsSink::LogEvent(std::string_view name, const AnalyticsParams& params) {
    std::string line =
        AnalyticsPrivacy::EventObject(options.service, name, params, userId, engine::DateTime::UtcNow()).dump();
    bool rewrite = false;
    if (state->queue.size() >= options.maxQueuedEvents) {
        if (!state->warnedFull)
            engine::Log::Warning("[Analytics] The queue for {0} is full ({1} events): the oldest are dropped.",
                                 options.collectorUrl, options.maxQueuedEvents);
        state->warnedFull = true;
        // Makes room for one event: at a limit of 1000, a full queue falls to 999 before the new
        // event is added. The test for an empty queue ends the loop when the limit is 0.
        while (state->queue.size() >= options.maxQueuedEvents && !state->queue.empty()) {
            state->queue.pop_front();
            ++state->droppedUnreported;
        }
        rewrite = true;
    }
    // The age belongs to the oldest event, so later events do not postpone sending.
    if (state->queue.empty() || state->oldestAt < 0.0) state->oldestAt = state->now;
    state->queue.push_back({state->nextSeq++, line});
    // The file still holds the events just dropped, so it must be rewritten; otherwise appending
    // one line is enough.
    if (rewrite) {
        Persist();
    } else {
        engine::Files::CreateDirectories(options.queueDirectory);
        const std::string text = line + '\n';
        engine::Files::AppendBytes(queueFile, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }
}

void HttpAnalyticsSink::Flush() {
    state->flushRequested = true;
    // Cuts short a retry wait: with the next attempt at 40 and the time at 25, it becomes 25.
    // retryWait is kept, so another failure goes on doubling from where it was.
    state->nextAttemptAt = std::min(state->nextAttemptAt, state->now);
    // At once: the app is pausing or quitting, and no further frame may come (a page being closed).
    Tick(state->now);
}

// Sends one batch when enough events wait, the oldest is old enough, or a flush was requested. The
// events stay in the queue and on disk until the collector confirms them.
void HttpAnalyticsSink::Tick(double nowSeconds) {
    State& s = *state;
    s.now = nowSeconds;
    if (s.inFlight || s.queue.empty() || !web) return;
    if (nowSeconds < s.nextAttemptAt) return;
    const bool full = s.queue.size() >= options.batchSize;
    const bool old = s.oldestAt >= 0.0 && nowSeconds - s.oldestAt >= options.flushIntervalSeconds;
    if (!full && !old && !s.flushRequested) return;
    s.flushRequested = false;

    const size_t count = std::min(options.batchSize, s.queue.size());
    // The doubled braces are fmt's escape for literal ones. The queued lines are already JSON, so
    // they are joined as text without parsing them again.
    std::string body = fmt::format("{{\"service\":{0},\"dropped\":{1},\"events\":[",
                                   nlohmann::json(options.service).dump(), s.droppedUnreported);
    for (size_t i = 0; i < count; ++i) {
        if (i) body += ',';
        body += s.queue[i].line;
    }
    body += "]}";
    // A sequence number is kept instead of a count because a full queue may drop events during the
    // request. If 1 to 50 were sent and 1 to 5 dropped meanwhile, removing up to 50 takes the
    // other 45, while removing 50 entries would lose 5 unsent events.
    const uint64_t lastSeq = s.queue[count - 1].seq;
    const uint64_t reportedDropped = s.droppedUnreported;

    WebRequest request;
    request.method = "POST";
    request.url = options.collectorUrl;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = std::move(body);
    request.keepalive = true;  // a batch sent as the app leaves still goes
    // Set before Send(), so that a reply delivered inside that call is not overwritten and sending
    // blocked for good.
    s.inFlight = true;
    // The sink owns the state, so once it is destroyed the lock fails and the callback returns
    // before using the captured `this`.
    std::weak_ptr<State> weak = state;
    web->Send(request, [this, weak, lastSeq, reportedDropped](const WebResponse& response) {
        auto st = weak.lock();
        if (!st) return;
        st->inFlight = false;
        if (!response.ok) {
            // Each failure in a row doubles the wait up to the maximum. With a first wait of 5 s
            // and a maximum of 60 s, the waits are 5, 10, 20, 40, 60 and then 60 again.
            st->retryWait = st->retryWait <= 0.0 ? options.firstRetrySeconds
                                                 : std::min(options.maxRetrySeconds, st->retryWait * 2.0);
            st->nextAttemptAt = st->now + st->retryWait;
            engine::Log::Warning("[Analytics] Sending to the collector failed ({0}): {1} events kept, next try in {2} s.",
                                 response.error, st->queue.size(), st->retryWait);
            return;
        }
        st->retryWait = 0.0;
        st->nextAttemptAt = 0.0;
        // Events dropped while the batch was on its way were older still: only the sent ones go.
        while (!st->queue.empty() && st->queue.front().seq <= lastSeq) st->queue.pop_front();
        // Only the number the batch reported is subtracted. If 3 were reported and the count has
        // since grown to 5, 2 remain for the next batch. The minimum prevents an unsigned
        // underflow.
        st->droppedUnreported -= std::min(st->droppedUnreported, reportedDropped);
        st->warnedFull = false;
        // The age of the remaining events restarts now, so a partial batch waits another full
        // interval unless a flush is requested.
        st->oldestAt = st->queue.empty() ? -1.0 : st->now;
        // Until this write the file still lists the sent events, and a run that ended before it
        // would send them again next time.
        Persist();
    });
}

}  // namespace platform
