// The browser's form of PageMirror.h: the page's #thread-mirror (a polite live region) and
// #controls-mirror (the buttons), both in shell.html, visually hidden over the canvas. A button
// press is queued by the page (Module.mirrorPressed) until the game takes it on its next frame; a
// press on a button list that has since been replaced is dropped.
#include "platform/speech/PageMirror.h"

#include <emscripten.h>

namespace platform {

namespace {

constexpr int keptLines = 40;

class BrowserPageMirror final : public IPageMirror {
public:
    void Announce(const std::string& text) override {
        EM_ASM(
            {
                var region = document.getElementById('thread-mirror');
                if (!region) return;
                var line = document.createElement('p');
                line.textContent = UTF8ToString($0);
                region.appendChild(line);
                while (region.childNodes.length > $1) region.removeChild(region.firstChild);
            },
            text.c_str(), keptLines);
    }
    void SetControls(const std::vector<std::string>& names) override {
        generation++;
        EM_ASM({
            var list = document.getElementById('controls-mirror');
            if (!list) return;
            list.replaceChildren();
            Module.mirrorPressed = Module.mirrorPressed || [];
            Module.mirrorPressed.length = 0;
        });
        for (size_t i = 0; i < names.size(); i++)
            EM_ASM(
                {
                    var list = document.getElementById('controls-mirror');
                    if (!list) return;
                    var button = document.createElement('button');
                    button.type = 'button';
                    button.textContent = UTF8ToString($0);
                    var index = $1;
                    var generation = $2;
                    button.addEventListener(
                        'click', function() {
                            Module.mirrorPressed.push([ generation, index ]);
                        });
                    list.appendChild(button);
                },
                names[i].c_str(), static_cast<int>(i), generation);
    }
    int TakePressed() override {
        return EM_ASM_INT(
            {
                var queue = Module.mirrorPressed;
                while (queue && queue.length) {
                    var press = queue.shift();
                    if (press[0] == $0) return press[1];
                }
                return -1;
            },
            generation);
    }

private:
    int generation = 0;
};

}  // namespace

std::unique_ptr<IPageMirror> OpenPageMirror() {
    return std::make_unique<BrowserPageMirror>();
}

}  // namespace platform
