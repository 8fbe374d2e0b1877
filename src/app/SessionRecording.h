// A session recording (--record FILE, --replay FILE): everything a run's result depends on, so a
// headless replay ends with the same save bytes and the same transcript.
//
// The file is text, one record a line, so a QA engineer can read it:
//
//     zodirid-recording 2                      the format and its version
//     story 9f2c...                            FNV-1a 64 of the story export's bytes
//     config 01ab...                           ... and of the scene configuration's
//     setting language fr                      the settings that change the run (%XX for odd bytes)
//     file Saves/main_player_nss.save <base64> the data folder's files at the start
//     begin
//     sum 0 77c1...                            a checksum line (below)
//     F 0x1.8p+2                               one line per frame: the clock's reading at its start
//     I 12 down 0x1.2p+8 0x1.9p+9              an input event fed for frame 12
//     P 40 1 pause                             the app went to the background (frame, phase)
//     N 44 <url> <status> <ok> <body> <error> <headers>   an internet-time answer delivered in frame 44
//     R 50 1080 1920                           the window took a new size
//     sum 1180 0be4...                         every 30 frames: lines since begin (checksum lines
//                                              not counted), FNV-1a 64 of every byte before
//     end 1234 5d3a...                         the same, once the run closed the recording
//
// Numbers that must come back exactly (clock readings, pointer positions) are hexadecimal floats.
// Texts and file contents are base64 ("=" for an empty one). The writer flushes the file at every
// checksum line, so a run that crashes leaves a recording whose blocks up to its last checksum line
// are whole: it reads as far as that line (`complete` false). A file cut inside its header or before
// its first block, damaged (a checksum differs, a line does not read) or of another version is
// refused with a message; reading never crashes.
#pragma once

#include "engine/input/Input.h"
#include "platform/web/WebRequests.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct RecordedFile {
    std::string path;  // relative to the data folder ("Saves/main_player_nss.save")
    std::vector<uint8_t> bytes;
};

struct RecordedEvent {
    enum class Kind { Input, Pause, Resume, Resize, InternetAnswer };
    Kind kind = Kind::Input;
    uint64_t frame = 0;  // the frame (from 1) it belongs to
    int phase = 0;       // Pause, Resume: the frame phase it happened in (engine::FramePhase)
    engine::FedInput input;
    int width = 0, height = 0;  // Resize
    std::string url;            // InternetAnswer
    platform::WebResponse answer;

    static RecordedEvent Of(Kind kind) {
        RecordedEvent e;
        e.kind = kind;
        return e;
    }
};

struct SessionRecording {
    static constexpr int kVersion = 2;  // 2: checksum lines every block of frames
    uint64_t storyHash = 0, configHash = 0;
    // Settings by name: "timing-seed", "random-seed", "autoplay", "autoplay-spend", "time-scale",
    // "language", "chat-speed", "time-zone", "internet-time", "internet-start", "wall-start",
    // "frame-seconds", "screen", "visuals", "reading-comfort" ...
    std::map<std::string, std::string> settings;
    std::vector<RecordedFile> files;
    std::vector<double> frames;  // the clock's reading at each frame's start; [0] is frame 1
    double clockStart = 0.0;     // the clock's reading when the frame loop was made
    std::vector<RecordedEvent> events;
    // False for a recording the run did not close (it crashed or was killed): it holds the frames up
    // to its last checksum line.
    bool complete = true;

    std::string Setting(const std::string& name, const std::string& fallback = {}) const {
        auto it = settings.find(name);
        return it == settings.end() ? fallback : it->second;
    }
};

// Whether a data folder's file (its path relative to the folder) goes into a recording and comes
// back in its replay: the save and its backup, the consent answer, reading comfort, achievements.
bool IsReplayedDataFile(const std::string& relative);

// FNV-1a, 64 bits, of a file's bytes (0 when it cannot be read).
uint64_t HashFile(const std::string& path);
uint64_t HashBytes(const void* data, size_t size, uint64_t seed = 0xcbf29ce484222325ull);
std::string HashText(uint64_t hash);  // 16 lower-case hex digits

std::string Base64Encode(const std::string& bytes);
std::optional<std::string> Base64Decode(const std::string& text);

// Reads a recording; nothing, with `error` set to a sentence naming the file and the fault, for a
// missing, truncated, damaged or newer file.
std::optional<SessionRecording> ReadRecording(const std::string& path, std::string* error);
// The same from the file's bytes (the fuzz target's entry).
std::optional<SessionRecording> ParseRecording(const std::string& bytes, std::string* error);

// Writes a recording as the run goes: the header at Open, then frames and events with a checksum
// line (and a flush) every kBlockFrames frames, and the end line at Close.
class RecordingWriter {
public:
    static constexpr uint64_t kBlockFrames = 30;  // half a second at 60 frames a second
    ~RecordingWriter() { Close(); }
    // Writes the header (everything but frames and events). False, with `error` set, when the file
    // cannot be made.
    bool Open(const std::string& path, const SessionRecording& header, std::string* error);
    bool IsOpen() const { return out.is_open(); }
    void Frame(double reading);
    void Event(const RecordedEvent& event);
    void Close();

private:
    void Line(const std::string& text);
    void Checksum();
    std::ofstream out;
    uint64_t framesInBlock = 0;
    uint64_t hash = 0xcbf29ce484222325ull;
    uint64_t lines = 0;
    bool closed = false;
};

}  // namespace app
