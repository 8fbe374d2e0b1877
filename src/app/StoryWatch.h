// StoryWatch: --watch-story. Watches the story file the game loaded (and its compact form beside
// it) while the game runs, and hands over each rebuilt version that reads as a whole story.
//
//     StoryWatch watch(storyFile, /*offFrame=*/true);
//     // every frame:
//     if (auto story = watch.Poll(realSeconds)) put *story in place;
//
// The files are looked at four times a second (a stat of each, nothing more). A file renamed into
// place (what storyc writes) is complete: it is read at once. A file written in place may be caught
// half-written: it is read only once it has held still for a look. A version that does not read is
// refused with one log line naming the file and the fault, and the game keeps its story; a version
// that changed again while it was read is dropped for the next one. Main thread only (the reading
// may run on a worker).
#pragma once

#include "dialogue/Database.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace app {

class StoryWatch {
public:
    // `offFrame`: read a new version on a worker thread (a window); else on the frame (tests,
    // headless runs, which must not depend on a worker's timing).
    StoryWatch(std::string storyFile, bool offFrame);
    ~StoryWatch();
    StoryWatch(const StoryWatch&) = delete;
    StoryWatch& operator=(const StoryWatch&) = delete;

    // A new version that has been read, or null. `realSeconds`: the frame loop's real time.
    std::unique_ptr<dialogue::ArticyDatabase> Poll(double realSeconds);
    // The version handed over by the last Poll could not go in (the caller says why): it is not
    // offered again until the files change.
    void Refuse(const std::string& why);

    // Called after each refusal's log line (the window says so too).
    std::function<void()> onRefused;

    static constexpr double kPollSeconds = 0.25;

private:
    struct Stamp {
        std::int64_t modified = 0;
        std::uintmax_t size = 0, inode = 0;
        bool exists = false;
        bool operator==(const Stamp&) const = default;
    };
    std::vector<Stamp> Look() const;
    bool Replaced(const std::vector<Stamp>& now) const;
    std::unique_ptr<dialogue::ArticyDatabase> Finish(dialogue::LoadResult result, const std::vector<Stamp>& read);

    std::vector<std::string> paths;  // the story file, its compact form
    bool offFrame = false;
    std::vector<Stamp> running;      // the version the game runs (or last refused)
    std::vector<Stamp> lastLook;     // what the previous look saw
    double nextLook = 0.0;
    std::future<dialogue::LoadResult> reading;
    std::vector<Stamp> readingStamps;
};

}  // namespace app
