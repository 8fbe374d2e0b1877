// The game's log: three levels, one on/off switch for the whole log, and capture for tests.
//
// Messages carry their own channel prefix ("[Save] ...") as part of the text: log lines are data
// the game owns, so callers write them out exactly. Safe to call from any thread.
#pragma once

#include <fmt/format.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogRecord {
    LogLevel level;
    std::string text;
};

// `text` safe to print on a terminal: control characters (C0 but the line break when
// `keepLineBreaks`, DEL, and the C1 range) become "\xNN" / "\u00NN", so a save or a story cannot
// move the cursor, clear the screen or retitle the window; everything else is unchanged.
std::string PrintableText(std::string_view text, bool keepLineBreaks = true);

class Log {
public:
    static void Write(LogLevel level, std::string_view text);

    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    template <class... Args>
    static void Info(fmt::format_string<Args...> f, Args&&... args) {
        if (IsEnabled()) Write(LogLevel::Info, fmt::format(f, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void Warning(fmt::format_string<Args...> f, Args&&... args) {
        if (IsEnabled()) Write(LogLevel::Warning, fmt::format(f, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void Error(fmt::format_string<Args...> f, Args&&... args) {
        if (IsEnabled()) Write(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
    }

    // The whole log on or off (the hub's `buildWithDebugLogs`). Off drops every line, captured or not.
    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    // Printing to standard error (on by default). Tests and tools that print their own output turn it off.
    static void SetConsoleOutput(bool enabled);
};

// Collects every line logged while it lives (nested captures each see every line).
// Tests use it to assert that a given line was logged:
//     engine::LogCapture log;
//     ...;
//     EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Couldn't find entity speaking!"));
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A copy of the lines so far, in order.
    std::vector<LogRecord> Records() const;
    // True when some line of that level contains `text`.
    bool Contains(LogLevel level, std::string_view text) const;
    // True when some line of any level contains `text`.
    bool Contains(std::string_view text) const;
    // How many lines of that level contain `text`.
    int Count(LogLevel level, std::string_view text) const;
    void Clear();

    // Called by the log for each line.
    void Append(LogLevel level, std::string_view text);

private:
    mutable std::mutex mutex;
    std::vector<LogRecord> records;
};

}  // namespace engine
