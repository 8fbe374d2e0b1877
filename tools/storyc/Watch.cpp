/*
 * Builds once, then polls the given files and builds again after each change that has settled.
 * Polling compares a list of stamps with the previous one, position by position, so both lists
 * come from the same paths in the same order.
 */
#include "Watch.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

namespace storyc {
namespace {

// What tells that a file changed: its modification time and size (none for a missing file).
struct Stamp {
    std::filesystem::file_time_type time{};
    std::uintmax_t size = 0;
    bool exists = false;
    // Comparing the size too catches an edit that leaves the modification time the same.
    bool operator==(const Stamp&) const = default;
};

// Errors go to ec instead of being thrown; a file that stays missing gives equal stamps, so it
// does not trigger a build at every poll.
std::vector<Stamp> Stamps(const std::vector<std::string>& paths) {
    std::vector<Stamp> out;
    for (const std::string& p : paths) {
        std::error_code ec;
        Stamp s;
        s.time = std::filesystem::last_write_time(p, ec);
        if (!ec) s.size = std::filesystem::file_size(p, ec);
        s.exists = !ec;
        out.push_back(s);
    }
    return out;
}

int Timed(const std::function<int()>& rebuild) {
    const auto start = std::chrono::steady_clock::now();
    const int rc = rebuild();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::cerr << "storyc watch: " << (rc == 0 ? "built" : "not built") << " in " << ms << " ms; waiting for a change\n";
    return rc;
}

}  // namespace

int Watch(const std::vector<std::string>& paths, const std::function<int()>& rebuild, int changes) {
    // Taken before the build, so that an edit made while it runs differs at the next poll.
    std::vector<Stamp> seen = Stamps(paths);
    int rc = Timed(rebuild);
    // A negative count runs without end; 0 builds once and returns. Polls that find nothing new do
    // not count.
    for (int done = 0; changes < 0 || done < changes;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::vector<Stamp> now = Stamps(paths);
        if (now == seen) continue;
        // An editor may write in several steps: wait until the files hold still for one poll.
        do {
            seen = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            now = Stamps(paths);
        } while (now != seen);
        for (std::size_t i = 0; i < paths.size(); ++i)
            if (!now[i].exists) std::cerr << paths[i] << ":0: cannot be read (deleted?)\n";
        rc = Timed(rebuild);
        ++done;
    }
    return rc;
}

}  // namespace storyc
