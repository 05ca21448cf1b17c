// The train's feedback effects: the car bounce along every car, and what a crash shows at once.
#include <algorithm>
#include <memory>

#include "CameraController.h"
#include "LevelElement.h"
#include "ParticlesSystem.h"
#include "ParticlesSystemManager.h"
#include "TrainTestWorld.h"
#include "support/TrainProbe.h"

namespace Velmor::Quenderholt::traintest {
namespace {

using engine::Vector3;

// A locomotive wearing one skin model, with two wagons, driven a little along a line.
class TrainFeedback : public TrainWorld {
protected:
    void SetUp() override {
        TrainWorld::SetUp();
        Line("M", 0, 0.5f, 9.5f);
        auto skins = std::make_unique<LevelElement>();
        skins->category = ElementCategory::Train;
        skins->trainSkins.push_back({"only", Template("TestModel"), {}});
        train_ = Loco();
        train_->trainSkinData = static_cast<LevelElement*>(engine::AssetDatabase::Add(std::move(skins)));
        train_->selectedWagonPrefab = Template("TestWagon");
        Steps(50);
        train_->AddNewWagons(2, false);
    }

    TrainController* train_ = nullptr;
};

// The locomotive's model and each wagon's body (its first child) grow to 1.1 and settle back at 1, whatever
// car the bounce is asked for; the wagons' own objects keep their scale.
TEST_F(TrainFeedback, ACarBounceScalesEveryCarsBodyToOnePointOneAndBackToOne) {
    ASSERT_EQ(train_->TrainSegments().size(), 3u);
    std::vector<engine::Transform*> bodies = {TrainProbe(train_).SpawnedSkinModels().at(0)->transform()};
    for (size_t i = 1; i < 3; ++i) bodies.push_back(train_->TrainSegments()[i]->GetChild(0));
    ASSERT_TRUE(bodies[0]->gameObject()->ActiveInHierarchy());

    train_->TriggerCarBounce(nullptr);
    std::vector<float> peak(bodies.size(), 0.0f);
    for (int frame = 0; frame < 20; ++frame) {
        Frames(1);
        for (size_t i = 0; i < bodies.size(); ++i) peak[i] = std::max(peak[i], bodies[i]->LocalScale().x);
    }
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(bodies[i]->gameObject()->Name());
        EXPECT_NEAR(peak[i], 1.1f, 1e-4f);
        EXPECT_EQ(bodies[i]->LocalScale(), Vector3(1.0f));
    }
    for (size_t i = 1; i < 3; ++i) EXPECT_EQ(train_->TrainSegments()[i]->LocalScale(), Vector3(1.0f));
}

// The front sensor meeting a wagon: the camera shakes for 0.6 s and the explosion appears on the locomotive
// (it has no spawn point of its own).
TEST_F(TrainFeedback, ACrashShakesTheCameraAndPlaysTheExplosionOnTheLocomotive) {
    auto* camera = engine::GameObject::Create("Camera")->AddComponent<CameraController>();
    auto effects = std::make_unique<ParticlesSystem>();
    ParticleSkinEntry boom;
    boom.prefab = Template("TestModel");
    effects->explosionParticles = {boom};
    train_->particlesData = static_cast<ParticlesSystem*>(engine::AssetDatabase::Add(std::move(effects)));
    if (!ParticlesSystemManager::Instance()) {
        engine::GameObject::Create("Particles")->AddComponent<ParticlesSystemManager>();
    }
    Frames(1);
    ASSERT_NE(ParticlesSystemManager::Instance(), nullptr);
    ASSERT_EQ(camera->ShakeRemaining(), 0.0f);

    train_->OnFrontSensorEnter(train_->TrainSegments()[2].Get());
    ASSERT_TRUE(train_->IsCrashed());
    EXPECT_FLOAT_EQ(camera->ShakeRemaining(), 0.6f);
    Frames(1);
    EXPECT_GT(camera->ShakeRemaining(), 0.5f);
    EXPECT_NE(train_->transform()->Find("Explosion_Particle_Instance"), nullptr);
}

}  // namespace
}  // namespace Velmor::Quenderholt::traintest
