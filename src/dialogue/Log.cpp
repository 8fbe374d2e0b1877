// The dialogue runtime's log hook.
#include "dialogue/Log.h"

#include <cstdio>
#include <utility>

namespace dialogue {
namespace {
LogSink& Sink() {
    // Built on first use, so a line logged during another file's static initialisation still finds
    // a constructed sink.
    static LogSink sink;
    return sink;
}
}  // namespace

LogSink SetLogSink(LogSink sink) {
    return std::exchange(Sink(), std::move(sink));
}

void LogLine(LogLevel level, std::string_view text) {
    if (Sink()) {
        Sink()(level, text);
        return;
    }
    const char* tag = level == LogLevel::Error ? "E" : level == LogLevel::Warning ? "W" : "I";
    // The precision bounds the print because a string_view need not end in a null character.
    std::fprintf(stderr, "%s %.*s\n", tag, static_cast<int>(text.size()), text.data());
}

}  // namespace dialogue
