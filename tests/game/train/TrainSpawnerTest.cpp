// The train spawner: the train it creates from the database, its errors, and the skin pair it applies.
#include <gtest/gtest.h>

#include <memory>

#include "LevelData.h"
#include "LevelDatabase.h"
#include "LevelElement.h"
#include "LevelManager.h"
#include "TrainController.h"
#include "TrainSpawner.h"
#include "TrainTestSupport.h"
#include "engine/assets/AssetDatabase.h"
#include "support/EngineFixture.h"
#include "support/TrainProbe.h"

namespace Velmor::Quenderholt {
namespace {

using engine::GameObject;
using engine::LogCapture;
using traintest::Near;

// Pairs of asset path and template JSON that SetUp loads. SpawnLoco has a TrainController on its
// root and Hull has no components at all, so a test can reach both outcomes of a spawn: a train
// that takes skins and one that cannot.
constexpr const char* kTemplates[][2] = {
    {"templates/SpawnLoco.json",
     R"({ "type": "Template", "name": "SpawnLoco", "root": { "name": "SpawnLoco", "components": [ { "type": "TrainController" } ] } })"},
    {"templates/Hull.json", R"({ "type": "Template", "name": "Hull", "root": { "name": "Hull" } })"},
};

// Gives every test a spawner wired to a database of three trains, in which the index picks the
// case: 0 is Loco with a controller, 1 is Shell without one, 2 is Empty with no template. No level
// manager exists until a test calls Manager, because its absence is itself a case.
class Spawner : public testing_support::EngineFixture {
protected:
    // The templates have to be loaded before the Train calls, which look them up by name. A failed
    // ASSERT here ends the setup, and gtest then skips the test body.
    void SetUp() override {
        EngineFixture::SetUp();
        for (const auto& [path, json] : kTemplates) ASSERT_EQ(engine::AssetDatabase::LoadJson(json, path), 0) << path;
        database_ = static_cast<LevelDatabase*>(engine::AssetDatabase::Add(std::make_unique<LevelDatabase>()));
        database_->SetName("Trains");
        // The order matters: tests select by position, and with three entries 3 is the first index
        // out of range.
        database_->availableTrains = {Train("Loco", "SpawnLoco"), Train("Shell", "Hull"), Train("Empty", "")};
        GameObject* go = GameObject::Create("Spawn Point");
        // A quarter turn about the up axis takes forward from +Z to +X. Neither the position nor
        // the rotation is a default, so a train left at the origin or unrotated would fail the
        // pose test.
        go->transform()->SetPositionAndRotation({3, 0, 4}, engine::Math::AngleAxis(90, engine::kUp));
        spawner_ = go->AddComponent<TrainSpawner>();
        spawner_->database = database_;
    }
    // The asset database takes ownership of the element; the returned pointer only refers to it.
    // The template name may be empty but not null, since its first character is read.
    LevelElement* Train(const char* name, const char* templateName) {
        auto e = std::make_unique<LevelElement>();
        e->SetName(name);
        e->category = ElementCategory::Train;
        // An empty name leaves gamePrefab unset, which produces the "no template" error case.
        if (*templateName) e->gamePrefab = engine::AssetDatabase::FindTemplate(templateName);
        return static_cast<LevelElement*>(engine::AssetDatabase::Add(std::move(e)));
    }
    LevelData* Level(bool forced, int loco, int wagon) {
        auto level = std::make_unique<LevelData>();
        level->forceTrainSkins = forced;
        level->forcedLocomotiveSkinIndex = loco;
        level->forcedWagonSkinIndex = wagon;
        return static_cast<LevelData*>(engine::AssetDatabase::Add(std::move(level)));
    }
    // A level manager over a database of its own, which says which level counts.
    LevelManager* Manager(std::vector<LevelData*> levels, int currentIndex) {
        auto* db = static_cast<LevelDatabase*>(engine::AssetDatabase::Add(std::make_unique<LevelDatabase>()));
        db->allLevels = std::move(levels);
        db->currentLevelIndex = currentIndex;
        LevelManager* manager = GameObject::Create("LevelManager")->AddComponent<LevelManager>();
        manager->database = db;
        // The global pair 2 and 3 differs from the forced pair, from the zero default and within
        // itself, so swapped or wrongly sourced indices show up.
        manager->globalLocomotiveSkinIndex = 2;
        manager->globalWagonSkinIndex = 3;
        return manager;
    }
    // Searches the whole scene by type, so the result is unambiguous only while a single train is
    // alive.
    static TrainController* Spawned() { return engine::FindObjectOfType<TrainController>(); }

    LevelDatabase* database_ = nullptr;
    TrainSpawner* spawner_ = nullptr;
};

TEST_F(Spawner, CreatesTheChosenTrainAtItsOwnPoseNamedAfterTheElement) {
    // trainIndex is left untouched here, so the expected name Loco_Spawned relies on its default
    // being 0.
    Manager({Level(false, 0, 0)}, 0);
    spawner_->SpawnTrainFromDatabase();
    TrainController* train = Spawned();
    ASSERT_NE(train, nullptr);
    GameObject* root = train->gameObject();
    EXPECT_EQ(root->Name(), "Loco_Spawned");
    // The train is a scene root, not a child of the spawn point.
    EXPECT_EQ(root->transform()->Parent(), nullptr);
    EXPECT_TRUE(Near(root->transform()->Position(), {3, 0, 4}));
    EXPECT_TRUE(Near(root->transform()->Forward(), {1, 0, 0}));
}

TEST_F(Spawner, BadSettingsLogOneErrorAndSpawnNothing) {
    struct Case {
        const char* name;
        bool database;
        int index;
        const char* message;
    };
    const Case cases[] = {
        {"no database", false, 0,
         "[TrainSpawner] ERROR: LevelDatabase is NOT assigned on Spawn Point. Please drag the Database asset into "
         "the slot."},
        {"index = count", true, 3, "[TrainSpawner] ERROR: Index 3 is out of bounds! The database only has 3 trains."},
        {"negative index", true, -1,
         "[TrainSpawner] ERROR: Index -1 is out of bounds! The database only has 3 trains."},
        {"no template", true, 2, "[TrainSpawner] ERROR: Selected LevelElement or its gamePrefab is null at index 2!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The spawner is shared by all rounds, so both settings are written each time and no case
        // inherits the previous one's.
        spawner_->database = c.database ? database_ : nullptr;
        spawner_->trainIndex = c.index;
        // A new capture per round makes the count of one error belong to this case alone.
        LogCapture log;
        spawner_->SpawnTrainFromDatabase();
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
        // On failure the first captured line is printed; the empty check is needed because front()
        // requires at least one line.
        EXPECT_TRUE(log.Contains(c.message)) << (log.Lines().empty() ? "" : log.Lines().front().text);
        EXPECT_EQ(engine::FindGameObject("Loco_Spawned"), nullptr);
        EXPECT_EQ(engine::FindGameObject("Empty_Spawned"), nullptr);
    }
}

// A missing controller is no reason to cancel the spawn: the object must still exist, and the log
// tells why it got no skins.
TEST_F(Spawner, ATrainWithoutTrainControllerIsSpawnedButNotSkinned) {
    spawner_->trainIndex = 1;
    LogCapture log;
    spawner_->SpawnTrainFromDatabase();
    EXPECT_NE(engine::FindGameObject("Shell_Spawned"), nullptr);
    EXPECT_TRUE(log.Contains(
        "[TrainSpawner] Spawned train does NOT have the 'TrainController' script attached! Cannot apply skins."));
}

TEST_F(Spawner, AppliesTheLevelsForcedPairElseTheGlobalOneElseZero) {
    struct Case {
        const char* name;
        bool manager;
        int currentIndex;
        int loco;
        int wagon;
        const char* warning;
    };
    // With a manager there are two levels: index 0 holds 9 and 9 without forcing them, index 1
    // forces 5 and 6. So index 0 must ignore its own nines and give the global 2 and 3, while
    // index 2 matches no level and gives zeros, not the globals, and without a warning.
    const Case cases[] = {
        {"forced", true, 1, 5, 6, nullptr},
        {"not forced", true, 0, 2, 3, nullptr},
        {"index past the last level", true, 2, 0, 0, nullptr},
        {"no level manager", false, 0, 0, 0,
         "[TrainSpawner] Could not find LevelManager in the scene to check skin settings. Defaulting to index 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelManager* manager = c.manager ? Manager({Level(false, 9, 9), Level(true, 5, 6)}, c.currentIndex) : nullptr;
        LogCapture log;
        spawner_->SpawnTrainFromDatabase();
        TrainController* train = Spawned();
        ASSERT_NE(train, nullptr);
        EXPECT_EQ(train->AppliedLocomotiveSkin(), c.loco);
        EXPECT_EQ(TrainProbe(train).AppliedWagonSkin(), c.wagon);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), c.warning ? 1 : 0);
        if (c.warning) EXPECT_TRUE(log.Contains(c.warning));
        // Train and manager are destroyed at once, so the next round's search finds only its own
        // train and the last case really runs without a manager.
        engine::DestroyImmediate(train->gameObject());
        if (manager) engine::DestroyImmediate(manager->gameObject());
    }
}

}  // namespace
}  // namespace Velmor::Quenderholt
