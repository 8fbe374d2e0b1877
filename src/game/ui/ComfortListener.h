// ComfortListener: calls back whenever the hub's reading settings change (ReadingComfort::onChanged),
// from Listen until Stop or its end. Components whose animations loop (typing dots, badges, glows)
// listen while they are enabled, so switching reduced motion stops or restarts them at once.
#pragma once

#include "engine/Object.h"

#include <functional>

namespace game {

class ReadingComfort;

class ComfortListener {
public:
    ComfortListener() = default;
    ComfortListener(const ComfortListener&) = delete;
    ComfortListener& operator=(const ComfortListener&) = delete;
    ~ComfortListener() { Stop(); }

    // Replaces any earlier listening; nothing happens without a hub or reading settings.
    void Listen(std::function<void()> onChange);
    void Stop();

private:
    engine::Handle<ReadingComfort> comfort;
    int id = -1;
};

}  // namespace game
