// The desktop clipboard (text only: that is what SDL carries). False when there is no clipboard
// (no video driver, headless).
#pragma once

#include <string>

namespace engine {

bool SetClipboardText(const std::string& text);

}  // namespace engine
