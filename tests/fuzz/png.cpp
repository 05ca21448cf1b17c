// A PNG texture, decoded into pixels as the asset database's ".png" loader does (no GL context needed: the
// upload waits for the first draw).
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "engine/render/Texture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Texture texture;
    std::string error;
    if (texture.LoadFromMemory(data, size, error)) (void)texture.GetPixel(texture.width() - 1, texture.height() - 1);
    return 0;
}
