#pragma once
// Runs the real game executable as a player's machine would (headless drivers), and captures what it says.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "support/LocalHttpServer.h"

namespace testing_support {

struct RunResult {
    int exitCode;
    std::string output;
};

// Unless the arguments name one, the game's internet check probes a port where nothing listens, so no test
// run reaches the internet (the game then freezes behind its no-internet message, as it would offline).
// `launcher` runs before the binary (another user's rights); `watch` sees the output so far as it arrives.
inline RunResult RunGame(std::string arguments, const std::string& launcher = "",
                         const std::function<void(const std::string&)>& watch = nullptr) {
    if (arguments.find("--ping-url") == std::string::npos)
        arguments += " --ping-url http://127.0.0.1:" + std::to_string(LocalHttpServer::ClosedPort()) + "/generate_204";
    // No shader cache on disk: see QH_TEST_ENV in CMakeLists.txt.
    std::string command =
        std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null MESA_SHADER_CACHE_DISABLE=true ") +
        launcher + " '" + QH_GAME_BINARY + "' " + arguments + " 2>&1";
    RunResult result{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    // read, not fread: what has arrived is seen at once, without waiting for a full buffer.
    for (ssize_t n; (n = read(fileno(pipe), buffer, sizeof buffer)) > 0;) {
        result.output.append(buffer, static_cast<size_t>(n));
        if (watch) watch(result.output);
    }
    int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace testing_support
