// SpeechOutput; see SpeechOutput.h.
#include "platform/speech/SpeechOutput.h"

#include "engine/Log.h"

#include "platform/desktop/DesktopMotion.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A platform without the client library's header (a browser) builds the silent form.
#if __has_include(<speech-dispatcher/libspeechd.h>)
#define ZODIRID_HAS_SPEECHD 1
#include <dlfcn.h>
#include <speech-dispatcher/libspeechd.h>
#endif

namespace platform {

#ifdef ZODIRID_HAS_SPEECHD
namespace {

// The client library's calls this output makes, found in the library loaded at run time.
struct SpeechdCalls {
    decltype(&spd_open2) open = nullptr;
    decltype(&spd_close) close = nullptr;
    decltype(&spd_say) say = nullptr;
    decltype(&spd_cancel) cancel = nullptr;
    decltype(&spd_set_voice_rate) setRate = nullptr;
    decltype(&spd_set_language) setLanguage = nullptr;

    bool Load(void* library) {
        open = reinterpret_cast<decltype(open)>(dlsym(library, "spd_open2"));
        close = reinterpret_cast<decltype(close)>(dlsym(library, "spd_close"));
        say = reinterpret_cast<decltype(say)>(dlsym(library, "spd_say"));
        cancel = reinterpret_cast<decltype(cancel)>(dlsym(library, "spd_cancel"));
        setRate = reinterpret_cast<decltype(setRate)>(dlsym(library, "spd_set_voice_rate"));
        setLanguage = reinterpret_cast<decltype(setLanguage)>(dlsym(library, "spd_set_language"));
        return open && close && say && cancel && setRate && setLanguage;
    }
};

class SpeechDispatcherOutput final : public ISpeechOutput {
public:
    SpeechDispatcherOutput(void* library, SpeechdCalls calls, SPDConnection* connection)
        : library(library), calls(calls), connection(connection) {}
    ~SpeechDispatcherOutput() override {
        calls.cancel(connection);
        calls.close(connection);
        dlclose(library);
    }
    void Say(const std::string& text, bool interrupt) override {
        if (interrupt) calls.cancel(connection);
        if (!text.empty()) calls.say(connection, SPD_TEXT, text.c_str());
    }
    void Stop() override { calls.cancel(connection); }
    void SetRate(int rate) override { calls.setRate(connection, std::clamp(rate, -100, 100)); }
    void SetLanguage(const std::string& language) override { calls.setLanguage(connection, language.c_str()); }

private:
    void* library;
    SpeechdCalls calls;
    SPDConnection* connection;
};

// The daemon's connection and every call made on it, on a thread of their own: each call waits for the
// daemon's answer, and a daemon that takes the connection but never answers must hold neither the frame
// nor the quit. The frame only queues; the worker is left to end on its own when the output goes (a call
// that never returns keeps it, and nothing else, waiting until the process ends).
class SpeechWorkerOutput final : public ISpeechOutput {
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void(ISpeechOutput&)>> tasks;
        bool stopping = false;
    };

public:
    explicit SpeechWorkerOutput(std::function<std::unique_ptr<ISpeechOutput>()> connect)
        : shared(std::make_shared<Shared>()) {
        std::thread([shared = shared, connect = std::move(connect)] {
            std::unique_ptr<ISpeechOutput> output = connect();
            for (;;) {
                std::function<void(ISpeechOutput&)> task;
                {
                    std::unique_lock lock(shared->mutex);
                    shared->wake.wait(lock, [&] { return shared->stopping || !shared->tasks.empty(); });
                    if (shared->stopping) break;
                    task = std::move(shared->tasks.front());
                    shared->tasks.pop_front();
                }
                if (output) task(*output);
            }
        }).detach();
    }
    ~SpeechWorkerOutput() override {
        {
            std::lock_guard lock(shared->mutex);
            shared->stopping = true;
            shared->tasks.clear();
        }
        shared->wake.notify_all();
    }
    void Say(const std::string& text, bool interrupt) override {
        Post([text, interrupt](ISpeechOutput& o) { o.Say(text, interrupt); }, interrupt);
    }
    void Stop() override {
        Post([](ISpeechOutput& o) { o.Stop(); }, true);
    }
    void SetRate(int rate) override {
        Post([rate](ISpeechOutput& o) { o.SetRate(rate); }, false);
    }
    void SetLanguage(const std::string& language) override {
        Post([language](ISpeechOutput& o) { o.SetLanguage(language); }, false);
    }

private:
    // `cutOff`: what still waits is not said (the call itself cancels what is being said).
    void Post(std::function<void(ISpeechOutput&)> task, bool cutOff) {
        {
            std::lock_guard lock(shared->mutex);
            if (cutOff) shared->tasks.clear();
            shared->tasks.push_back(std::move(task));
        }
        shared->wake.notify_one();
    }
    std::shared_ptr<Shared> shared;
};

// Connects to the daemon (on the speech worker: it may wait for the daemon's answer).
std::unique_ptr<ISpeechOutput> ConnectSpeechDispatcher(void* library, SpeechdCalls calls) {
    char* error = nullptr;
    SPDConnection* connection = calls.open("zodirid", "main", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
    if (!connection) {
        engine::Log::Info("[Speech] No speech daemon ({0}): reading aloud stays silent.",
                          error ? std::string(error) : std::string("no answer"));
        free(error);
        dlclose(library);
        return nullptr;
    }
    free(error);
    engine::Log::Info("[Speech] Reading aloud through speech-dispatcher.");
    return std::make_unique<SpeechDispatcherOutput>(library, calls, connection);
}

}  // namespace
#endif

std::unique_ptr<ISpeechOutput> OpenSpeechDispatcher() {
#ifndef ZODIRID_HAS_SPEECHD
    engine::Log::Info("[Speech] No speech service on this platform: reading aloud stays silent.");
    return nullptr;
#else
    void* library = dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        engine::Log::Info("[Speech] No speech-dispatcher client library: reading aloud stays silent.");
        return nullptr;
    }
    SpeechdCalls calls;
    if (!calls.Load(library)) {
        engine::Log::Info("[Speech] The speech-dispatcher client library lacks a call: reading aloud stays silent.");
        dlclose(library);
        return nullptr;
    }
    return std::make_unique<SpeechWorkerOutput>([library, calls] { return ConnectSpeechDispatcher(library, calls); });
#endif
}

std::optional<bool> ScreenReaderRunning() {
    return ReadDesktopBoolean("org.gnome.desktop.a11y.applications", "screen-reader-enabled");
}

}  // namespace platform
