// zodirid-save: see SaveTool.h.
#include <iostream>

#include "SaveTool.h"
#include "engine/Log.h"

// Silences console logging before running the command; argv + 1 drops the program name.
int main(int argc, char** argv) {
    engine::Log::SetConsoleOutput(false);
    return RunSaveTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
