// Fuzzes the rich-text markup of labels (story lines reach it as they are written): parsing,
// layout in a narrow and an unlimited width, and drawing the result, with colour emoji and inline
// sprites. Nothing may crash, hang or read out of bounds, whatever the bytes.
#include "engine/Log.h"
#include "engine/ui/RichText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine::Log::SetConsoleOutput(false);
        return true;
    }();
    (void)quiet;
    if (size > 4096) return 0;
    const std::string_view markup(reinterpret_cast<const char*>(data), size);
    engine::PlainText(markup);
    engine::TextStyle style;
    style.fontSize = 24;
    for (float width : {0.0f, 90.0f}) {
        engine::TextLayout layout = engine::LayoutRichText(markup, style, 1.0f, width);
        if (width > 0 && layout.items.size() < 200) engine::RasterizeText(layout);
    }
    style.richText = false;
    engine::LayoutRichText(markup, style, 0.5f, 60.0f);
    return 0;
}
