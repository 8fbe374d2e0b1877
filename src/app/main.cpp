// zodirid: the game's entry point. The command line and the scene come with the app layer.
#include <cstdio>

int main() {
    std::puts("Zodirid");
    return 0;
}
