/*
 * Gives each test its own engine and physics world, stepped by hand through Frames and filled by
 * the static factories. During Engine::Frame the trigger callbacks reach a TriggerRecorder, which
 * appends to the one log behind TriggerLog, and tests compare that log as text. The log outlives
 * the engine, so SetUp and TearDown both empty it. A test may also call TearDown and then SetUp
 * halfway through to start again from an empty scene.
 */
#pragma once
// An engine on a manual clock whose frames each run exactly one 0.02 s fixed step, with the physics module,
// and a component that writes down every trigger callback it receives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"

namespace physics_test {

using namespace engine;

// An inline function has a single static across all the test files that include it, so recorders
// and tests share one log.
inline std::vector<std::string>& TriggerLog() {
    static std::vector<std::string> log;
    return log;
}

// Appends "<frame> <receiver object> <Enter|Stay|Exit> <other collider's object>" for each callback.
class TriggerRecorder : public Component {
public:
    bool recordStay = true;
    void OnTriggerEnter(Collider& other) override { Write("Enter", other); }
    void OnTriggerStay(Collider& other) override {
        if (recordStay) Write("Stay", other);
    }
    void OnTriggerExit(Collider& other) override { Write("Exit", other); }

private:
    void Write(const char* kind, Collider& other) {
        // The first frame counts as 0, so a contact made in the frame after Frames(3) reads "3
        // Ball Enter Flat".
        TriggerLog().push_back(std::to_string(Time::frameCount()) + " " + gameObject()->Name() + " " + kind + " " +
                               other.gameObject()->Name());
    }
};

class PhysicsFixture : public ::testing::Test {
protected:
    static constexpr double kStep = 0.02;

    void SetUp() override {
        TriggerLog().clear();
        EngineOptions options;
        options.clock = std::make_unique<ManualClock>(kStep);
        engine_ = std::make_unique<Engine>(std::move(options));
        // The engine owns the module; physics_ only points at it and is valid until engine_ is
        // reset.
        physics_ = engine_->AddModule(std::make_unique<PhysicsModule>());
    }
    void TearDown() override {
        // The engine goes first, so a line written while it shuts down is cleared as well.
        engine_.reset();
        TriggerLog().clear();
    }

    // Each frame advances the clock by `frameTime` first.
    void Frames(int n, double frameTime = kStep) {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the frame that has to see the new time. With a frameTime of
            // 0.01 every second frame runs a fixed step.
            engine_->GetManualClock()->Advance(frameTime);
            engine_->Frame();
        }
    }

    static GameObject* Object(const std::string& name, const Vector3& position = Vector3(0.0f)) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(position);
        return go;
    }
    static BoxCollider* Box(const std::string& name, const Vector3& position, const Vector3& size,
                            bool isTrigger = true) {
        auto* box = Object(name, position)->AddComponent<BoxCollider>();
        // The size is the full edge length: 0.5 at x = 1 spans 0.75 to 1.25.
        box->SetSize(size);
        box->SetIsTrigger(isTrigger);
        return box;
    }
    static SphereCollider* Sphere(const std::string& name, const Vector3& position, float radius,
                                  bool isTrigger = true) {
        auto* sphere = Object(name, position)->AddComponent<SphereCollider>();
        sphere->SetRadius(radius);
        sphere->SetIsTrigger(isTrigger);
        return sphere;
    }
    // A velocity-driven body with a sphere collider and a recorder.
    static Rigidbody* MovingSphere(const std::string& name, const Vector3& position, float radius,
                                   const Vector3& velocity, bool continuous = true) {
        SphereCollider* sphere = Sphere(name, position, radius);
        sphere->gameObject()->AddComponent<TriggerRecorder>();
        auto* body = sphere->gameObject()->AddComponent<Rigidbody>();
        body->SetVelocity(velocity);
        // Without this the body keeps its default mode, in which a fast one can jump over thin
        // triggers.
        if (continuous) body->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousSpeculative);
        return body;
    }

    std::unique_ptr<Engine> engine_;
    PhysicsModule* physics_ = nullptr;
};

}  // namespace physics_test
