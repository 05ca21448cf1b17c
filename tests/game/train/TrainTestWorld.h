/*
 * Extends the engine fixture with physics, three templates and a root object, on which a test lays
 * its track before adding a locomotive and letting time run. SetUp must finish first: Piece
 * parents to root_ by default, and Loco instantiates a template loaded there. Line and Path both
 * build through Piece, so their rails get the same trigger sphere. Steps then advances the engine
 * in units of the physics step.
 */
#pragma once
// A small track built in code for locomotive tests: rail pieces every 0.5 along +Z, stoppers with path groups,
// and a locomotive made from a template like the shipped one (rigid body, front and rear sensors).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IntersectionManager.h"
#include "Rails.h"
#include "TrainController.h"
#include "WagonController.h"
#include "support/EngineFixture.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"

namespace Velmor::Quenderholt::traintest {

inline constexpr const char* kLocoTemplate = R"({ "type": "Template", "name": "TestLoco", "root": {
    "name": "TestLoco", "tag": "Train",
    "components": [
        { "type": "Rigidbody", "interpolation": 1, "collisionDetectionMode": 2 },
        { "type": "BoxCollider", "center": [0, 0.35, 0.05], "size": [0.5, 0.6, 0.8] },
        { "type": "TrainController", "sensorFront": "#front", "sensorBack": "#back", "trainPlaceholder": "#slot",
          "railNodeHeightAboveTrainPivot": 0, "locomotiveSpacing": 0.9, "wagonSpacing": 0.8 } ],
    "children": [
        { "name": "Skin_Placeholder", "id": "slot" },
        { "name": "Sensor_Front", "id": "front", "position": [0, 0, 0.2],
          "components": [ { "type": "SphereCollider", "isTrigger": true, "radius": 0.15 }, { "type": "TrainSensor" } ] },
        { "name": "Sensor_Back", "id": "back", "position": [0, 0, -0.4],
          "components": [ { "type": "SphereCollider", "isTrigger": true, "radius": 0.1 },
                          { "type": "TrainSensor", "isFrontSensor": false } ] } ] } })";

// The collider on the root and the mesh on Body have the same size and centre height, so what is
// drawn matches what is hit. Unlike the locomotive, the wagon lists no Rigidbody.
inline constexpr const char* kWagonTemplate = R"({ "type": "Template", "name": "TestWagon", "root": {
    "name": "TestWagon", "tag": "Train",
    "components": [ { "type": "WagonController" }, { "type": "BoxCollider", "center": [0, 0.3, 0], "size": [0.5, 0.5, 0.8] } ],
    "children": [ { "name": "Body", "position": [0, 0.3, 0],
                    "components": [ { "type": "MeshFilter", "shape": 0, "size": [0.5, 0.5, 0.8] }, { "type": "MeshRenderer" } ] } ] } })";

// Has a mesh but no collider or controller, so an instance adds nothing for the sensors to touch.
inline constexpr const char* kModelTemplate = R"({ "type": "Template", "name": "TestModel", "root": {
    "name": "TestModel", "components": [ { "type": "MeshFilter", "shape": 0, "size": [0.5, 0.5, 0.9] }, { "type": "MeshRenderer" } ] } })";

class TrainWorld : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Engine().AddModule(std::make_unique<engine::PhysicsModule>());
        // All three are loaded under the same path, so tests tell them apart by template name
        // through Template.
        for (const char* json : {kLocoTemplate, kWagonTemplate, kModelTemplate}) {
            ASSERT_EQ(engine::AssetDatabase::LoadJson(json, "templates/test.json"), 0);
        }
        root_ = engine::GameObject::Create("Track");
    }

    static engine::GameObject* Template(std::string_view name) { return engine::AssetDatabase::FindTemplate(name); }

    // Without a parent the piece goes under root_. The position is set after parenting, so the
    // given point is applied last. The trigger sphere of radius 0.15 is what lets a sensor detect
    // the rail without being blocked by it.
    Rails* Piece(const std::string& name, engine::Vector3 at, Rails::RailType type = Rails::RailType::Normal,
                 engine::Transform* parent = nullptr) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetParent(parent ? parent : root_->transform(), false);
        go->transform()->SetPosition(at);
        auto* r = go->AddComponent<Rails>();
        r->railType = type;
        go->AddComponent<engine::SphereCollider>()->SetIsTrigger(true);
        go->GetComponent<engine::SphereCollider>()->SetRadius(0.15f);
        return r;
    }
    // Normal pieces from z0 to z1 (inclusive) every 0.5 along +Z at x.
    void Line(const std::string& prefix, float x, float z0, float z1) {
        int i = 0;
        // The small margin keeps the end piece when repeated adding of 0.5 lands slightly above
        // z1. From 0 to 2 this gives five pieces, numbered 0 to 4; a z1 clearly below z0 gives
        // none.
        for (float z = z0; z <= z1 + 1e-4f; z += 0.5f) Piece(prefix + std::to_string(i++), {x, 0, z});
    }
    // A path group holding the given points (Curve pieces, the last one Normal).
    engine::Transform* Path(const std::string& name, const std::vector<engine::Vector3>& points) {
        engine::GameObject* group = engine::GameObject::Create(name);
        group->transform()->SetParent(root_->transform(), false);
        // Three points give two Curve pieces and a closing Normal one, and a single point gives
        // just the Normal one. Comparing i + 1 with the size avoids subtracting from an unsigned
        // zero; an empty list yields a group without children.
        for (size_t i = 0; i < points.size(); ++i) {
            Piece(name + "_" + std::to_string(i), points[i],
                  i + 1 == points.size() ? Rails::RailType::Normal : Rails::RailType::Curve, group->transform());
        }
        return group->transform();
    }

    // The locomotive at `at`, facing +Z; its start runs on the next frame.
    TrainController* Loco(engine::Vector3 at = {0, 0, 0}) {
        engine::GameObject* go = engine::Instantiate(Template("TestLoco"), at, engine::Math::Identity());
        return go->GetComponent<TrainController>();
    }

    // Counts in physics steps of 0.02 seconds, so 50 steps run for one second.
    void Steps(int fixedSteps) { RunFor(fixedSteps * 0.02); }

    engine::GameObject* root_ = nullptr;
};

}  // namespace Velmor::Quenderholt::traintest
