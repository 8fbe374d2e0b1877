/*
 * Sends each log line to two places: standard error through spdlog, with control characters
 * escaped, and the live LogCapture objects, which get the text as written. Log::Write is the way
 * in, gated by two atomic flags: one drops the line altogether, the other silences only the
 * console. Captures join a shared list when constructed and leave it when destroyed. Write takes
 * the list's lock first and then each capture's own, so code holding a capture's lock must not
 * log.
 */
#include "engine/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>

namespace engine {
namespace {

std::atomic<bool> enabled{true};
std::atomic<bool> console{true};

std::mutex& CapturesMutex() {
    static std::mutex m;
    return m;
}
std::vector<LogCapture*>& Captures() {
    static std::vector<LogCapture*> c;
    return c;
}

spdlog::logger& Console() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto l = std::make_shared<spdlog::logger>("zodirid", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
        l->set_pattern("%^%L%$ %v");
        l->set_level(spdlog::level::info);
        return l;
    }();
    return *logger;
}

}  // namespace

std::string PrintableText(std::string_view text, bool keepLineBreaks) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, since a plain char may be signed: the bytes of UTF-8 text would then be
        // negative and pass the < 0x20 test.
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && !(keepLineBreaks && c == '\n')) || c == 0x7f) {
            out += fmt::format("\\x{0:02x}", c);
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            out += fmt::format("\\u{0:04x}", static_cast<unsigned char>(text[++i]));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void Log::Write(LogLevel level, std::string_view text) {
    if (!enabled.load(std::memory_order_relaxed)) return;
    if (console.load(std::memory_order_relaxed)) {
        const std::string printable = PrintableText(text);
        switch (level) {
            // The text goes in as an argument, not as the format, so braces in a message print as
            // they are.
            case LogLevel::Info: Console().info("{}", printable); break;
            case LogLevel::Warning: Console().warn("{}", printable); break;
            case LogLevel::Error: Console().error("{}", printable); break;
        }
    }
    std::lock_guard lock(CapturesMutex());
    for (LogCapture* c : Captures()) c->Append(level, text);
}

void Log::SetEnabled(bool on) { enabled = on; }
bool Log::IsEnabled() { return enabled.load(std::memory_order_relaxed); }
void Log::SetConsoleOutput(bool on) { console = on; }

LogCapture::LogCapture() {
    std::lock_guard lock(CapturesMutex());
    Captures().push_back(this);
}

// Needs the list's lock, so it waits for a Write that is still appending to this capture.
LogCapture::~LogCapture() {
    std::lock_guard lock(CapturesMutex());
    auto& c = Captures();
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

std::vector<LogRecord> LogCapture::Records() const {
    std::lock_guard lock(mutex);
    return records;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const { return Count(level, text) > 0; }

bool LogCapture::Contains(std::string_view text) const {
    std::lock_guard lock(mutex);
    return std::any_of(records.begin(), records.end(),
                       [&](const LogRecord& r) { return r.text.find(text) != std::string::npos; });
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
    std::lock_guard lock(mutex);
    return static_cast<int>(std::count_if(records.begin(), records.end(), [&](const LogRecord& r) {
        return r.level == level && r.text.find(text) != std::string::npos;
    }));
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex);
    records.clear();
}

void LogCapture::Append(LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex);
    records.push_back({level, std::string(text)});
}

}  // namespace engine
