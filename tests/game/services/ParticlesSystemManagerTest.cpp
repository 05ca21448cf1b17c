// Crash particles: which entries a train may get, the explosion's wait before the smoke, what stops the
// sequence, the smoke cleared on scene loads, the messages for missing data, and the shipped effects.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ParticlesSystem.h"
#include "ParticlesSystemManager.h"
#include "ServicesFixture.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"

namespace Velmor::Quenderholt::testing {
namespace {

using engine::GameObject;
using engine::Vector3;

// An effect whose two systems last 1 + 1.5 s (a random range) and 1 + 0.5 s; the second one is inactive.
constexpr const char* kBoomTemplate = R"({ "type": "Template", "name": "Test_Boom", "root": {
  "name": "Test_Boom",
  "components": [ { "type": "ParticleSystem", "main": { "duration": 1, "loop": false,
      "startLifetime": { "mode": 1, "constantMin": 0.5, "constantMax": 1.5 } },
      "emission": { "rateOverTime": 0, "bursts": [ { "time": 0, "count": 5 } ] } } ],
  "children": [ { "name": "Sparks", "active": false,
      "components": [ { "type": "ParticleSystem", "main": { "duration": 1, "loop": false,
          "startLifetime": { "constant": 0.5 } } } ] } ] } })";
constexpr const char* kDudTemplate = R"({ "type": "Template", "name": "Test_Dud", "root": { "name": "Test_Dud" } })";
constexpr const char* kPuffTemplate = R"({ "type": "Template", "name": "Test_Puff", "root": {
  "name": "Test_Puff",
  "components": [ { "type": "ParticleSystem", "main": { "duration": 2, "loop": false,
      "startLifetime": { "constant": 1 } }, "emission": { "rateOverTime": 5 } } ] } })";
constexpr const char* kNextScene = R"({ "type": "Scene", "name": "Next", "buildIndex": 1, "objects": [] })";

// Each test gets a train with a spawn-point child and a manager made here. Data() supplies the
// effects, Crash() starts the sequence, and the results are read from the slot's children, where
// both effects appear under fixed names.
class ParticlesSystemManagerTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        // The engine has already spawned a manager by now. Its name and scene are noted for the
        // start-up test, and then it is destroyed at once, because a manager added while another
        // is alive destroys itself and manager_ would be left dangling.
        if (ParticlesSystemManager* spawned = ParticlesSystemManager::Instance()) {
            autoSpawnedName_ = spawned->gameObject()->Name();
            autoSpawnedPersistent_ = spawned->gameObject()->GetScene() == &Engine().PersistentScene();
            engine::DestroyImmediate(spawned->gameObject());
        }
        for (const char* json : {kBoomTemplate, kDudTemplate, kPuffTemplate, kNextScene})
            ASSERT_EQ(engine::AssetDatabase::LoadJson(json, "templates/effects/test.json"), 0);
        manager_ = GameObject::Create("Particles")->AddComponent<ParticlesSystemManager>();
        train_ = GameObject::Create("Train");
        slot_ = GameObject::Create("Particles_SpawnPoint");
        slot_->transform()->SetParent(train_->transform(), false);
        // Messages from the loading above are dropped, so tests can expect exact counts of
        // warnings and errors.
        Log().Clear();
    }

    static ParticleSkinEntry Entry(const char* prefab, Vector3 offset = {0, 0, 0}, bool specific = false,
                                   std::string trainId = "") {
        ParticleSkinEntry entry;
        if (prefab) entry.prefab = engine::AssetDatabase::FindTemplate(prefab);
        entry.offset = offset;
        entry.specificTrainId = specific;
        entry.trainId = std::move(trainId);
        return entry;
    }

    // The asset the crashes use: one explosion and one smoke unless a test says otherwise.
    ParticlesSystem& Data() {
        // Made on first use and then shared for the rest of the test, so changes to the lists made
        // through Data() are what Crash() plays. The database takes ownership, and data_ only
        // borrows.
        if (!data_) {
            data_ = static_cast<ParticlesSystem*>(engine::AssetDatabase::Add(std::make_unique<ParticlesSystem>()));
            data_->explosionParticles = {Entry("Test_Boom")};
            data_->smokeParticles = {Entry("Test_Puff")};
        }
        return *data_;
    }

    void Crash(const std::string& trainId = "") {
        manager_->PlayCrashParticles(&Data(), slot_->transform(), train_->transform(), trainId);
    }

    engine::Transform* Child(GameObject* parent, const char* name) const { return parent->transform()->Find(name); }
    int CountChildren(GameObject* parent, const char* name) const {
        int n = 0;
        for (int i = 0; i < parent->transform()->ChildCount(); ++i)
            n += parent->transform()->GetChild(i)->Name() == name;
        return n;
    }

    std::string autoSpawnedName_;
    bool autoSpawnedPersistent_ = false;
    ParticlesSystemManager* manager_ = nullptr;
    ParticlesSystem* data_ = nullptr;
    GameObject* train_ = nullptr;
    GameObject* slot_ = nullptr;
};

TEST_F(ParticlesSystemManagerTest, StartUpHookSpawnsOnePersistentManagerAndASecondDestroysItself) {
    EXPECT_EQ(autoSpawnedName_, "ParticlesSystemManager (Auto-Spawned)") << "the hook ran when the engine started";
    EXPECT_TRUE(autoSpawnedPersistent_);
    EXPECT_EQ(ParticlesSystemManager::Instance(), manager_) << "the first manager after it took over";
    auto* second = GameObject::Create("Second")->AddComponent<ParticlesSystemManager>();
    // The second manager's removal is checked only after a frame has run. The Ref reads as empty
    // once the object is gone, where a plain pointer would dangle.
    engine::Ref<GameObject> secondObject = second->gameObject();
    Frames(1);
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(ParticlesSystemManager::Instance(), manager_);
    EXPECT_EQ(manager_->gameObject()->GetScene(), &Engine().PersistentScene());
}

TEST_F(ParticlesSystemManagerTest, TrainIdFilterTrimsAndIgnoresCase) {
    struct Case {
        const char* trainId;
        std::set<float> offsetsChosen;  // entries told apart by their offset's x
        const char* warning;
    };
    // Ids are compared trimmed and without case, so "  STEAM " meets " Steam " and gets entry 1
    // besides the unrestricted entry 2. An inner blank stays: "stea m" matches nothing and leaves
    // entry 2 alone. Entry 4 has no prefab and is in none of the sets.
    const Case cases[] = {
        {"steam", {1, 2}, nullptr},
        {"  STEAM ", {1, 2}, nullptr},
        {"diesel", {2, 3}, nullptr},
        {"", {2}, nullptr},
        {"stea m", {2}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("train id '") + c.trainId + "'");
        Data().explosionParticles = {Entry("Test_Boom", {1, 0, 0}, true, " Steam "), Entry("Test_Boom", {2, 0, 0}),
                                     Entry("Test_Boom", {3, 0, 0}, true, "DIESEL"), Entry(nullptr, {4, 0, 0})};
        std::set<float> chosen;
        // One entry is picked per crash, so many crashes are needed to see each candidate. With an
        // even choice between two, 40 picks would miss one of them with a chance of 2 / 2^40. No
        // frame runs in between, so the slot holds only explosions, and no smoke adds its offset 0
        // to the set.
        for (int i = 0; i < 40; ++i) Crash(c.trainId);
        for (int i = 0; i < slot_->transform()->ChildCount(); ++i)
            chosen.insert(slot_->transform()->GetChild(i)->LocalPosition().x);
        EXPECT_EQ(chosen, c.offsetsChosen);
        EXPECT_EQ(Log().Count(engine::LogLevel::Warning), 0);
        // The waiting sequences are stopped before their explosions are taken away. The loop goes
        // backwards because an immediate destruction shortens the child list and would shift the
        // indices still to come.
        manager_->StopAllRoutines();
        for (int i = slot_->transform()->ChildCount() - 1; i >= 0; --i)
            engine::DestroyImmediate(slot_->transform()->GetChild(i)->gameObject());
        Log().Clear();
    }
}

TEST_F(ParticlesSystemManagerTest, NoMatchingEntryWarnsAndTheSmokeStillSpawnsAtOnce) {
    // Neither entry can be used: one is for another train and the other has no prefab. With no
    // explosion there is nothing to wait for, so the smoke is there when Crash() returns, before a
    // frame has run.
    Data().explosionParticles = {Entry("Test_Boom", {}, true, "Steam"), Entry(nullptr)};
    Crash("Diesel");
    EXPECT_TRUE(Log().Contains(
        "[ParticlesSystemManager] No valid matching Explosion particle found for Train ID: 'Diesel'!"));
    EXPECT_EQ(Child(slot_, "Explosion_Particle_Instance"), nullptr);
    EXPECT_NE(Child(slot_, "Smoke_Particle_Instance"), nullptr) << "in the same frame";
}

TEST_F(ParticlesSystemManagerTest, ExplosionLastsItsLongestDurationPlusLifetimeThenTheSmokeSpawns) {
    Crash("steam");
    EXPECT_TRUE(Log().Contains(
        "[ParticlesSystemManager] Initiating crash particle sequence on parent 'Particles_SpawnPoint' for Train ID: "
        "'steam'"));
    engine::Transform* explosion = Child(slot_, "Explosion_Particle_Instance");
    ASSERT_NE(explosion, nullptr);
    engine::Ref<GameObject> explosionObject = explosion->gameObject();
    EXPECT_EQ(explosion->LocalRotation(), engine::Math::Identity());
    for (auto* system : explosion->gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true)) {
        EXPECT_TRUE(system->isPlaying()) << "inactive ones are started too";
        EXPECT_FALSE(system->main.loop);
    }
    // The wait is the longest duration plus maximum lifetime among the systems: 1 + 1.5 = 2.5 s
    // for the root against 1 + 0.5 = 1.5 s for the inactive child. The root's minimum lifetime
    // would give only 1.5 s. The checks fall at 2.45 s and 2.55 s.
    RunFor(2.45);
    EXPECT_TRUE(explosionObject);
    EXPECT_EQ(Child(slot_, "Smoke_Particle_Instance"), nullptr);
    RunFor(0.1);
    EXPECT_FALSE(explosionObject);
    EXPECT_NE(Child(slot_, "Smoke_Particle_Instance"), nullptr);
    EXPECT_EQ(manager_->ActiveSmokeParticles().size(), 1u);
}

TEST_F(ParticlesSystemManagerTest, SmokeTakesTheEntrysPlacementAndLoopFlag) {
    ParticleSkinEntry smoke = Entry("Test_Puff", {0, 0.5f, -0.25f});
    smoke.scale = {2, 2, 2};
    smoke.looping = true;
    Data().explosionParticles.clear();
    Data().smokeParticles = {smoke};
    // The slot is turned so that local and world values differ. The entry's offset has to arrive
    // as a local position and the local rotation has to stay at identity, so the smoke turns with
    // its slot.
    slot_->transform()->SetLocalRotation(engine::Math::Euler(0, 90, 0));
    Crash();
    engine::Transform* spawned = Child(slot_, "Smoke_Particle_Instance");
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->LocalPosition(), Vector3(0, 0.5f, -0.25f));
    EXPECT_EQ(spawned->LocalScale(), Vector3(2, 2, 2));
    EXPECT_EQ(spawned->LocalRotation(), engine::Math::Identity());
    auto* system = spawned->gameObject()->GetComponent<engine::ParticleSystem>();
    EXPECT_TRUE(system->main.loop);
    // The template itself does not loop and would be over after about 2 + 1 = 3 s. Being alive
    // after 60 s therefore comes from the entry's looping flag.
    RunFor(60.0);
    EXPECT_TRUE(system->IsAlive()) << "smoke is never ended by time";
    EXPECT_TRUE(Log().Contains("[ParticlesSystemManager] No Explosion particles found in the list!"));
}

TEST_F(ParticlesSystemManagerTest, ExplosionWithoutParticleSystemsWaitsTwoSeconds) {
    Data().explosionParticles = {Entry("Test_Dud")};
    Crash();
    // With no particle system to measure, a fixed wait of 2 s is used; the checks at 1.95 s and
    // 2.05 s enclose it.
    RunFor(1.95);
    EXPECT_NE(Child(slot_, "Explosion_Particle_Instance"), nullptr);
    EXPECT_EQ(Child(slot_, "Smoke_Particle_Instance"), nullptr);
    RunFor(0.1);
    EXPECT_EQ(Child(slot_, "Explosion_Particle_Instance"), nullptr);
    EXPECT_NE(Child(slot_, "Smoke_Particle_Instance"), nullptr);
}

TEST_F(ParticlesSystemManagerTest, TimeScaleZeroHoldsTheExplosionUntilPlayResumes) {
    Crash();
    RunFor(0.5);
    engine::Time::setTimeScale(0.0f);
    // RunFor goes on counting while the time scale is 0, but the explosion's wait does not. Only
    // 0.5 s was used up before the stop, so 2.1 s more brings it to 2.6 s, past the 2.5 s needed.
    RunFor(10.0);
    EXPECT_NE(Child(slot_, "Explosion_Particle_Instance"), nullptr);
    EXPECT_EQ(Child(slot_, "Smoke_Particle_Instance"), nullptr);
    engine::Time::setTimeScale(1.0f);
    RunFor(2.1);
    EXPECT_EQ(Child(slot_, "Explosion_Particle_Instance"), nullptr);
    EXPECT_NE(Child(slot_, "Smoke_Particle_Instance"), nullptr);
}

TEST_F(ParticlesSystemManagerTest, FallbackTargetIsUsedWithoutASlotAndNothingHappensWithoutEither) {
    Data().explosionParticles.clear();
    manager_->PlayCrashParticles(&Data(), nullptr, train_->transform(), "");
    EXPECT_TRUE(Log().Contains("on parent 'Train' for Train ID: ''"));
    EXPECT_NE(Child(train_, "Smoke_Particle_Instance"), nullptr);

    Log().Clear();
    // With neither target the call returns without logging anything. The count of 1 is the smoke
    // from the call above, so nothing was added.
    manager_->PlayCrashParticles(&Data(), nullptr, nullptr, "steam");
    EXPECT_TRUE(Log().Lines().empty());
    EXPECT_EQ(manager_->ActiveSmokeParticles().size(), 1u);
}

TEST_F(ParticlesSystemManagerTest, TargetDestroyedDuringTheExplosionEndsTheSequence) {
    Crash();
    RunFor(1.0);
    // The slot is a child of the train and goes with it, 1 s into the explosion. Running on to 3 s
    // passes the 2.5 s mark at which the smoke would otherwise have spawned.
    engine::DestroyImmediate(train_);
    RunFor(2.0);
    EXPECT_TRUE(manager_->ActiveSmokeParticles().empty());
    EXPECT_EQ(Log().Count(engine::LogLevel::Error), 0);
}

TEST_F(ParticlesSystemManagerTest, MissingAssetIsAnErrorAndPlaysNothing) {
    manager_->PlayCrashParticles(nullptr, slot_->transform(), train_->transform(), "steam");
    EXPECT_TRUE(Log().Contains(
        "[ParticlesSystemManager] Cannot play crash particles because ParticlesSystem asset is NULL!"));
    EXPECT_EQ(Log().Count(engine::LogLevel::Error), 1);
    EXPECT_EQ(slot_->transform()->ChildCount(), 0);
}

TEST_F(ParticlesSystemManagerTest, EmptySmokeListWarnsAndTheExplosionStillPlays) {
    Data().smokeParticles.clear();
    Crash();
    EXPECT_NE(Child(slot_, "Explosion_Particle_Instance"), nullptr);
    RunFor(2.6);
    EXPECT_TRUE(Log().Contains("[ParticlesSystemManager] No Smoke particles found in the list!"));
    EXPECT_EQ(slot_->transform()->ChildCount(), 0);
}

TEST_F(ParticlesSystemManagerTest, SceneLoadDestroysEverySmokeSpawnedSoFar) {
    // The train outlives the load here, so only the manager can take the smoke away.
    engine::DontDestroyOnLoad(train_);
    // Without explosions both smokes exist as soon as the calls return, so the load meets two of
    // them and has to clear the whole list, not just the newest.
    Data().explosionParticles.clear();
    Crash();
    Crash();
    ASSERT_EQ(CountChildren(slot_, "Smoke_Particle_Instance"), 2);
    engine::SceneManager::LoadScene(1);
    Frames(2);
    EXPECT_EQ(CountChildren(slot_, "Smoke_Particle_Instance"), 0);
    EXPECT_TRUE(manager_->ActiveSmokeParticles().empty());

    Crash();
    EXPECT_EQ(CountChildren(slot_, "Smoke_Particle_Instance"), 1) << "crashes after the load still play";
}

// --- the shipped asset --------------------------------------------------------------------------

TEST_F(ParticlesSystemManagerTest, ShippedAssetLoadsWithValidEntriesAndPlays) {
    engine::AssetDatabase::LoadDirectory(QH_ASSETS_DIR);
    for (const auto& line : Log().Lines()) {
        // Loading the whole asset directory can report errors about other assets too, so only
        // those that name the particle asset or the effects folder count against this test.
        if (line.level != engine::LogLevel::Error) continue;
        EXPECT_EQ(line.text.find("ParticlesSystem"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("templates/effects/"), std::string::npos) << line.text;
    }
    auto* shipped = engine::AssetDatabase::Load<ParticlesSystem>("Particles System");
    ASSERT_NE(shipped, nullptr);
    ASSERT_FALSE(shipped->explosionParticles.empty());
    ASSERT_FALSE(shipped->smokeParticles.empty());
    // At least one entry in each list has to be open to every train, or a train whose id is not
    // listed would get no effect. The crash below relies on this by passing no id. The lambda
    // returns nothing, as an ASSERT inside it requires.
    auto checkEntries = [](const std::vector<ParticleSkinEntry>& entries, bool looping) {
        bool anyForEveryTrain = false;
        for (const ParticleSkinEntry& entry : entries) {
            ASSERT_TRUE(entry.prefab);
            anyForEveryTrain = anyForEveryTrain || !entry.specificTrainId;
            EXPECT_EQ(entry.looping, looping) << entry.prefab->Name();
            EXPECT_FALSE(entry.prefab->GetComponentsInChildren<engine::ParticleSystem>(true).empty())
                << entry.prefab->Name();
        }
        EXPECT_TRUE(anyForEveryTrain);
    };
    checkEntries(shipped->explosionParticles, false);
    checkEntries(shipped->smokeParticles, true);

    Log().Clear();
    manager_->PlayCrashParticles(shipped, slot_->transform(), train_->transform(), "");
    ASSERT_NE(Child(slot_, "Explosion_Particle_Instance"), nullptr);
    // Particles appear only when the system is simulated, so one frame has to pass before they can
    // be counted.
    Frames(1);
    EXPECT_GT(Child(slot_, "Explosion_Particle_Instance")->gameObject()->GetComponent<engine::ParticleSystem>()
                  ->particleCount(), 0);
    RunFor(3.0);
    EXPECT_EQ(Child(slot_, "Explosion_Particle_Instance"), nullptr);
    EXPECT_NE(Child(slot_, "Smoke_Particle_Instance"), nullptr);
    EXPECT_EQ(Log().Count(engine::LogLevel::Warning) + Log().Count(engine::LogLevel::Error), 0);
}

}  // namespace
}  // namespace Velmor::Quenderholt::testing
