// Internet time for a run (see InternetTime.h).
#include "app/InternetTime.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace app {

using engine::DateTime;

// Only the exact lower-case words match; anything else has to parse as an instant. On failure the
// result is empty and the message is written only if `error` is not null.
std::optional<InternetTimeSetting> ParseInternetTime(const std::string& text, std::string* error) {
    InternetTimeSetting setting;
    if (text == "offline") {
        setting.kind = InternetTimeSetting::Kind::Offline;
        return setting;
    }
    if (text == "real") {
        setting.kind = InternetTimeSetting::Kind::Real;
        return setting;
    }
    std::string why;
    const auto instant = DateTime::Parse(text, &why);
    // A successful parse is not enough: the text must also start with a digit and be at least as
    // long as a plain date such as 2024-05-01.
    if (!instant || text.size() < 10 || !std::isdigit(static_cast<unsigned char>(text[0]))) {
        if (error) *error = "--internet-time: expected offline, real or an ISO 8601 instant, got \"" + text + "\"";
        return std::nullopt;
    }
    setting.kind = InternetTimeSetting::Kind::Simulated;
    setting.start = instant->Kind() == engine::DateTimeKind::Utc ? *instant : instant->ToUniversalTime();
    return setting;
}

bool IsKnownTimeZone(const std::string& zone) {
    // The name is appended to the zoneinfo folder below, so ".." could lead out of it.
    if (zone.empty() || zone.size() > 200 || zone.find("..") != std::string::npos) return false;
    // TZ allows a leading colon: ":Europe/Paris" is looked up as "Europe/Paris". An absolute path
    // is refused because joining it would replace the folder.
    std::string name = zone.front() == ':' ? zone.substr(1) : zone;
    if (name.empty() || name.front() == '/') return false;
    std::error_code ignored;
    if (std::filesystem::is_regular_file(std::filesystem::path("/usr/share/zoneinfo") / name, ignored)) return true;
    // A POSIX rule: a name of three or more letters followed by an offset.
    size_t letters = 0;
    while (letters < name.size() && std::isalpha(static_cast<unsigned char>(name[letters]))) ++letters;
    // "CET-1" passes with three letters and then '-'; what follows that character is not checked.
    return letters >= 3 && letters < name.size() &&
           (std::isdigit(static_cast<unsigned char>(name[letters])) || name[letters] == '-' || name[letters] == '+');
}

// Changes the zone for the whole process; tzset makes the C library read the new TZ.
void UseTimeZone(const std::string& zone) {
    setenv("TZ", zone.c_str(), 1);
    tzset();
}

SimulatedInternetClock::SimulatedInternetClock(DateTime start, std::function<double()> seconds,
                                               platform::MainThreadPoster poster)
    : startUtc(start.Kind() == engine::DateTimeKind::Utc ? start : start.ToUniversalTime()),
      realSeconds(std::move(seconds)),
      post(std::move(poster)) {
    origin = realSeconds ? realSeconds() : 0.0;
}

DateTime SimulatedInternetClock::Now() const {
    // With origin 5, a reading of 12 and offset 60, the clock shows start plus 67 seconds. Without
    // a seconds source only `offset` moves it.
    const double elapsed = (realSeconds ? realSeconds() : 0.0) - origin + offset;
    return startUtc.AddSeconds(elapsed);
}

// The clock must be owned by a shared_ptr; otherwise the weak pointer is empty and `done` is never
// called.
void SimulatedInternetClock::Get(const std::string&, platform::WebCallback done) {
    ++requests;
    // The answer is read when it is delivered, as a service answers when the request reaches it.
    // Held weakly: an answer still queued when the run ends is dropped.
    std::weak_ptr<SimulatedInternetClock> weak = weak_from_this();
    auto answer = [weak, done = std::move(done)] {
        auto self = weak.lock();
        if (!self) return;
        platform::WebResponse response;
        if (self->offline) {
            response.error = "Couldn't resolve host name (offline)";
        } else {
            response.ok = true;
            response.status = 200;
            response.body = self->Now().ToIso8601();
        }
        if (done) done(response);
    };
    // Without a poster, `done` runs before Get returns.
    if (post)
        post(std::move(answer));
    else
        answer();
}

}  // namespace app
