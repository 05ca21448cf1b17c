// A replay file given on the command line: parsed from disk, then its events fed to input frame by frame.
#include <memory>
#include <string>
#include <vector>

#include "fuzz/support/FuzzSupport.h"
#include "engine/core/Replay.h"

namespace {
fuzzing::ScratchFolder* folder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::QuietLog();
    fuzzing::HeadlessEngine();
    folder = new fuzzing::ScratchFolder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::filesystem::path file = folder->Write("fuzz.replay", data, size);
    std::vector<engine::ReplayEvent> events;
    std::string error;
    if (!engine::ReplayModule::Parse(file, events, error)) return 0;
    engine::ReplayModule replay(std::move(events));
    // Three frames on the manual clock: the events of the first 50 ms reach input.
    for (int frame = 0; frame < 3 && !replay.Finished(); ++frame) {
        replay.OnFrameBegin();
        fuzzing::HeadlessEngine().Frame();
    }
    return 0;
}
