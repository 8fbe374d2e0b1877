// Fuzz target: any bytes as a command line (arguments separated by line breaks). Parsing must give
// options or an exit code, and options only with sound values: finite times, a positive time scale.
#include "app/CommandLine.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::vector<std::string> words{"zodirid"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    if (words.size() > 40) return 0;
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    std::ostringstream sink;
    auto* out = std::cout.rdbuf(sink.rdbuf());
    auto* err = std::cerr.rdbuf(sink.rdbuf());
    const app::ParsedCommandLine r = app::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    if (r.exitCode) {
        if (*r.exitCode != 0 && *r.exitCode != 2) abort();
        return 0;
    }
    const app::AppOptions& o = r.options;
    if (!std::isfinite(o.timeScale) || o.timeScale <= 0) abort();
    if (o.runFor && (!std::isfinite(*o.runFor) || *o.runFor < 0)) abort();
    if (!std::isfinite(o.screenshotAt) || o.screenshotAt < 0) abort();
    if (o.dataDir.find_first_not_of("/ \t\n") == std::string::npos && !o.dataDir.empty()) abort();
    return 0;
}
