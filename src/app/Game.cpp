#include "app/Runners.h"

#include <cstdio>

namespace app {

int RunGame(const AppOptions&) {
    std::puts("Zodirid: the game is not built yet");
    return 0;
}

}  // namespace app
