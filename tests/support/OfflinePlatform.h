#pragma once
// The platform a game test plays on: a fresh save store in memory and no internet (a probe nobody answers
// times out at once), with the save store's static state as a fresh run has it.
#include <memory>

#include "engine/platform/Http.h"
#include "engine/platform/Network.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/testing/FixedNetworkBackend.h"
#include "engine/platform/testing/ScriptedHttpBackend.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt {

inline void InstallOfflinePlatform() {
    engine::Http::SetBackend(std::make_unique<engine::ScriptedHttpBackend>());
    engine::Network::SetBackend(std::make_unique<engine::FixedNetworkBackend>());
    engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>());
    GameTestHooks::ResetSaveController();
}

inline void RemoveOfflinePlatform() {
    GameTestHooks::ResetSaveController();
    engine::Preferences::SetBackend(nullptr);
    engine::Http::SetBackend(nullptr);
    engine::Network::SetBackend(nullptr);
}

}  // namespace Velmor::Quenderholt
