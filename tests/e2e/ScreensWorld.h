#pragma once
// The shipped game in the test's process as a player's device runs it: window (offscreen, any size),
// platform, physics, renderer, UI and the loading scene first, on a manual 1/60 s clock with a fixed seed.
// Pointer events go through the input layer's queue, the same path a --replay file feeds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameModules.h"
#include "GameSetting.h"
#include "HapticManager.h"
#include "LevelManager.h"
#include "SaveController.h"
#include "TrainController.h"
#include "UI/UIManager.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/AdsSdk.h"
#include "engine/platform/Device.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/RectTransform.h"
#include "support/LocalHttpServer.h"
#include "support/TempFolder.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt::e2e {

class ScreensWorld : public ::testing::Test {
protected:
    void SetUp() override {
        server_.SetRoute("/generate_204", {204, "", "", false});
        engine::MobileAds::Reset();
    }
    void TearDown() override {
        engine_.reset();
        engine::AssetDatabase::Clear();
        engine::MobileAds::Reset();
        GameTestHooks::ResetHaptics();  // it holds the test device's vibrator
        engine::Device::Reset();
        engine::Input::Reset();
        engine::Time::setTimeScale(1.0f);
    }

    // Starts the game through its loading scene and runs until the game scene plays, on `level` when given.
    void StartGame(int width = 540, int height = 960, int level = -1) {
        width_ = width;
        height_ = height;
        engine::EngineOptions options;
        options.clock = std::make_unique<engine::ManualClock>(1.0 / 60.0);
        options.fixedFrameTime = 1.0 / 60.0;
        options.seed = 7;
        options.seedSet = true;
        engine_ = std::make_unique<engine::Engine>(std::move(options));
        std::string error;
        render_ = AddGameModules(*engine_, dataFolder_.Path(), width, height, error);
        ASSERT_NE(render_, nullptr) << error;
        render_->SetPresentEnabled(false);
        ASSERT_EQ(LoadShippedContent(server_.Url("/generate_204")), 0);
        if (level >= 0) SaveController::SetCurrentSavedLevel(level);
        engine_->Start(0);
        RunFor(4.0);  // past the loading scene
        ASSERT_EQ(engine::SceneManager::GetActiveScene().Name(), "Game");
        ASSERT_NE(UIManager::Instance(), nullptr);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Frame();
    }
    void RunFor(double seconds) { Frames(static_cast<int>(seconds * 60.0 + 0.5)); }
    template <class Done>
    bool RunUntil(double seconds, Done done) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            engine_->Frame();
            if (done()) return true;
        }
        return false;
    }

    // A press and a release `frames` later, moving in between.
    void Swipe(engine::Vector2 from, engine::Vector2 to, int frames = 6) {
        engine::Input::InjectPress(from);
        Frames(1);
        for (int i = 1; i < frames; ++i) {
            engine::Input::InjectMove(from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames)));
            Frames(1);
        }
        engine::Input::InjectRelease(to);
        Frames(1);
    }
    void Tap(engine::Vector2 at) { Swipe(at, at, 3); }
    // Taps the centre of a control where it is drawn now.
    void Tap(const engine::Component* control) {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->gameObject()->ActiveInHierarchy()) << control->gameObject()->Name() << " is not shown";
        Tap(ScreenCentre(control));
    }
    static engine::Vector2 ScreenCentre(const engine::Component* control) {
        engine::Vector3 corners[4];
        static_cast<const engine::RectTransform*>(control->transform())->GetWorldCorners(corners);
        return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
    }
    engine::Vector2 Pixels(float x01, float y01) const { return {x01 * width_, y01 * height_}; }

    // Draws a frame into `file` and returns its pixels (RGBA, bottom row first).
    std::vector<uint8_t> Shoot(const std::string& file) {
        render_->RequestScreenshot(file);
        Frames(1);
        return render_->ReadFramebuffer();
    }

    TrainController* Train() const { return engine::FindObjectOfType<TrainController>(false); }

    testing_support::TempFolder dataFolder_;
    testing_support::LocalHttpServer server_;
    std::unique_ptr<engine::Engine> engine_;
    engine::RenderModule* render_ = nullptr;
    engine::LogCapture log_;
    int width_ = 540, height_ = 960;
};

}  // namespace Velmor::Quenderholt::e2e
