// zodirid: the game's entry point.
#include "app/CommandLine.h"
#include "app/Runners.h"

// Turns the command line into one run: an exit code ends it first, then replay, UI demo or game.
int main(int argc, char** argv) {
    auto parsed = app::ParseCommandLine(argc, argv);
    if (parsed.exitCode) return *parsed.exitCode;
    if (!parsed.options.replayFile.empty()) return app::RunReplay(parsed.options);
    return parsed.options.uiDemo ? app::RunUiDemo(parsed.options) : app::RunGame(parsed.options);
}
