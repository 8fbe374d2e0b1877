// The dialogue runtime's log hook. The runtime knows nothing of the engine, so it reports
// bad content (a missing localisation key, a division by zero in a script, a flow loop)
// through this hook; the game installs a sink that forwards to its own log at start-up.
// Without a sink, lines go to standard error. Lines carry the "[Dialogue]" channel prefix.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <string_view>

namespace dialogue {

enum class LogLevel { Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

// Installs the sink (an empty function restores standard error). Call on the main thread before
// the runtime is used; returns the previous sink so tests can restore it.
LogSink SetLogSink(LogSink sink);

void LogLine(LogLevel level, std::string_view text);

template <class... Args>
void LogWarning(fmt::format_string<Args...> f, Args&&... args) {
    LogLine(LogLevel::Warning, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void LogError(fmt::format_string<Args...> f, Args&&... args) {
    LogLine(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace dialogue
