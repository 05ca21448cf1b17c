// A WAV clip, decoded as the asset database's ".wav" loader does.
#include <span>
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "engine/audio/AudioClip.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto clip = engine::AudioClip::FromWav(std::span<const uint8_t>(data, size), error);
    if (clip) (void)clip->Length();
    return 0;
}
