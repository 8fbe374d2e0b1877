// The program's two modes: the game itself and the widget showcase.
#pragma once

#include "app/CommandLine.h"

namespace app {

// Runs the game until the player quits (or --run-for ends it). Returns the process exit code.
int RunGame(const AppOptions& options);

// Plays a --record file back headless (--replay). Exit code 2 for a recording that is damaged or
// was made with another story or configuration.
int RunReplay(const AppOptions& options);

// Runs the widget showcase screen. Returns the process exit code.
int RunUiDemo(const AppOptions& options);

}  // namespace app
