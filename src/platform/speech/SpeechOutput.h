// SpeechOutput: the desktop's text-to-speech service, for the game's own voice ("Read aloud").
//
//   ISpeechOutput     what the game speaks through: say a text (after what is being said, or cutting
//                     it off), stop everything, set the rate.
//   OpenSpeechDispatcher  the desktop's speech daemon (speech-dispatcher), its client library loaded
//                     at run time: a machine without the library gets nothing back (and one information
//                     line in the log), and the game plays silently. The daemon is reached on a worker
//                     thread, so a missing or silent daemon never holds the frame: without one the
//                     output says nothing.
//   ScreenReaderRunning  whether the desktop's own screen reader is switched on (the accessibility
//                     setting "screen-reader-enabled" of "org.gnome.desktop.a11y.applications",
//                     read through GSettings; nothing when the desktop cannot say). Any thread; it may
//                     wait on the settings backend, so windowed runs ask it off the frame.
//
// Main thread only, except ScreenReaderRunning.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

class ISpeechOutput {
public:
    virtual ~ISpeechOutput() = default;
    // Speaks `text` after what is being said, or at once, cutting off everything pending (`interrupt`).
    virtual void Say(const std::string& text, bool interrupt) = 0;
    // Stops what is being said and forgets what waits.
    virtual void Stop() = 0;
    // -100 (slowest) … 0 (the voice's own) … 100 (fastest).
    virtual void SetRate(int rate) = 0;
    // The language of the texts ("en", "fr").
    virtual void SetLanguage(const std::string& language) = 0;
};

std::unique_ptr<ISpeechOutput> OpenSpeechDispatcher();

std::optional<bool> ScreenReaderRunning();

}  // namespace platform
