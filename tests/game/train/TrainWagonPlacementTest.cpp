// Where wagons stand when the locomotive's recorded path cannot place them: wagons pre-placed in the scene,
// found at start and put on the rails behind it, and new wagons that reach past the start of the path.
#include <string>
#include <vector>

#include "TrainTestSupport.h"
#include "TrainTestWorld.h"

namespace Velmor::Quenderholt::traintest {
namespace {

using engine::Vector3;

class TrainWagonPlacement : public TrainWorld {
protected:
    WagonController* Wagon(const char* name, const Vector3& at, engine::Transform* leader) {
        engine::GameObject* go = engine::Instantiate(Template("TestWagon"), at, engine::Math::Identity());
        go->SetName(name);
        auto* w = go->GetComponent<WagonController>();
        w->targetToFollow = leader;
        return w;
    }
};

// Three wagons chained behind the locomotive, made in another order than the chain's, and one following a
// post outside the train. Locomotive 0.9 long (its fallback), wagons 0.8 (their body), gap 0.1: the centres
// stand 0.95, then 0.9 apart along the rails behind the locomotive.
TEST_F(TrainWagonPlacement, PrePlacedWagonsJoinInChainOrderAtTheirSpacingAndAnOutsiderIsLeftAlone) {
    Line("B", 0, -6.0f, -0.5f);
    TrainController* t = Loco();
    engine::GameObject* post = engine::GameObject::Create("Post");  // the outsider keeps its own 3.0 behind it
    post->transform()->SetPosition({5, 0, 2});
    WagonController* third = Wagon("Third", {3, 0, 3}, nullptr);
    WagonController* first = Wagon("First", {3, 0, 1}, t->transform());
    WagonController* outsider = Wagon("Outsider", {5, 0, -1}, post->transform());
    WagonController* second = Wagon("Second", {3, 0, 2}, first->transform());
    third->targetToFollow = second->transform();
    Frames(1);

    const std::vector<engine::Transform*> expected = {t->transform(), first->transform(), second->transform(),
                                                      third->transform()};
    std::vector<engine::Transform*> cars;
    for (const auto& car : t->TrainSegments()) cars.push_back(car.Get());
    EXPECT_EQ(cars, expected);
    Steps(10);
    const float z[] = {-0.95f, -1.85f, -2.75f};
    const WagonController* wagons[] = {first, second, third};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(wagons[i]->gameObject()->Name());
        EXPECT_TRUE(Near(wagons[i]->transform()->Position(), {0, 0, z[i]}, 0.01f));
        EXPECT_TRUE(Near(Facing(wagons[i]->transform()->Rotation()), {0, 0, 1}, 0.01f));
        EXPECT_NEAR(wagons[i]->followSpacing, i == 0 ? 0.95f : 0.9f, 1e-4f);
    }
    EXPECT_TRUE(Near(outsider->transform()->Position(), {5, 0, -1}));
}

// The track behind the start comes in from -X round a corner at z -1. The train has driven only a few
// centimetres, so its recorded path is far too short for the wagons: they continue from the path's start
// along the rails, round the corner, facing the way the train goes.
TEST_F(TrainWagonPlacement, WagonsBeyondAShortRecordedPathAreLaidAlongTheRailsBehindIt) {
    Line("A", 0, 0.5f, 3.0f);
    Piece("B0", {0, 0, -0.5f});
    Piece("B1", {0, 0, -1.0f});
    for (int i = 1; i <= 6; ++i) Piece("K" + std::to_string(i), {-0.5f * static_cast<float>(i), 0, -1.0f});
    TrainController* t = Loco();
    t->selectedWagonPrefab = Template("TestWagon");
    Steps(30);
    ASSERT_LT(t->transform()->Position().z, 0.3f);
    t->AddNewWagons(3, false);
    ASSERT_EQ(t->TrainSegments().size(), 4u);
    const engine::Transform* last = t->TrainSegments()[3].Get();
    EXPECT_NEAR(last->Position().z, -1.0f, 0.05f);
    EXPECT_LT(last->Position().x, -1.2f);
    EXPECT_GT(Facing(last->Rotation()).x, 0.9f);
}

}  // namespace
}  // namespace Velmor::Quenderholt::traintest
