// SDL2_mixer playback of sound cues; see Audio.h.
#include "engine/audio/Audio.h"

#include "engine/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {

namespace {

// Gates the mixer calls made by Audio and AudioSource; only Open and Close change it.
bool deviceOpen = false;
bool openFailedLogged = false;
float masterVolume = 1.0f;
std::function<double()> audioClock;

double SteadyNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Going through unsigned char stops bytes above 0x7F from being sign-extended. The caller must
// ensure that four bytes exist at this offset. The bytes 44 AC 00 00 give 44100.
uint32_t ReadLe32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

uint16_t ReadLe16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// MIX_MAX_VOLUME is 128, so a volume of 0.25 gives 32.
int MixVolume() {
    return static_cast<int>(masterVolume * MIX_MAX_VOLUME + 0.5f);
}

}  // namespace

// Walks the RIFF chunks and divides the data size by the byte rate: 88200 bytes at 88200 bytes per
// second last 1 second. Anything unusable gives -1.
double WavLengthSeconds(const std::string& bytes) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return -1.0;
    uint32_t byteRate = 0;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = ReadLe32(bytes, at + 4);
        const size_t body = at + 8;
        if (bytes.compare(at, 4, "fmt ") == 0) {
            if (size < 16 || body + 16 > bytes.size()) return -1.0;
            const uint16_t format = ReadLe16(bytes, body);
            if (format != 1) return -1.0;  // PCM only
            byteRate = ReadLe32(bytes, body + 8);
        } else if (bytes.compare(at, 4, "data") == 0) {
            // The format chunk has to come before the data, as it supplies the divisor.
            if (byteRate == 0) return -1.0;
            const size_t available = bytes.size() - body;
            // A truncated file counts only the bytes present.
            const size_t dataSize = size < available ? size : available;
            return static_cast<double>(dataSize) / byteRate;
        }
        // Chunks are padded to even length: a 5-byte body advances 8 + 5 + 1 = 14.
        const size_t next = body + size + (size & 1u);
        // Stops the walk if the sum wrapped round, which could otherwise loop forever.
        if (next <= at) return -1.0;
        at = next;
    }
    return -1.0;
}

bool Audio::Open() {
    if (deviceOpen) return true;
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // The dummy driver counts as no device, without a warning.
    if (driver && std::strcmp(driver, "dummy") == 0) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        if (!openFailedLogged) {
            openFailedLogged = true;
            Log::Warning("[Audio] No audio device, sounds are silent: {0}", SDL_GetError());
        }
        return false;
    }
    Mix_AllocateChannels(16);
    // Applies a master volume that was set before the device opened.
    Mix_Volume(-1, MixVolume());
    deviceOpen = true;
    return true;
}

void Audio::Close() {
    if (!deviceOpen) return;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    deviceOpen = false;
}

bool Audio::IsOpen() {
    return deviceOpen;
}

void Audio::SetMasterVolume(float volume) {
    // Written as a negation so that NaN also becomes 0.
    if (!(volume >= 0.0f)) volume = 0.0f;
    if (volume > 1.0f) volume = 1.0f;
    masterVolume = volume;
    if (deviceOpen) Mix_Volume(-1, MixVolume());
}

float Audio::MasterVolume() {
    return masterVolume;
}

void Audio::SetClock(std::function<double()> clock) {
    audioClock = std::move(clock);
}

double Audio::Now() {
    return audioClock ? audioClock() : SteadyNow();
}

AudioSource::~AudioSource() {
    if (chunk && deviceOpen) {
        // The mixer may have given this channel to another sound since, so it is halted only if it
        // still holds this chunk.
        if (channel >= 0 && Mix_GetChunk(channel) == chunk) Mix_HaltChannel(channel);
        Mix_FreeChunk(chunk);
    }
}

bool AudioSource::Load(const std::string& file) {
    path = file;
    length = 0.0;
    started = false;
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The length comes from the file's header, so timing works without a device.
    const double seconds = in ? WavLengthSeconds(bytes) : -1.0;
    if (seconds < 0.0) {
        Log::Warning("[Audio] Couldn't read sound file {0}", file);
        return false;
    }
    length = seconds;
    if (deviceOpen) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        // The 1 makes the mixer close rw, and decoding finishes before bytes goes out of scope.
        chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk) Log::Warning("[Audio] Couldn't decode sound file {0}: {1}", file, Mix_GetError());
    }
    return true;
}

void AudioSource::Play() {
    // A sound that failed to load or is empty never starts.
    if (length <= 0.0) return;
    started = true;
    startedAt = Audio::Now();
    if (chunk && deviceOpen) {
        if (channel >= 0 && Mix_GetChunk(channel) == chunk && Mix_Playing(channel)) Mix_HaltChannel(channel);
        // Takes the first free channel and returns -1 if none is free; the sound is then inaudible
        // but still counts as started.
        channel = Mix_PlayChannel(-1, chunk, 0);
    }
}

void AudioSource::Stop() {
    started = false;
    if (chunk && deviceOpen && channel >= 0 && Mix_GetChunk(channel) == chunk) Mix_HaltChannel(channel);
    channel = -1;
}

bool AudioSource::IsPlaying() const {
    if (!started) return false;
    const double elapsed = Audio::Now() - startedAt;
    return elapsed >= 0.0 && elapsed < length;
}

}  // namespace engine
