// A preference store file: the input is written as preferences.db and opened as the game does at start,
// then read, changed and saved.
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "engine/platform/Preferences.h"

namespace {
fuzzing::ScratchFolder* folder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::QuietLog();
    folder = new fuzzing::ScratchFolder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto store = engine::SqlitePreferences::Open(folder->Write("preferences.db", data, size));
    for (const char* key : {"PlayerCoins", "CurrentSavedLevel", "UnlockedSkins"}) {
        (void)store->Find(key);
    }
    store->Set("PlayerCoins", 510);
    store->Set("UnlockedSkins", std::string("0,1"));
    store->Delete("CurrentSavedLevel");
    (void)store->Save();
    return 0;
}
