// ShareManager (see ShareManager.h).
#include "game/services/ShareManager.h"

#include "engine/DateTime.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "platform/share/Pictures.h"

#include <fmt/format.h>

namespace game {

void ShareManager::ShareScreenshot() {
    StartRoutine(TakeScreenshot());
}

// Each way out of this routine fires onShared exactly once, so a listener can wait for it without
// a timeout. The failing exits pass an empty path and leave lastSharedPath at the previous shot.
engine::Routine ShareManager::TakeScreenshot() {
    co_await engine::EndOfFrame();
    if (!capture) {
        engine::Log::Warning("[Share] No screen to capture here: nothing is shared.");
        onShared.Invoke(std::string(), false);
        co_return;
    }
    const std::string dir = folder.empty() ? platform::PicturesDirectory() : folder;
    if (auto r = engine::Files::CreateDirectories(dir); !r) {
        engine::Log::Error("[Share] The pictures folder {0} cannot be made: {1}", dir, r.error);
        onShared.Invoke(std::string(), false);
        co_return;
    }
    // Read once, so that all the names tried below carry the same second.
    const engine::DateTime now = engine::DateTime::Now();
    std::string path = engine::Files::Combine(
        dir, fmt::format("Zodirid-{0:04}{1:02}{2:02}-{3:02}{4:02}{5:02}.png", now.Year(), now.Month(), now.Day(),
                         now.Hour(), now.Minute(), now.Second()));
    // An existing picture is never overwritten: a second shot within the same second gets "-2"
    // before the extension, a third "-3".
    for (int n = 2; engine::Files::FileExists(path); ++n)
        path = engine::Files::Combine(dir, fmt::format("Zodirid-{0:04}{1:02}{2:02}-{3:02}{4:02}{5:02}-{6}.png",
                                                       now.Year(), now.Month(), now.Day(), now.Hour(), now.Minute(),
                                                       now.Second(), n));
    if (!capture(path)) {
        engine::Log::Error("[Share] The screenshot could not be written to {0}.", path);
        onShared.Invoke(std::string(), false);
        co_return;
    }
    // A missing or failing clipboard does not fail the share; the file is saved and only the flag
    // is false.
    const bool copied = copyToClipboard && copyToClipboard(path);
    engine::Log::Info("[Share] Screenshot saved to {0}", path);
    // Set before the event, so a listener already reads the new path here.
    lastSharedPath = path;
    onShared.Invoke(path, copied);
}

}  // namespace game
