// How a window is drawn: by the graphics card, or by SDL's software renderer straight into the
// window's pixels. Auto takes the card's renderer, unless its GL driver draws on the processor
// (llvmpipe and the like: the same pixels at many times the cost, every frame redrawn whole), where
// the software renderer draws only what changed. Accelerated / Software force either (Accelerated
// still falls back to software when no accelerated renderer can be made).
#pragma once

#include <string_view>

namespace engine {

enum class WindowBackend { Auto, Accelerated, Software };

// Reads a backend's name ("auto", "accelerated", "software"); false for any other text.
bool ParseWindowBackend(std::string_view name, WindowBackend& out);

}  // namespace engine
