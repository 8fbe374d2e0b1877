// Audio: short sound cues played through SDL2_mixer, with a master volume.
//
//     engine::Audio::Open();                        // once; false (silent mode) without a device
//     engine::AudioSource cue;
//     cue.Load(contentDir + "/sounds/receiving.wav");
//     cue.Play();
//     if (cue.IsPlaying()) ...                      // true for the clip's length after Play()
//
// Whether a source "is playing" is decided from the clip's length and the audio clock, not from
// the device, so game rules that ask it ("unless the intro is playing") behave the same with a
// device, without one (headless runs, CI) and in tests that drive the clock by hand. The audio
// clock defaults to a steady clock; the game points it at the frame loop's real time.
// Main thread only.
#pragma once

#include <functional>
#include <string>

struct Mix_Chunk;

namespace engine {

class Audio {
public:
    // Opens the output device (idempotent). Returns false, logs once and stays silent when there is
    // none or when SDL_AUDIODRIVER is "dummy".
    static bool Open();
    // Closes the device; sources keep their clip lengths and keep answering IsPlaying.
    static void Close();
    static bool IsOpen();

    // 0 (muted) .. 1. Applies to every source, also while they play.
    static void SetMasterVolume(float volume);
    static float MasterVolume();

    // Seconds, monotonic. Used to decide how long a source plays.
    static void SetClock(std::function<double()> clock);
    static double Now();
};

class AudioSource {
public:
    AudioSource() = default;
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // Reads a 16-bit PCM WAV file: its length always, its samples when the device is open.
    // Returns false (and logs a warning with the path) for a missing or unreadable file; the source
    // then plays nothing and is never playing.
    bool Load(const std::string& path);
    // Starts the clip from its beginning (restarts it when it is playing).
    void Play();
    void Stop();
    // True from Play() until the clip's length has passed (or Stop()).
    bool IsPlaying() const;
    // Seconds; 0 when nothing is loaded.
    double Length() const { return length; }
    const std::string& Path() const { return path; }

private:
    std::string path;
    double length = 0.0;
    double startedAt = 0.0;
    bool started = false;
    Mix_Chunk* chunk = nullptr;
    int channel = -1;
};

// The length in seconds of a RIFF/WAVE file's PCM data, or a negative value when the bytes are not
// a readable WAV file. Exposed for tests.
double WavLengthSeconds(const std::string& bytes);

}  // namespace engine
