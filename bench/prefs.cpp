// 10,000 preference writes and one save on the SQLite store (goal: under 20 ms in all).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/Preferences.h"

namespace {

std::filesystem::path MakeFolder() {
    // mkdtemp overwrites the six X characters in place, so it needs this writable string; the
    // returned path copies the name before the string goes away.
    std::string pattern = (std::filesystem::temp_directory_path() / "qh-bench-prefs-XXXXXX").string();
    return mkdtemp(pattern.data());
}

void BM_TenThousandWritesAndOneSave(benchmark::State& state) {
    std::filesystem::path folder = MakeFolder();
    engine::Preferences::SetBackend(engine::SqlitePreferences::Open(folder / "prefs.db"));
    std::vector<std::string> keys;
    for (int i = 0; i < 100; ++i) keys.push_back("Quenderholt_Key" + std::to_string(i));
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            const std::string& key = keys[i % keys.size()];
            // 100 is a multiple of 4, so a key keeps its type: keys 0, 4, 8 and so on get strings,
            // the rest numbers. Adding round makes the numbers differ from the saved ones: key 1
            // ends at 9901 in the first round and 9902 in the second.
            if (i % 4 == 0) engine::Preferences::SetString(key, "0,1,2," + std::to_string(i));
            else engine::Preferences::SetInt(key, i + round);
        }
        engine::Preferences::Save();
        ++round;
    }
    // The store is replaced before the folder that holds its database file is deleted.
    engine::Preferences::SetBackend(nullptr);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_TenThousandWritesAndOneSave)->Unit(benchmark::kMillisecond);

void BM_TenThousandDistinctKeysAndOneSave(benchmark::State& state) {
    std::filesystem::path folder = MakeFolder();
    engine::Preferences::SetBackend(engine::SqlitePreferences::Open(folder / "prefs.db"));
    std::vector<std::string> keys;
    for (int i = 0; i < 10000; ++i) keys.push_back("Quenderholt_Key" + std::to_string(i));
    int round = 0;
    for (auto _ : state) {
        // Every key is written once a round, so the save covers 10000 keys, where the benchmark
        // above leaves it 100.
        for (int i = 0; i < 10000; ++i) engine::Preferences::SetInt(keys[i], i + round);
        engine::Preferences::Save();
        ++round;
    }
    engine::Preferences::SetBackend(nullptr);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_TenThousandDistinctKeysAndOneSave)->Unit(benchmark::kMillisecond);

}  // namespace
