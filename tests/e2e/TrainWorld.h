#pragma once
// The real game scene in the test's process: the shipped assets, the physics, the level flow and the train,
// on a manual clock with 1/60 s frames and a fixed seed. Nothing reaches the internet or a real store.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GameSetting.h"
#include "LevelDatabase.h"
#include "LevelManager.h"
#include "ProjectSetting.h"
#include "Rails.h"
#include "SaveController.h"
#include "TrainController.h"
#include "TrainSensor.h"
#include "WagonController.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/Device.h"
#include "engine/platform/Http.h"
#include "engine/platform/Network.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/testing/FixedNetworkBackend.h"
#include "engine/platform/testing/ScriptedHttpBackend.h"
#include "engine/platform/testing/TestDeviceBackend.h"
#include "support/EngineFixture.h"
#include "support/TrainProbe.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt::e2e {

class TrainWorld : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        engine::AssetDatabase::Clear();
        GameTestHooks::ResetSaveController();
        engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>());
        engine::Device::SetBackend(std::make_unique<engine::TestDeviceBackend>());
        engine::Http::SetBackend(std::make_unique<engine::ScriptedHttpBackend>());
        engine::Network::SetBackend(std::make_unique<engine::FixedNetworkBackend>());
        log_ = std::make_unique<engine::LogCapture>();
        EngineFixture::SetUp();
        Engine().AddModule(std::make_unique<engine::PhysicsModule>());
        for (const auto& root : engine::AssetDatabase::DefaultRoots()) engine::AssetDatabase::LoadDirectory(root);
        // The connectivity probe is not what these runs are about.
        for (GameSetting* s : engine::AssetDatabase::FindAll<GameSetting>()) s->requireNetworkToPlay = false;
        // Started straight on the game scene, with no loading scene to bring the ads up first.
        for (ProjectSetting* p : engine::AssetDatabase::FindAll<ProjectSetting>()) p->autoLoadInitializer = false;
    }
    void TearDown() override {
        LevelManager::OnLevelDefeatEvent.Clear();
        LevelManager::OnLevelVictoryEvent.Clear();
        EngineFixture::TearDown();
        log_.reset();
        GameTestHooks::ResetSaveController();
        engine::Preferences::ReleaseBackend();
        engine::Device::Reset();
        engine::Http::SetBackend(nullptr);
        engine::Network::SetBackend(nullptr);
        engine::Time::setTimeScale(1.0f);
    }

    static int ShippedLevelCount() {
        auto* db = engine::AssetDatabase::Load<LevelDatabase>("LevelDatabase");
        return db ? static_cast<int>(db->allLevels.size()) : 0;
    }
    static int LevelIndex(const char* name) {
        auto* db = engine::AssetDatabase::Load<LevelDatabase>("LevelDatabase");
        for (size_t i = 0; db && i < db->allLevels.size(); ++i) {
            if (db->allLevels[i] && db->allLevels[i]->Name() == name) return static_cast<int>(i);
        }
        return -1;
    }

    // Starts the game scene on a saved level and runs until the train has set itself up.
    TrainController* StartOnLevel(int level) {
        SaveController::SetCurrentSavedLevel(level);
        Engine().Start(1);
        Frames(3);
        train_ = engine::FindObjectOfType<TrainController>();
        if (train_) TrainProbe(train_).SetContactLogEnabled(true);
        return train_.Get();
    }

    TrainController* Train() const { return train_.Get(); }
    engine::Transform* FrontSensor() const {
        for (TrainSensor* s : train_->GetComponentsInChildren<TrainSensor>(true)) {
            if (s->isFrontSensor) return s->transform();
        }
        return nullptr;
    }

    // Runs frames until `done` holds or `seconds` of game time have passed; `each` sees every frame.
    template <class Done, class Each>
    bool RunUntil(double seconds, Done done, Each each) {
        const int frames = static_cast<int>(seconds * 60.0);
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            each();
            if (done()) return true;
        }
        return false;
    }
    template <class Done>
    bool RunUntil(double seconds, Done done) {
        return RunUntil(seconds, done, [] {});
    }

    // Flat distance from a point to the nearest rail piece of the level, switched on or off.
    static float FlatDistanceToRails(const engine::Vector3& p) {
        float best = std::numeric_limits<float>::infinity();
        for (Rails* r : engine::FindObjectsOfType<Rails>(true)) {
            const engine::Vector3 d = r->transform()->Position() - p;
            best = std::min(best, std::sqrt(d.x * d.x + d.z * d.z));
        }
        return best;
    }

    // The path group of the stopper the train waits on for a choice: 'F'orward, 'R'ight or 'L'eft; any
    // other letter takes the first the stopper has, in that order.
    engine::Transform* PathFor(char choice) const {
        Rails* stopper = Train()->CurrentStopperRail();
        if (!stopper) return nullptr;
        switch (choice) {
            case 'F': return stopper->pathForward.Get();
            case 'R': return stopper->pathRight.Get();
            case 'L': return stopper->pathLeft.Get();
            default: break;
        }
        for (engine::Transform* t : {stopper->pathForward.Get(), stopper->pathRight.Get(), stopper->pathLeft.Get()}) {
            if (t) return t;
        }
        return nullptr;
    }

    // What one leg from a stopper to the next showed.
    struct Leg {
        bool reachedStopper = false;
        engine::Transform* stopper = nullptr;
        float worstOffRails = 0.0f;
        std::vector<std::string> skipped;  // pieces the front passed over without the train steering to them
        std::vector<engine::Transform*> steered;  // the steering targets, in the order they were taken
    };
    // Takes a path at the stopper the train waits on and runs until it waits on the next one.
    Leg DriveLeg(char choice, double seconds = 40.0) {
        Leg leg;
        engine::Transform* path = PathFor(choice);
        if (!path) return leg;
        Rails* from = Train()->CurrentStopperRail();
        std::set<engine::Transform*> steeredTo{from ? from->transform() : nullptr};
        std::set<engine::Transform*> passedOver;
        Train()->ExecutePathTransition(path);
        auto each = [&] {
            if (engine::Transform* t = TrainProbe(Train()).SteeringTarget()) {
                steeredTo.insert(t);
                if (leg.steered.empty() || leg.steered.back() != t) leg.steered.push_back(t);
            }
            for (const auto& node : TrainProbe(Train()).PathChainNodes()) steeredTo.insert(node.Get());
            leg.worstOffRails = std::max(leg.worstOffRails, FlatDistanceToRails(Train()->transform()->Position()));
            const engine::Vector3 s = FrontSensor()->Position();
            // Stoppers are halted on or, inside the intersection being crossed, passed by design.
            for (Rails* r : engine::FindObjectsOfType<Rails>(false)) {
                if (r->railType == Rails::RailType::Stopper) continue;
                const engine::Vector3 d = r->transform()->Position() - s;
                if (d.x * d.x + d.z * d.z < 0.1f * 0.1f) passedOver.insert(r->transform());
            }
        };
        leg.reachedStopper = RunUntil(seconds, [&] { return Train()->IsWaitingAtStopper() || Train()->IsCrashed(); }, each) &&
                             Train()->IsWaitingAtStopper();
        if (leg.reachedStopper) leg.stopper = Train()->CurrentStopperRail()->transform();
        for (engine::Transform* piece : passedOver) {
            if (piece != leg.stopper && !steeredTo.contains(piece)) leg.skipped.push_back(Describe(piece));
        }
        return leg;
    }
    // A piece by its name and flat position, as a failure message shows it.
    static std::string Describe(const engine::Transform* t) {
        if (!t) return "none";
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "%s (%.2f, %.2f)", t->gameObject()->Name().c_str(), t->Position().x,
                      t->Position().z);
        return buffer;
    }

    std::unique_ptr<engine::LogCapture> log_;
    engine::Ref<TrainController> train_;
};

}  // namespace Velmor::Quenderholt::e2e
