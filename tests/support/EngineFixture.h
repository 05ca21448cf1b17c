/*
 * Builds a fresh engine for each test and drives it by whole frames on a manual clock, so timing
 * does not depend on the machine. Derived fixtures call SetUp before using the engine and TearDown
 * after; starting the engine is left to them.
 */
#pragma once
// A headless engine on a manual clock (1/60 s per frame), for tests.
#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

namespace testing_support {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::EngineOptions options;
        auto clock = std::make_unique<engine::ManualClock>(1.0 / 60.0);
        options.clock = std::move(clock);
        options.fixedFrameTime = 1.0 / 60.0;
        options.seed = 1234;
        options.seedSet = true;
        engine_ = std::make_unique<engine::Engine>(std::move(options));
        engine::AssetDatabase::InstallSceneBuilder();
    }
    void TearDown() override {
        // The engine is destroyed before the asset database is cleared, so its objects go while
        // the assets are still loaded.
        engine_.reset();
        engine::AssetDatabase::Clear();
    }

    engine::Engine& Engine() { return *engine_; }
    engine::ManualClock& Clock() { return *engine_->GetManualClock(); }
    void Frames(int n) { engine_->RunFrames(n); }
    // Runs frames until `seconds` of clock time have passed.
    void RunFor(double seconds) {
        // Rounds to the nearest whole frame: 0.2 s becomes 12.5, cut to 12 frames.
        int frames = static_cast<int>(seconds * 60.0 + 0.5);
        engine_->RunFrames(frames);
    }

    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace testing_support
