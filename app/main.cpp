// The game executable: parses the command line, sets up the engine and its modules, loads the assets and
// runs the loop until the window closes or the requested frames have run.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app/LaunchOptions.h"
#include "app/Modules.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Replay.h"

namespace {

void PrintUsage() {
    std::printf(
        "usage: quenderholt [options]\n"
        "  --headless          no window (offscreen rendering)\n"
        "  --frames N          run N frames, then exit (fixed 1/60 s frames)\n"
        "  --screenshot FILE   save the last frame as PNG\n"
        "  --data-dir DIR      where the saved progress lives\n"
        "  --seed S            seed the random numbers\n"
        "  --replay FILE       feed timed pointer events from FILE (fixed 1/60 s frames)\n"
        "  --ping-url URL      probe URL of the internet check (tests point it at a local server)\n");
}

// The whole text must be a number: "12x" stops before the end, and an empty or overflowing text
// sets an error code. from_chars also takes no leading space or plus sign.
bool ParseInt(std::string_view text, long long& out) {
    auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Returns false (after printing why) when the command line is not understood.
bool ParseArguments(int argc, char** argv, app::LaunchOptions& o) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // An empty value would quietly mean "not given" (the player's own store, the settings' probe address).
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "error: %s needs a value\n", name);
                return nullptr;
            }
            // Moves i onto the value, so the loop goes on with the option after it. The value is
            // taken as it stands, even if it looks like an option: "--data-dir --headless" names a
            // directory "--headless".
            const char* v = argv[++i];
            if (*v == '\0') {
                std::fprintf(stderr, "error: %s needs a value, not an empty one\n", name);
                return nullptr;
            }
            return v;
        };
        auto number = [&](const char* name, long long lo, long long hi, long long& out) {
            const char* v = value(name);
            if (!v) return false;
            // The range is checked in long long, before the callers narrow the number, so an
            // oversized value is refused rather than wrapped.
            if (!ParseInt(v, out) || out < lo || out > hi) {
                std::fprintf(stderr, "error: %s takes a whole number from %lld to %lld, not '%s'\n", name, lo, hi,
                             engine::SafeForLog(v).c_str());
                return false;
            }
            return true;
        };
        long long n = 0;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--frames") {
            if (!number("--frames", 0, 100000000, n)) return false;
            o.frames = static_cast<int>(n);
        } else if (arg == "--seed") {
            if (!number("--seed", 0, 4294967295LL, n)) return false;
            o.seed = static_cast<uint32_t>(n);
            // Kept apart from the number, so that "--seed 0" differs from no seed at all.
            o.seedSet = true;
        } else if (arg == "--screenshot" || arg == "--data-dir" || arg == "--replay" || arg == "--ping-url") {
            // argv[i] is read before value() moves i, so an error names the option. arg still
            // views the option's text afterwards, which the choice of target below relies on.
            const char* v = value(argv[i]);
            if (!v) return false;
            (arg == "--screenshot" ? o.screenshot
             : arg == "--data-dir" ? o.dataDir
             : arg == "--replay"   ? o.replay
                                   : o.pingUrl) = v;
        } else if (arg == "--help" || arg == "-h") {
            PrintUsage();
            // Ends the program during parsing, before any engine exists. Options further along are
            // not looked at.
            std::exit(0);
        } else {
            std::fprintf(stderr, "error: unknown option '%s'\n", engine::SafeForLog(arg).c_str());
            PrintUsage();
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    app::LaunchOptions options;
    // Exit code 2 means the command line or the replay file was not understood; 1 means that the
    // modules could not be added or that Finish failed.
    if (!ParseArguments(argc, argv, options)) return 2;

    std::vector<engine::ReplayEvent> replay;
    if (!options.replay.empty()) {
        std::string error;
        // Parsed before the engine is built, so a bad replay file ends the run before any module
        // is set up.
        if (!engine::ReplayModule::Parse(options.replay, replay, error)) {
            std::fprintf(stderr, "error: replay %s: %s\n", engine::SafeForLog(options.replay).c_str(), error.c_str());
            return 2;
        }
    }

    // Scripted runs use fixed 1/60 s frames so that they are reproducible.
    bool reproducible = options.frames >= 0 || !options.replay.empty();
    engine::EngineOptions engineOptions;
    // --replay alone also gets the fixed clock, but without --frames it still runs until quit is
    // requested.
    if (reproducible) {
        engineOptions.clock = std::make_unique<engine::ManualClock>(1.0 / 60.0);
        engineOptions.fixedFrameTime = 1.0 / 60.0;
    }
    engineOptions.seed = options.seed;
    engineOptions.seedSet = options.seedSet;
    engine::Engine engine(std::move(engineOptions));

    if (!app::AddModules(engine, options)) return 1;
    // The events are moved into the module, so the local list must not be used after this. A
    // replay without events adds no module.
    if (!replay.empty()) engine.AddModule(std::make_unique<engine::ReplayModule>(std::move(replay)));

    app::LoadContent(options);

    engine.Start(0);
    if (options.frames >= 0) {
        // The last frame is held back so that the screenshot is requested before it runs: --frames
        // 10 runs 9, makes the request, then runs the tenth. With --frames 0 the single frame
        // below is skipped.
        engine.RunFrames(options.frames - 1);
        app::RequestScreenshot(engine, options);
        if (options.frames > 0) engine.Frame();
    } else {
        while (!engine.QuitRequested()) app::RunFrame(engine);
        app::RequestScreenshot(engine, options);
        // The loop has already ended, so one more frame is run to serve the request made just
        // before.
        engine.Frame();
    }
    // Sent after the last frame and before Finish, whose result decides the exit code.
    engine.SendApplicationQuit();
    return app::Finish(engine, options) ? 0 : 1;
}
