#include "app/Runners.h"

#include <cstdio>

namespace app {

int RunUiDemo(const AppOptions&) {
    std::puts("Zodirid: the widget showcase is not built yet");
    return 0;
}

}  // namespace app
