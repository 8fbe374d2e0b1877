/*
 * Finds the file a diagnostic names, walks to its line and formats the two into one message an
 * editor can jump from.
 */
#include "Report.h"

namespace storyc {

std::string GnuLine(const dialogue::Diagnostic& d, const std::vector<dialogue::SourceFile>& files) {
    int column = 1;
    for (const dialogue::SourceFile& f : files) {
        if (f.path != d.file || d.line <= 0) continue;
        std::size_t at = 0;
        for (int n = 1; n < d.line && at != std::string::npos; ++n) {
            at = f.text.find('\n', at);
            if (at != std::string::npos) ++at;
        }
        if (at == std::string::npos) break;
        for (std::size_t i = at; i < f.text.size() && (f.text[i] == ' ' || f.text[i] == '\t'); ++i) ++column;
        break;
    }
    return d.file + ":" + std::to_string(d.line) + ":" + std::to_string(column) + ": " +
           (d.warning ? "warning: " : "error: ") + d.message;
}

}  // namespace storyc
