#pragma once
// What the game executable's command line asked for.
#include <cstdint>
#include <string>

namespace app {

struct LaunchOptions {
    bool headless = false;
    int frames = -1;
    std::string screenshot;
    std::string dataDir;
    std::string replay;
    std::string pingUrl;  // empty: the game settings' own
    uint32_t seed = 0;
    bool seedSet = false;
};

}  // namespace app
