// StoryWatch; see StoryWatch.h.
#include "app/StoryWatch.h"

#include "dialogue/CompactStory.h"
#include "dialogue/Localization.h"
#include "dialogue/Variables.h"
#include "engine/Log.h"

#include <sys/stat.h>

#include <chrono>

namespace app {

namespace {

// A story read as the game reads its own, on whatever thread calls it, but not made the default
// story: the game runs on its own until the new one goes in (and one refused leaves no trace).
dialogue::LoadResult ReadStory(const std::string& path) {
    dialogue::Localization::HoldDefaultOnThisThread(true);
    dialogue::ArticyGlobalVariables::HoldDefaultOnThisThread(true);
    dialogue::LoadResult result = dialogue::ArticyDatabase::LoadFromFile(path);
    dialogue::Localization::HoldDefaultOnThisThread(false);
    dialogue::ArticyGlobalVariables::HoldDefaultOnThisThread(false);
    return result;
}

}  // namespace

StoryWatch::StoryWatch(std::string storyFile, bool off) : offFrame(off) {
    const std::string compact = dialogue::CompactStoryPath(storyFile).string();
    paths.push_back(std::move(storyFile));
    if (compact != paths.front()) paths.push_back(compact);
    running = lastLook = Look();
}

StoryWatch::~StoryWatch() {
    if (reading.valid()) reading.wait();
}

std::vector<StoryWatch::Stamp> StoryWatch::Look() const {
    std::vector<Stamp> out;
    for (const std::string& path : paths) {
        Stamp s;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            s.exists = true;
            s.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            s.size = static_cast<std::uintmax_t>(st.st_size);
            s.inode = static_cast<std::uintmax_t>(st.st_ino);
        }
        out.push_back(s);
    }
    return out;
}

// Every file there now is another file than the one the game runs: each was renamed into place,
// whole (a file written in place keeps its inode).
bool StoryWatch::Replaced(const std::vector<Stamp>& now) const {
    for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i].exists && (!running[i].exists || now[i].inode == running[i].inode)) return false;
    return now.front().exists;
}

std::unique_ptr<dialogue::ArticyDatabase> StoryWatch::Poll(double realSeconds) {
    if (reading.valid()) {
        if (reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
        return Finish(reading.get(), readingStamps);
    }
    if (realSeconds < nextLook) return nullptr;
    nextLook = realSeconds + kPollSeconds;
    const std::vector<Stamp> now = Look();
    const bool stillSinceLastLook = now == lastLook;
    lastLook = now;
    if (now == running || !now.front().exists) return nullptr;
    // Written in place: read once it holds still (an editor or a build may be writing it still).
    if (!Replaced(now) && !stillSinceLastLook) return nullptr;
    if (offFrame) {
        readingStamps = now;
        reading = std::async(std::launch::async, [path = paths.front()] { return ReadStory(path); });
        return nullptr;
    }
    return Finish(ReadStory(paths.front()), now);
}

std::unique_ptr<dialogue::ArticyDatabase> StoryWatch::Finish(dialogue::LoadResult result,
                                                             const std::vector<Stamp>& read) {
    // Changed again while it was read: what was read may mix two versions; the next one is taken.
    if (Look() != read) return nullptr;
    running = read;
    if (!result) {
        engine::Log::Error("[Story] The rebuilt story is refused (the game keeps the story it runs): {0}",
                           result.error);
        if (onRefused) onRefused();
        return nullptr;
    }
    return std::move(result.database);
}

void StoryWatch::Refuse(const std::string& why) {
    engine::Log::Error("[Story] The rebuilt story {0} is refused (the game keeps the story it runs): {1}",
                       paths.front(), why);
    if (onRefused) onRefused();
}

}  // namespace app
