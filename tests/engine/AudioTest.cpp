// Sound cues: reading WAV lengths and the "is playing" window on a hand-driven audio clock.
#include "engine/audio/Audio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace {

// Appends the low byte first whatever the machine's byte order: 22050 (0x5622) in two bytes gives
// 22 56. bytes must not exceed 4, as shifting a 32-bit value by 32 or more is undefined.
void PutLe(std::string& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A mono 16-bit PCM file of `frames` samples at `rate`, with an optional extra chunk before "data".
std::string Wav(uint32_t rate, uint32_t frames, bool extraChunk = false, uint16_t format = 1) {
    std::string fmt;
    PutLe(fmt, format, 2);
    PutLe(fmt, 1, 2);
    PutLe(fmt, rate, 4);
    PutLe(fmt, rate * 2, 4);
    PutLe(fmt, 2, 2);
    PutLe(fmt, 16, 2);
    std::string body = "WAVEfmt ";
    PutLe(body, static_cast<uint32_t>(fmt.size()), 4);
    body += fmt;
    if (extraChunk) {
        body += "LIST";
        // The size leaves out the pad byte, so a reader must round 3 up to 4 to land on "data".
        PutLe(body, 3, 4);
        body += "abc";
        body.push_back('\0');  // pad byte of an odd-sized chunk
    }
    body += "data";
    PutLe(body, frames * 2, 4);
    body.append(frames * 2, '\0');
    std::string out = "RIFF";
    PutLe(out, static_cast<uint32_t>(body.size()), 4);
    return out + body;
}

TEST(Audio, WavLengthFromHeaderAndData) {
    struct Case {
        const char* what;
        std::string bytes;
        double expected;
    };
    // 11025 frames at 22050 Hz are 0.5 s in 22050 data bytes. Cutting 11025 bytes off the end
    // leaves half the data, 0.25 s, though the header still claims it all. The first 20 bytes stop
    // just before the contents of the format chunk.
    const std::string full = Wav(22050, 11025);
    const Case cases[] = {
        {"plain file", full, 0.5},
        {"odd-sized chunk before data", Wav(8000, 8000, true), 1.0},
        {"data cut short counts what is there", full.substr(0, full.size() - 11025), 0.25},
        {"not RIFF", "hello world, not a wav", -1.0},
        {"empty", "", -1.0},
        {"compressed format", Wav(22050, 100, false, 2), -1.0},
        {"header only", full.substr(0, 20), -1.0},
    };
    for (const auto& c : cases) {
        const double got = engine::WavLengthSeconds(c.bytes);
        // A negative expectation means refusal; any negative result will do.
        if (c.expected < 0)
            EXPECT_LT(got, 0.0) << c.what;
        else
            EXPECT_NEAR(got, c.expected, 1e-9) << c.what;
    }
}

TEST(Audio, SourcePlaysForItsLengthOnTheAudioClock) {
    double now = 100.0;
    engine::Audio::SetClock([&] { return now; });
    const std::string file = std::string(ZODIRID_TEST_BINARY_DIR) + "/audio_test_cue.wav";
    {
        // The block closes the stream, so the file is fully written before Load opens it.
        std::ofstream out(file, std::ios::binary);
        out << Wav(1000, 500);  // 0.5 s
    }
    engine::AudioSource cue;
    ASSERT_TRUE(cue.Load(file)) << "a valid file loads";
    EXPECT_FALSE(cue.IsPlaying()) << "not playing before Play";
    cue.Play();
    now += 0.49;
    EXPECT_TRUE(cue.IsPlaying()) << "still playing inside its length";
    now += 0.02;
    EXPECT_FALSE(cue.IsPlaying()) << "done after its length";
    cue.Play();
    cue.Stop();
    EXPECT_FALSE(cue.IsPlaying()) << "stopped";

    engine::AudioSource missing;
    EXPECT_FALSE(missing.Load(file + ".nope")) << "a missing file is refused";
    missing.Play();
    EXPECT_FALSE(missing.IsPlaying()) << "a source without a clip never plays";
    // The clock lambda refers to the local now, so it has to be taken out before this function
    // returns.
    engine::Audio::SetClock(nullptr);
}

}  // namespace
