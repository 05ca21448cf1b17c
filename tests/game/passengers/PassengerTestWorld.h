#pragma once
// A small world for zone and coin tests: the locomotive test track (rail pieces along +Z), a passenger
// catalogue with one model, a level flow on a tiny empty level that sets the goal, and zones and coins made
// in code beside the track.
#include <memory>
#include <string>

#include "CoinsSpawner.h"
#include "LevelManager.h"
#include "PassengerSpawnerZone.h"
#include "SaveController.h"
#include "game/train/TrainTestWorld.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Preferences.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt::passengertest {

inline constexpr const char* kPassengerModel = R"({ "type": "Template", "name": "TestPassenger", "root": {
    "name": "TestPassenger", "children": [ { "name": "Body", "position": [0, 0.2, 0],
        "components": [ { "type": "MeshFilter", "shape": 0, "size": [0.2, 0.4, 0.2] }, { "type": "MeshRenderer" } ] } ] } })";
inline constexpr const char* kProjectSetting = R"({ "type": "ProjectSetting", "name": "ProjectSetting" })";
inline constexpr const char* kCatalogue = R"({ "type": "LevelElement", "name": "Passengers_Catalogue", "category": 7,
    "passengersPrefabs": ["TestPassenger"] })";

using Side = PassengerSpawnerZone::PickupSide;

class PassengerWorld : public traintest::TrainWorld {
protected:
    void SetUp() override {
        GameTestHooks::ResetSaveController();
        engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>());
        log_ = std::make_unique<engine::LogCapture>();
        TrainWorld::SetUp();
        ASSERT_EQ(engine::AssetDatabase::LoadJson(kPassengerModel, "templates/passenger.json"), 0);
        ASSERT_EQ(engine::AssetDatabase::LoadJson(kProjectSetting, "data/project.json"), 0);
        if (withCatalogue_) ASSERT_EQ(engine::AssetDatabase::LoadJson(kCatalogue, "elements/catalogue.json"), 0);
        PassengerSpawnerZone::ResetGlobalPassengerCount();
    }
    void TearDown() override {
        LevelManager::OnLevelVictoryEvent.Clear();
        TrainWorld::TearDown();
        log_.reset();
        GameTestHooks::ResetSaveController();
        engine::Preferences::ReleaseBackend();
    }

    // A level flow on an empty 2 x 2 level with this goal; it has loaded the level once the call returns.
    LevelManager* Flow(int goal, int perWagon = 3, bool goldRail = false) {
        const std::string level = R"({ "type": "LevelData", "name": "TestLevel", "gridSizeX": 2, "gridSizeY": 2, "maximumPassengers": )" +
                                  std::to_string(goal) + R"(, "passengersPerWagon": )" + std::to_string(perWagon) +
                                  R"(, "isGoldRailLevel": )" + (goldRail ? "true" : "false") + " }";
        EXPECT_EQ(engine::AssetDatabase::LoadJson(level, "levels/test.json"), 0);
        EXPECT_EQ(engine::AssetDatabase::LoadJson(R"({ "type": "LevelDatabase", "name": "TestDatabase", "allLevels": ["TestLevel"] })",
                                                  "data/db.json"),
                  0);
        auto* manager = engine::GameObject::Create("LevelManager")->AddComponent<LevelManager>();
        manager->database = engine::AssetDatabase::Load<LevelDatabase>("TestDatabase");
        Frames(1);  // its start loads the level
        return manager;
    }

    // A zone centred at `centre` of the given size (turned and scaled as given), initialised with `config`.
    PassengerSpawnerZone* Zone(engine::Vector3 centre, engine::Vector2 size, SpawnerZoneConfig config = {},
                               engine::Quaternion turn = engine::Math::Identity(), float scale = 1.0f) {
        if (config.zoneID.empty()) config.zoneID = "Zone_ID_" + std::to_string(++zones_);
        engine::GameObject* go = engine::GameObject::Create("Zone_" + config.zoneID);
        go->transform()->SetPosition(centre);
        go->transform()->SetRotation(turn);
        go->transform()->SetLocalScale(engine::Vector3(scale));
        auto* zone = go->AddComponent<PassengerSpawnerZone>();
        zone->InitializeZone(config, size);
        return zone;
    }

    // A coin on the track as the level builder leaves one: trigger sphere, component, fill and cell.
    CoinsSpawner* Coin(engine::Vector3 at, int fill = 1, int cell = 7) {
        engine::GameObject* go = engine::GameObject::Create("Coin");
        go->transform()->SetPosition(at);
        auto* sphere = go->AddComponent<engine::SphereCollider>();
        sphere->SetRadius(0.6f);
        sphere->SetIsTrigger(true);
        auto* coin = go->AddComponent<CoinsSpawner>();
        coin->fillAmount = fill;
        coin->gridIndex = cell;
        return coin;
    }

    // The locomotive at the start of the track, growing wagons from the test wagon template.
    TrainController* LocoWithWagons(engine::Vector3 at = {0, 0, 0}) {
        TrainController* train = Loco(at);
        train->selectedWagonPrefab = Template("TestWagon");
        return train;
    }

    static int Waiting(const PassengerSpawnerZone* zone) {
        int n = 0;
        for (const auto& ap : zone->ActivePassengers()) n += ap.isCollected ? 0 : 1;
        return n;
    }
    static int InFlight(const PassengerSpawnerZone* zone) {
        return static_cast<int>(zone->ActivePassengers().size()) - Waiting(zone);
    }

    bool withCatalogue_ = true;
    int zones_ = 0;
    std::unique_ptr<engine::LogCapture> log_;
};

}  // namespace Velmor::Quenderholt::passengertest
