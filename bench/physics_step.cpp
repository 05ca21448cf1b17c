// One physics step of a full level: rail pieces as static trigger boxes 0.5 apart in rows 1 unit apart, a
// locomotive (velocity-driven, swept) with a trigger sensor that also sweeps a sphere each step as the game's
// catch-up check does, 40 kinematic cars moved by their transforms along the rails, and 80 idle passengers
// (kinematic, solid, in one ignore group).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;

namespace {

constexpr int kPiecesPerRow = 56;  // a 28-tile row
constexpr float kRowLength = kPiecesPerRow * 0.5f;
constexpr float kStep = 0.02f;

struct Level {
    std::unique_ptr<Engine> engine;
    PhysicsModule* physics = nullptr;
    Rigidbody* loco = nullptr;
    Transform* sensor = nullptr;
    std::vector<Transform*> cars;
    int rows = 0;
    float travelled = 0.0f;
    Vector3 lastSensor{0.0f};

    explicit Level(int pieces) {
        EngineOptions options;
        options.clock = std::make_unique<ManualClock>(kStep);
        engine = std::make_unique<Engine>(std::move(options));
        physics = engine->AddModule(std::make_unique<PhysicsModule>());
        rows = (pieces + kPiecesPerRow - 1) / kPiecesPerRow;
        for (int i = 0; i < pieces; ++i) {
            GameObject* rail = GameObject::Create("Rail");
            rail->transform()->SetPosition({0.5f * (i % kPiecesPerRow), 0, float(i / kPiecesPerRow)});
            auto* box = rail->AddComponent<BoxCollider>();
            box->SetSize({0.45f, 0.1f, 0.4f});
            box->SetIsTrigger(true);
        }

        GameObject* locoObject = GameObject::Create("Loco");
        locoObject->AddComponent<BoxCollider>()->SetSize({0.8f, 0.6f, 1.2f});
        loco = locoObject->AddComponent<Rigidbody>();
        loco->SetInterpolation(RigidbodyInterpolation::Interpolate);
        loco->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousSpeculative);
        loco->SetRotation(Math::Euler(0, 90, 0));
        loco->SetVelocity({10, 0, 0});
        GameObject* sensorObject = GameObject::Create("Sensor");
        sensorObject->transform()->SetParent(locoObject->transform(), false);
        sensorObject->transform()->SetLocalPosition({0, 0, 0.7f});
        auto* sphere = sensorObject->AddComponent<SphereCollider>();
        sphere->SetRadius(0.2f);
        sphere->SetIsTrigger(true);
        sensor = sensorObject->transform();
        lastSensor = sensor->Position();

        for (int i = 0; i < 40; ++i) {
            GameObject* car = GameObject::Create("Car");
            car->AddComponent<BoxCollider>()->SetSize({0.8f, 0.6f, 1.0f});
            car->AddComponent<Rigidbody>()->SetIsKinematic(true);
            cars.push_back(car->transform());
        }
        // Passengers never meet each other: one ignore group, as the game's zones make them.
        const uint32_t passengersGroup = Physics::NewIgnoreGroup();
        for (int i = 0; i < 80; ++i) {
            GameObject* passenger = GameObject::Create("Passenger");
            passenger->transform()->SetPosition({0.3f * (i % 40), 0, 0.5f + float(i / 40 % rows)});
            auto* box = passenger->AddComponent<BoxCollider>();
            box->SetSize({0.2f, 0.5f, 0.2f});
            passenger->AddComponent<Rigidbody>()->SetIsKinematic(true);
            box->SetIgnoreGroup(passengersGroup);
        }
        PlaceCars();
        physics->Step(kStep);
    }

    // Cars follow the locomotive's distance along the rows, each on its own row.
    void PlaceCars() {
        for (size_t i = 0; i < cars.size(); ++i) {
            float x = std::fmod(travelled + 1.1f * float(i), kRowLength);
            cars[i]->SetPosition({x, 0, float(i % rows)});
        }
    }

    void Step() {
        travelled += 10.0f * kStep;
        if (loco->Position().x > kRowLength) {
            loco->SetPosition({0, 0, 0});
            lastSensor = sensor->Position();
        }
        PlaceCars();
        physics->Step(kStep);
        Vector3 p = sensor->Position();
        Vector3 v = p - lastSensor;
        float length = glm::length(v);
        if (length > 1e-4f) benchmark::DoNotOptimize(Physics::SphereCastAll(lastSensor, 0.2f, v / length, length));
        lastSensor = p;
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    for (auto _ : state) level.Step();
    state.counters["contacts"] = static_cast<double>(level.physics->ContactCount());
}
BENCHMARK(BM_PhysicsStep)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);
// Fixed counts for instruction counting (callgrind): the difference between the two runs, over 500, is one
// step without the set-up's first step.
BENCHMARK(BM_PhysicsStep)->Arg(300)->Arg(3000)->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStep)->Arg(300)->Arg(3000)->Iterations(501)->Unit(benchmark::kMicrosecond);

// A level just built as the level builder builds one: each tile's rail pieces join the world as the tile is
// copied, then the tile is given its scale (the one it has); a locomotive runs along the first row. Timed:
// the first second of play, whose first step takes in every piece.
struct BuiltLevel {
    std::unique_ptr<Engine> engine;
    PhysicsModule* physics = nullptr;

    explicit BuiltLevel(int pieces) {
        EngineOptions options;
        options.clock = std::make_unique<ManualClock>(kStep);
        engine = std::make_unique<Engine>(std::move(options));
        physics = engine->AddModule(std::make_unique<PhysicsModule>());
        for (int i = 0; i < pieces; i += 2) {
            GameObject* tile = GameObject::Create("Tile");
            tile->transform()->SetPosition({0.5f * (i % kPiecesPerRow), 0, float(i / kPiecesPerRow)});
            for (int k = 0; k < 2; ++k) {
                GameObject* point = GameObject::Create("Point");
                point->transform()->SetParent(tile->transform(), false);
                point->transform()->SetLocalPosition({0.25f * float(k), 0, 0});
                auto* sphere = point->AddComponent<SphereCollider>();
                sphere->SetRadius(0.1f);
                sphere->SetIsTrigger(true);
            }
            tile->transform()->SetLocalScale(Vector3(1.0f));
        }
        GameObject* locoObject = GameObject::Create("Loco");
        locoObject->AddComponent<BoxCollider>()->SetSize({0.8f, 0.6f, 1.2f});
        auto* loco = locoObject->AddComponent<Rigidbody>();
        loco->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousSpeculative);
        loco->SetVelocity({10, 0, 0});
    }
};

void BM_FirstSecondAfterBuild(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<BuiltLevel>(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        for (int step = 0; step < 50; ++step) level->physics->Step(kStep);
        state.PauseTiming();
        level.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSecondAfterBuild)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
