#pragma once
// What only tests and benchmarks touch of the game's static services: putting them back as a fresh process has
// them (a test binary plays many runs in one process) and the save store's bookkeeping.
#include "HapticManager.h"
#include "SaveController.h"
#include "SceneBootstrapper.h"

namespace Velmor::Quenderholt {

struct GameTestHooks {
    static void ResetSaveController() { SaveController::ResetStaticState(); }
    static void ResetHaptics() { HapticManager::Reset(); }
    static void ResetSceneBootstrapper() { SceneBootstrapper::redirected_ = false; }

    // A change is waiting for the scene copy's batched flush.
    static bool SaveIsDirty() { return SaveController::isDirty_; }
    static bool PlayerToldProgressCannotBeSaved() { return SaveController::playerToldCannotSave_; }
};

}  // namespace Velmor::Quenderholt
