// The session recording's file (format at the top of SessionRecording.h). Sections: hashes and
// base64, the writer, the reader.
#include "app/SessionRecording.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace app {
namespace {

// Writes a play session as lines of text and reads it back, refusing damaged input.
// RecordingWriter::Open writes the header up to "begin"; then Frame and Event append lines, with a
// "sum" line after each block of frames and an "end" line from Close. Every line feeds one running
// hash, which the writer and ParseRecording must advance in exactly the same way. The parser
// checks each checksum as it meets it, and when the end line is missing it returns only what the
// last checksum covers. Hashing, base64 and escaping keep each value a single word, so a line
// splits at spaces.
constexpr const char* kMagic = "zodirid-recording";

// Sanity bounds a damaged file cannot get past: no frame or event beyond them is believed.
constexpr size_t kMaxFileBytes = size_t{64} << 20;
constexpr size_t kMaxLineBytes = size_t{48} << 20;

// Hexadecimal floating point keeps every bit of the double, so a replay gets exactly the recorded
// value; a short decimal form could round it.
std::string Hex(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", v);
    return buffer;
}

// The whole word must be one finite number. The value is stored before the checks, so out can
// change even when the answer is false; use it only after true.
bool ReadDouble(const std::string& text, double& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && errno == 0 && std::isfinite(out);
}

bool ReadUnsigned(const std::string& text, uint64_t& out) {
    // Digits only, because strtoull by itself would accept a sign or leading blanks. The largest
    // 64-bit value, 18446744073709551615, has 20 digits; a 20-digit number above it is caught by
    // errno.
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    out = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

// The bounds are compared as unsigned numbers, so min and max must not be negative. On failure out
// keeps its value.
bool ReadInt(const std::string& text, int& out, int min, int max) {
    uint64_t v = 0;
    if (!ReadUnsigned(text, v) || v < static_cast<uint64_t>(min) || v > static_cast<uint64_t>(max)) return false;
    out = static_cast<int>(v);
    return true;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    // The loop runs once more at i == size, so a trailing space yields a last empty word and an
    // empty line yields one empty word. Callers can therefore read word 0 without a check, and a
    // setting with an empty value still has its three words. Two spaces in a row also give an
    // empty word, which makes the word counts checked later fail.
    while (i <= line.size()) {
        size_t next = line.find(' ', i);
        if (next == std::string::npos) next = line.size();
        words.push_back(line.substr(i, next - i));
        i = next + 1;
    }
    return words;
}

// These names are part of the file format: EventLine writes them and ReadEvent looks them up in
// the same table. Changing a name makes recordings that hold the old one unreadable.
constexpr std::array<std::pair<engine::Key, const char*>, 14> kKeys{{{engine::Key::Back, "back"},
                                                                    {engine::Key::Return, "return"},
                                                                    {engine::Key::Backspace, "backspace"},
                                                                    {engine::Key::Delete, "delete"},
                                                                    {engine::Key::Left, "left"},
                                                                    {engine::Key::Right, "right"},
                                                                    {engine::Key::Home, "home"},
                                                                    {engine::Key::End, "end"},
                                                                    {engine::Key::Tab, "tab"},
                                                                    {engine::Key::Up, "up"},
                                                                    {engine::Key::Down, "down"},
                                                                    {engine::Key::Space, "space"},
                                                                    {engine::Key::SelectAll, "selectall"},
                                                                    {engine::Key::BackTab, "backtab"}}};

// Each line is a tag, the frame number and then the fields in the order ReadEvent expects; the two
// must change together. Numbers are written plainly or as hexadecimal floats, and free text goes
// through base64 so that spaces and line breaks in it cannot split the line.
std::string EventLine(const RecordedEvent& e) {
    const std::string frame = std::to_string(e.frame);
    switch (e.kind) {
        case RecordedEvent::Kind::Pause: return "P " + frame + " " + std::to_string(e.phase) + " pause";
        case RecordedEvent::Kind::Resume: return "P " + frame + " " + std::to_string(e.phase) + " resume";
        case RecordedEvent::Kind::Resize:
            return "R " + frame + " " + std::to_string(e.width) + " " + std::to_string(e.height);
        case RecordedEvent::Kind::InternetAnswer: {
            // The headers travel as one JSON object inside a single base64 word, so their number
            // does not change the word count of the line, which stays at 8.
            nlohmann::json headers = e.answer.headers;
            return "N " + frame + " " + Base64Encode(e.url) + " " + std::to_string(e.answer.status) + " " +
                   (e.answer.ok ? "1" : "0") + " " + Base64Encode(e.answer.body) + " " + Base64Encode(e.answer.error) +
                   " " + Base64Encode(headers.dump());
        }
        case RecordedEvent::Kind::Input: break;
    }
    const engine::FedInput& in = e.input;
    std::string line = "I " + frame + " ";
    switch (in.kind) {
        case engine::FedInput::Kind::Down: return line + "down " + Hex(in.position.x) + " " + Hex(in.position.y);
        case engine::FedInput::Kind::Move: return line + "move " + Hex(in.position.x) + " " + Hex(in.position.y);
        case engine::FedInput::Kind::Up: return line + "up " + Hex(in.position.x) + " " + Hex(in.position.y);
        case engine::FedInput::Kind::Wheel: return line + "wheel " + Hex(in.lines);
        case engine::FedInput::Kind::Key:
            for (const auto& [key, name] : kKeys)
                if (key == in.key) return line + "key " + name;
            return line + "key back";
        case engine::FedInput::Kind::Text: return line + "text " + Base64Encode(in.text);
    }
    return line;
}

// One event line (its words), or a reason it does not read.
std::optional<RecordedEvent> ReadEvent(const std::vector<std::string>& w, std::string& why) {
    RecordedEvent e;
    // Frames count from 1, so 0 is refused along with a missing or unreadable number.
    if (w.size() < 2 || !ReadUnsigned(w[1], e.frame) || e.frame == 0) {
        why = "no frame number";
        return std::nullopt;
    }
    const std::string& tag = w[0];
    if (tag == "P") {
        // The word count is tested first in this and the following conditions; the short circuit
        // keeps the later indexes within the vector.
        if (w.size() != 4 || !ReadInt(w[2], e.phase, 0, 8) || (w[3] != "pause" && w[3] != "resume")) {
            why = "a background line needs a phase and pause or resume";
            return std::nullopt;
        }
        e.kind = w[3] == "pause" ? RecordedEvent::Kind::Pause : RecordedEvent::Kind::Resume;
        return e;
    }
    if (tag == "R") {
        e.kind = RecordedEvent::Kind::Resize;
        if (w.size() != 4 || !ReadInt(w[2], e.width, 1, 65536) || !ReadInt(w[3], e.height, 1, 65536)) {
            why = "a resize line needs a width and a height";
            return std::nullopt;
        }
        return e;
    }
    if (tag == "N") {
        e.kind = RecordedEvent::Kind::InternetAnswer;
        uint64_t status = 0;
        std::optional<std::string> url, body, error, headers;
        // The assignments inside the condition decode each field and test the optional at once, so
        // after it url, body, error and headers all hold values.
        if (w.size() != 8 || !(url = Base64Decode(w[2])) || !ReadUnsigned(w[3], status) || status > 999 ||
            (w[4] != "0" && w[4] != "1") || !(body = Base64Decode(w[5])) || !(error = Base64Decode(w[6])) ||
            !(headers = Base64Decode(w[7]))) {
            why = "an internet answer line does not read";
            return std::nullopt;
        }
        // With exceptions turned off, JSON that does not parse comes back as a discarded value,
        // which is not an object and so fails the next test.
        nlohmann::json h = nlohmann::json::parse(*headers, nullptr, false);
        if (!h.is_object()) {
            why = "an internet answer's headers do not read";
            return std::nullopt;
        }
        for (const auto& [name, value] : h.items()) {
            if (!value.is_string()) {
                why = "an internet answer's headers do not read";
                return std::nullopt;
            }
            e.answer.headers[name] = value.get<std::string>();
        }
        e.url = *url;
        e.answer.status = static_cast<long>(status);
        e.answer.ok = w[4] == "1";
        e.answer.body = *body;
        e.answer.error = *error;
        return e;
    }
    if (tag != "I" || w.size() < 3) {
        why = "unknown line";
        return std::nullopt;
    }
    e.kind = RecordedEvent::Kind::Input;
    engine::FedInput& in = e.input;
    const std::string& what = w[2];
    // Reads the two coordinates shared by down, move and up. The input is filled in only when both
    // pass; the bound of 1e7 keeps absurd positions out before the narrowing to float.
    auto point = [&](engine::FedInput::Kind kind) {
        double x = 0, y = 0;
        if (w.size() != 5 || !ReadDouble(w[3], x) || !ReadDouble(w[4], y) || std::fabs(x) > 1e7 || std::fabs(y) > 1e7)
            return false;
        in.kind = kind;
        in.position = {static_cast<float>(x), static_cast<float>(y)};
        return true;
    };
    bool ok = false;
    if (what == "down") ok = point(engine::FedInput::Kind::Down);
    else if (what == "move") ok = point(engine::FedInput::Kind::Move);
    else if (what == "up") ok = point(engine::FedInput::Kind::Up);
    else if (what == "wheel") {
        double lines = 0;
        ok = w.size() == 4 && ReadDouble(w[3], lines) && std::fabs(lines) < 1e6;
        in.kind = engine::FedInput::Kind::Wheel;
        in.lines = static_cast<float>(lines);
    } else if (what == "key" && w.size() == 4) {
        in.kind = engine::FedInput::Kind::Key;
        // A name missing from the table leaves ok false, so an unknown key refuses the line
        // instead of becoming some other key.
        for (const auto& [key, name] : kKeys)
            if (w[3] == name) in.key = key, ok = true;
    } else if (what == "text" && w.size() == 4) {
        in.kind = engine::FedInput::Kind::Text;
        std::optional<std::string> text = Base64Decode(w[3]);
        ok = text.has_value();
        if (text) in.text = *text;
    }
    if (!ok) why = "an input line does not read";
    if (!ok) return std::nullopt;
    return e;
}

// A setting's value as a readable word: bytes outside printable ASCII, spaces and '%' as %XX.
std::string Escape(const std::string& text) {
    std::string out;
    // The unsigned type matters: bytes of 128 and above would be negative in a signed char and
    // print as more than two digits. For example "a b%" becomes "a%20b%25".
    for (unsigned char c : text) {
        if (c > ' ' && c < 127 && c != '%') {
            out += static_cast<char>(c);
        } else {
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            out += buffer;
        }
    }
    return out;
}

// Reverses Escape: "a%20b" gives "a b". A '%' without two hexadecimal digits after it makes the
// whole word unreadable.
std::optional<std::string> Unescape(const std::string& word) {
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            out += word[i];
            continue;
        }
        // The digits are checked before std::stoi, which would throw on text it cannot convert.
        if (i + 2 >= word.size() || !std::isxdigit(static_cast<unsigned char>(word[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(word[i + 2])))
            return std::nullopt;
        // The two digits are consumed here and the loop's own step passes the '%', three
        // characters in all.
        out += static_cast<char>(std::stoi(word.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return out;
}

}  // namespace

// ---- hashes and base64 ----

uint64_t HashBytes(const void* data, size_t size, uint64_t hash) {
    // FNV-1a over the bytes, continuing from the hash passed in. Hashing two pieces one after the
    // other gives the same result as hashing them joined, which lets the writer and the parser go
    // line by line.
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

uint64_t HashFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives 0 instead of an error, so callers see no difference
    // between a missing file and an unreadable one.
    if (!in) return 0;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    return HashBytes(text.data(), text.size());
}

// Always 16 lower-case digits with leading zeros, so 255 gives "00000000000000ff". The parser
// compares checksums as this text and expects the header's hashes to be 16 characters long; the
// 17th place in the buffer is the terminating null.
std::string HashText(uint64_t hash) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016" PRIx64, hash);
    return buffer;
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string Base64Encode(const std::string& bytes) {
    if (bytes.empty()) return "=";  // an empty text is still a word of the line
    std::string out;
    // Every started group of three bytes takes four letters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Three bytes become 24 bits, cut into four groups of 6: "Man" gives 19, 22, 5, 46 and so
        // "TWFu". The casts to uint8_t stop a negative char from spreading its sign over the upper
        // bits.
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left over: its 8 bits fill two letters, the second padded with zero bits, so "M"
    // becomes "TQ==". With two bytes left, the branch below writes three letters, and "Ma" becomes
    // "TWE=".
    if (i + 1 == bytes.size()) {
        const uint32_t v = uint8_t(bytes[i]) << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> Base64Decode(const std::string& text) {
    // Matches the encoder's mark for an empty text. An empty word is refused below, so a field
    // that was lost is told from one that was empty.
    if (text == "=") return std::string();
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding is accepted only in the last two places of the last group. It counts as zero
            // bits here, and its number decides below how many bytes come out: "TQ==" has two, so
            // only the first byte, "M", is kept.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            if (padding) return std::nullopt;  // a letter after the padding
            v[k] = value(c);
            if (v[k] < 0) return std::nullopt;
        }
        const uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>((n >> 16) & 255);
        if (padding < 2) out += static_cast<char>((n >> 8) & 255);
        if (padding < 1) out += static_cast<char>(n & 255);
    }
    return out;
}

// ---- the data files ----

// The data folder's files a replay starts from, and the only ones: the save and its backup, the
// consent answer, the reading comfort and the achievements. Never an account, a sign-in session,
// the analytics or the device id: a recording is sent to us with bug reports.
bool IsReplayedDataFile(const std::string& relative) {
    // Paths are compared whole and with exact case, relative to the data folder; only names under
    // Saves/ go on to the pattern below.
    if (relative == "consent.json" || relative == "reading_comfort.json" || relative == "achievements.json")
        return true;
    const std::string folder = "Saves/";
    if (relative.compare(0, folder.size(), folder) != 0) return false;
    // The name needs something before ".save", and its first dot must be the one of that ending. A
    // further dot or a subfolder under Saves/ rules the file out.
    const std::string name = relative.substr(folder.size());
    // "main_player_nss.save", "main_player_nss_old.save"; not a copy kept aside ("….damaged-….save").
    return name.size() > 5 && name.find('.') == name.size() - 5 && name.compare(name.size() - 5, 5, ".save") == 0 &&
           name.find('/') == std::string::npos;
}


// ---- the writer ----

bool RecordingWriter::Open(const std::string& path, const SessionRecording& header, std::string* error) {
    // Made owner-only before anything goes in (a recording holds the player's save), and never
    // through a link planted at its name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The mode given to open applies only when the file is created; fchmod narrows the rights of
    // one that was already there.
    const bool made = fd >= 0 && ::fchmod(fd, 0600) == 0;
    if (fd >= 0) ::close(fd);
    if (made) out.open(path, std::ios::binary | std::ios::trunc);
    // Both steps must have worked: the file made with its rights set, and the stream opened on it.
    // Otherwise nothing is written and Line later ignores whatever it is given.
    if (!made || !out) {
        if (error) *error = "--record: cannot write " + path;
        return false;
    }
    // The order matters to the reader: the magic word and version must be the first line, and the
    // hashes must come before "begin", which ends the header.
    Line(std::string(kMagic) + " " + std::to_string(SessionRecording::kVersion));
    Line("story " + HashText(header.storyHash));
    Line("config " + HashText(header.configHash));
    Line("clock " + Hex(header.clockStart));
    for (const auto& [name, value] : header.settings) Line("setting " + Escape(name) + " " + Escape(value));
    for (const RecordedFile& f : header.files)
        Line("file " + Base64Encode(f.path) + " " + Base64Encode(std::string(f.bytes.begin(), f.bytes.end())));
    Line("begin");
    // The count restarts so that checksum lines number only the lines after "begin". The hash is
    // not reset and goes on covering the header.
    lines = 0;
    Checksum();  // the header's own, so a recording cut inside it is told from one cut in its frames
    return static_cast<bool>(out);
}

// Does nothing before a successful Open or after Close, so Frame and Event may be called on a
// writer that is not recording. The line break is hashed with the text, as the parser does.
void RecordingWriter::Line(const std::string& text) {
    if (!out.is_open() || closed) return;
    const std::string line = text + "\n";
    hash = HashBytes(line.data(), line.size(), hash);
    out << line;
    ++lines;
}

void RecordingWriter::Frame(double reading) {
    // A block closes before the frame after its last one starts, so it holds its frames' events.
    if (framesInBlock == kBlockFrames) Checksum();
    Line("F " + Hex(reading));
    ++framesInBlock;
}

// The line states the count and hash of what came before it and only then joins the hash itself.
// It is not added to lines, and the parser leaves it out of its count too; after two frames and
// one event the line says 3, however many checksum lines came before.
void RecordingWriter::Checksum() {
    if (!out.is_open() || closed) return;
    const std::string line = "sum " + std::to_string(lines) + " " + HashText(hash) + "\n";
    hash = HashBytes(line.data(), line.size(), hash);
    out << line;
    out.flush();  // into the system's hands: a crash of the game loses nothing up to here
    framesInBlock = 0;
}

void RecordingWriter::Event(const RecordedEvent& event) {
    Line(EventLine(event));
}

// The end line closes the hash chain and is not hashed itself. A second call does nothing, and
// nothing can be written after it.
void RecordingWriter::Close() {
    if (!out.is_open() || closed) return;
    const std::string end = "end " + std::to_string(lines) + " " + HashText(hash) + "\n";
    out << end;
    closed = true;
    out.close();
}

// ---- the reader ----

std::optional<SessionRecording> ReadRecording(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot read the recording";
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    // The size is checked before the buffer is allocated, so a huge file costs no memory. A
    // negative size means the position could not be read.
    if (size < 0 || static_cast<size_t>(size) > kMaxFileBytes) {
        if (error) *error = path + ": not a recording (larger than 64 MB)";
        return std::nullopt;
    }
    in.seekg(0);
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), size);
    std::string why;
    auto recording = ParseRecording(bytes, &why);
    // The parser knows only line numbers, so the path is put in front here.
    if (!recording && error) *error = path + ": " + why;
    return recording;
}

std::optional<SessionRecording> ParseRecording(const std::string& bytes, std::string* error) {
    // Line number 0 stands for a problem of the recording as a whole, and the message then names
    // no line.
    auto fail = [&](size_t lineNumber, const std::string& why) -> std::optional<SessionRecording> {
        if (error) *error = lineNumber ? "line " + std::to_string(lineNumber) + ": " + why : why;
        return std::nullopt;
    };
    if (bytes.size() > kMaxFileBytes) return fail(0, "not a recording (larger than 64 MB)");
    SessionRecording r;
    // Must be the value the writer's hash starts from, or no checksum will ever match.
    uint64_t hash = 0xcbf29ce484222325ull;
    uint64_t bodyLines = 0;
    bool inBody = false, ended = false, sawStory = false, sawConfig = false;
    // What the last checksum line vouches for: a recording that stops before its end line is
    // played up to there.
    bool checked = false;
    size_t checkedFrames = 0, checkedEvents = 0;
    size_t pos = 0, number = 0;
    while (pos < bytes.size()) {
        const size_t eol = bytes.find('\n', pos);
        ++number;
        if (eol == std::string::npos) {
            const std::string magic = kMagic;  // a first line cut short still starts like one
            // A single unfinished line is compared over as much of the magic word as it has:
            // "zodirid-re" passes and is reported as cut short, while other text is not a
            // recording at all.
            if (number == 1 && bytes.compare(0, magic.size(), magic, 0, std::min(bytes.size(), magic.size())) != 0)
                return fail(1, "not a Zodirid session recording");
            break;  // the last line, cut short as it was written
        }
        // Tested before the line is copied and split into words.
        if (eol - pos > kMaxLineBytes) return fail(number, "a line longer than a recording holds");
        const std::string line = bytes.substr(pos, eol - pos);
        const std::vector<std::string> w = Words(line);
        if (ended) return fail(number, "text after the end line");
        if (number == 1) {
            if (w.size() != 2 || w[0] != kMagic) return fail(1, "not a Zodirid session recording");
            int version = 0;
            if (!ReadInt(w[1], version, 0, 1 << 20)) return fail(1, "not a Zodirid session recording");
            // The version is settled on the first line, so a file of another format is reported as
            // such and not as a damaged one.
            if (version != SessionRecording::kVersion)
                return fail(1, "a recording of format version " + w[1] +
                                   " (made by another build of the game), this game reads version " +
                                   std::to_string(SessionRecording::kVersion));
        } else if (w[0] == "end" && inBody) {
            uint64_t count = 0;
            if (w.size() != 3 || !ReadUnsigned(w[1], count)) return fail(number, "the end line does not read");
            // Both numbers cover what precedes this line, which is why the count and the hash are
            // updated only at the bottom of the loop.
            if (count != bodyLines || w[2] != HashText(hash))
                return fail(number, "the recording is damaged (its checksum does not match its contents)");
            ended = true;
        } else if (w[0] == "sum" && inBody) {
            uint64_t count = 0;
            if (w.size() != 3 || !ReadUnsigned(w[1], count)) return fail(number, "a checksum line does not read");
            if (count != bodyLines || w[2] != HashText(hash))
                return fail(number, "the recording is damaged (its checksum does not match its contents)");
            checked = true;
            // Remembers how much has been verified. If the file breaks off later, frames and
            // events read after this point are dropped again.
            checkedFrames = r.frames.size();
            checkedEvents = r.events.size();
        } else if (!inBody) {
            if (w[0] == "story" && w.size() == 2 && w[1].size() == 16) {
                r.storyHash = std::strtoull(w[1].c_str(), nullptr, 16), sawStory = true;
            } else if (w[0] == "config" && w.size() == 2 && w[1].size() == 16) {
                r.configHash = std::strtoull(w[1].c_str(), nullptr, 16), sawConfig = true;
            } else if (w[0] == "clock" && w.size() == 2 && ReadDouble(w[1], r.clockStart)) {
            } else if (w[0] == "setting" && w.size() == 3) {
                auto name = Unescape(w[1]);
                auto value = Unescape(w[2]);
                if (!name || !value) return fail(number, "a setting does not read");
                // A setting given twice keeps its last value.
                r.settings[*name] = *value;
            } else if (w[0] == "file" && w.size() == 3) {
                auto name = Base64Decode(w[1]);
                auto content = Base64Decode(w[2]);
                if (!name || !content) return fail(number, "a data file does not read");
                // Only a plain path inside the data folder: no root, no way up.
                if (name->empty() || name->front() == '/' || name->find("..") != std::string::npos ||
                    name->find('\0') != std::string::npos)
                    return fail(number, "a data file names a path outside the data folder");
                r.files.push_back({*name, std::vector<uint8_t>(content->begin(), content->end())});
            } else if (w[0] == "begin" && w.size() == 1) {
                // Both hashes are required before the body starts, and after "begin" the header
                // branch is not entered again, so they cannot be supplied later.
                if (!sawStory || !sawConfig) return fail(number, "the header has no story or configuration hash");
                inBody = true;
            } else {
                return fail(number, "the header line does not read");
            }
        } else if (w[0] == "F") {
            double reading = 0;
            if (w.size() != 2 || !ReadDouble(w[1], reading)) return fail(number, "a frame line does not read");
            // Equal readings are allowed, only a step back is refused. The first frame is measured
            // against the clock's start, as there is no earlier frame.
            if (!r.frames.empty() ? reading < r.frames.back() : reading < r.clockStart)
                return fail(number, "a frame's clock reading goes back in time");
            r.frames.push_back(reading);
        } else {
            std::string why;
            auto event = ReadEvent(w, why);
            if (!event) return fail(number, why);
            // An event belongs to a frame that has started or starts next.
            if (event->frame > r.frames.size() + 1) return fail(number, "an event's frame has not started yet");
            r.events.push_back(std::move(*event));
        }
        // Counts the same lines as the writer: frames and events, without "begin", checksum or end
        // lines.
        if (inBody && !ended && w[0] != "begin" && w[0] != "sum") ++bodyLines;
        // Hashes the raw bytes with their line break, not the split words. A checksum line is
        // added here too, after its own check, just as the writer adds it after printing it.
        if (!ended) hash = HashBytes(bytes.data() + pos, eol - pos + 1, hash);
        pos = eol + 1;
    }
    // Only an empty input leaves the line number at 0, since even an unfinished first line counts
    // as one.
    if (number == 0) return fail(0, "the recording is empty");
    if (ended) return r;
    // Not even the header's own checksum was reached, so neither the settings nor the data files
    // can be relied on.
    if (!checked)
        return fail(number, "the recording is cut short inside its header (the run stopped before its first frame)");
    // The header was verified, but no later checksum covers a frame.
    if (checkedFrames == 0)
        return fail(number, "the recording is cut short before its first block of frames was written: "
                            "there is nothing to replay");
    // Cut short (the run stopped without closing it): every frame up to its last checksum.
    r.frames.resize(checkedFrames);
    r.events.resize(checkedEvents);
    r.complete = false;
    return r;
}

}  // namespace app
