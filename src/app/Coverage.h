// The writers' coverage log (--coverage FILE): the tech name of every dialogue fragment the flow
// pauses on, one a line, appended so that many runs add up in one file (`storyc coverage` reads it).
#pragma once

#include <fstream>
#include <string>

namespace dialogue {
class ArticyObject;
}

namespace app {

class CoverageLog {
public:
    // False (with `error` set) when the file cannot be opened for appending.
    bool Open(const std::string& path, std::string* error);
    // Appends the object's tech name when it is a dialogue fragment (flushed at once: a killed run
    // keeps what it reached).
    void Record(const dialogue::ArticyObject* object);

private:
    std::ofstream out;
};

}  // namespace app
