// The desktop's speech output against a speech daemon that takes the connection and never answers:
// every call returns at once, so the game's frame never waits for the speech service.
#include "platform/speech/SpeechOutput.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(SpeechOutput, ASilentDaemonHoldsNoCallOfTheGame) {
    const std::filesystem::path runtime =
        std::filesystem::temp_directory_path() / ("zodirid-speech-" + std::to_string(getpid()));
    std::filesystem::create_directories(runtime / "speech-dispatcher");
    const std::string socketPath = (runtime / "speech-dispatcher" / "speechd.sock").string();
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 4), 0);  // connections queue up; none is ever answered
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    // Without the client library there is nothing to open, and nothing to wait for.
    std::unique_ptr<platform::ISpeechOutput> output = platform::OpenSpeechDispatcher();
    if (output) {
        // Each of these waited for the daemon's answer on the caller's thread, for good.
        output->SetLanguage("en");
        output->SetRate(20);
        output->Say("Maya: Remember the lake house?", false);
        output->Say("Two replies: 1, Always. 2, Barely.", true);
        output->Stop();
        output.reset();
    }
    SUCCEED() << "every call came back while the daemon stayed silent";
    close(listener);
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
}

}  // namespace
