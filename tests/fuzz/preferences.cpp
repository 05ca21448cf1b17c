// A preference store file: the input is written as preferences.db and opened as the game does at start
// (a table without its primary key is rebuilt), then read as the game reads it (numbers stored as text
// included), changed and saved.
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
    using engine::Preferences;
    Preferences::SetBackend(engine::SqlitePreferences::Open(folder->Write("preferences.db", data, size)));
    for (const char* key : {"PlayerCoins", "CurrentSavedLevel", "UnlockedSkins"}) {
        int value = 0;
        (void)Preferences::ReadInt(key, value);
        (void)Preferences::GetString(key);
    }
    Preferences::SetInt("PlayerCoins", 510);
    Preferences::SetString("UnlockedSkins", "0,1");
    Preferences::DeleteKey("CurrentSavedLevel");
    (void)Preferences::Save();
    Preferences::SetBackend(nullptr);
    return 0;
}
