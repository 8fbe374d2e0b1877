// The browser's form of SpeechOutput.h: the page's speech synthesis (speechSynthesis), when the
// browser has one; a page cannot tell whether a screen reader runs.
#include "platform/speech/SpeechOutput.h"

#include <emscripten.h>

namespace platform {

namespace {

class BrowserSpeech final : public ISpeechOutput {
public:
    void Say(const std::string& text, bool interrupt) override {
        EM_ASM(
            {
                var u = new SpeechSynthesisUtterance(UTF8ToString($0));
                u.rate = $2;
                var lang = UTF8ToString($3);
                if (lang) u.lang = lang;
                if ($1) speechSynthesis.cancel();
                speechSynthesis.speak(u);
            },
            text.c_str(), interrupt ? 1 : 0, rate, language.c_str());
    }
    void Stop() override {
        EM_ASM({ speechSynthesis.cancel(); });
    }
    // -100 … 100 onto the page's 0.5 … 2 (1 the voice's own).
    void SetRate(int r) override { rate = r >= 0 ? 1.0 + r / 100.0 : 1.0 + r / 200.0; }
    void SetLanguage(const std::string& l) override { language = l; }

private:
    double rate = 1.0;
    std::string language;
};

}  // namespace

std::unique_ptr<ISpeechOutput> OpenSpeechDispatcher() {
    const bool available = EM_ASM_INT({ return typeof speechSynthesis !== 'undefined' ? 1 : 0; });
    if (!available) return nullptr;
    return std::make_unique<BrowserSpeech>();
}

std::optional<bool> ScreenReaderRunning() {
    return std::nullopt;
}

}  // namespace platform
