// Zone set-up: side assignments, batch sizes, pickup sides from the rails around the zone, spawning from the
// pool with bad counts and missing models, and the idle wander that never leaves the walkable rectangle.
#include <algorithm>
#include <map>

#include "GameObjectPool.h"
#include "Passenger.h"
#include "PassengerTestWorld.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include <set>

namespace Velmor::Quenderholt::passengertest {
namespace {

// A side with no passengers gets no entry, so the size of the map also shows how many sides were
// used.
std::map<Side, int> Histogram(const std::vector<Side>& sides) {
    std::map<Side, int> h;
    for (Side s : sides) ++h[s];
    return h;
}

TEST(PassengerSides, CountsAreRestoredSideBySideAndBadCountsGiveNoPassengers) {
    // The index is the side: 0 gives Left, 1 Right and 2 Top, so {1, 0, 2, 0} unrolls to one Left
    // followed by two Top.
    const int counts[] = {1, 0, 2, 0};
    EXPECT_EQ(PassengerSpawnerZone::BuildSideAssignmentsFromCounts(counts, 4), (std::vector<Side>{Side::Left, Side::Top, Side::Top}));
    // The -3 adds nothing and takes nothing from the other sides: the two Right passengers remain.
    const int damaged[] = {-3, 2, 0, 0};
    EXPECT_EQ(PassengerSpawnerZone::BuildSideAssignmentsFromCounts(damaged, 4), (std::vector<Side>{Side::Right, Side::Right}));
    // The two counts sum to 2^31, one more than a 32-bit int can hold, so the limit has to apply
    // before or while they are added up, not afterwards.
    const int huge[] = {1 << 30, 1 << 30, 0, 0};
    EXPECT_EQ(PassengerSpawnerZone::BuildSideAssignmentsFromCounts(huge, 4).size(), size_t(PassengerSpawnerZone::MaxSpawnCount));
    // A null array is accepted even with a length of 4 and yields no passengers.
    EXPECT_TRUE(PassengerSpawnerZone::BuildSideAssignmentsFromCounts(nullptr, 4).empty());
    EXPECT_EQ(PassengerSpawnerZone::BuildSideAssignmentsFromCounts(counts, 1).size(), 1u);  // a short array stops early
}

TEST(PassengerSides, ABalancedSpreadGivesEachSideItsShareInARandomOrder) {
    // The fixed seed makes the 20 shuffles below the same on each run of the test.
    engine::Random::InitState(7);
    std::set<std::vector<Side>> orders;
    for (int run = 0; run < 20; ++run) {
        // 8 passengers over 3 sides is 2 each with 2 left over, so two sides get 3 and one gets 2.
        const auto a = PassengerSpawnerZone::BuildBalancedSideAssignments(8, {Side::Left, Side::Top, Side::Bottom});
        ASSERT_EQ(a.size(), 8u);
        std::vector<int> shares;
        for (auto [side, n] : Histogram(a)) shares.push_back(n);
        // Which side ends up with the smaller share is left open, so the shares are sorted before
        // they are compared.
        std::sort(shares.begin(), shares.end());
        EXPECT_EQ(shares, (std::vector<int>{2, 3, 3}));
        orders.insert(a);
    }
    // Equal orders collapse in the set, so more than one entry means that the order really varies
    // between runs.
    EXPECT_GT(orders.size(), 1u);
    EXPECT_TRUE(PassengerSpawnerZone::BuildBalancedSideAssignments(0, {Side::Left}).empty());
    EXPECT_TRUE(PassengerSpawnerZone::BuildBalancedSideAssignments(-4, {Side::Left}).empty());
    // With no side to share between, the result is empty even though five passengers were asked
    // for.
    EXPECT_TRUE(PassengerSpawnerZone::BuildBalancedSideAssignments(5, {}).empty());
}

TEST(PassengerSides, BatchSizeRoundsHalfToEvenAndStaysWithinOneAndTheZone) {
    struct Case {
        float batchCount, population;
        int spawnCount, batch;
    };
    // The batch is batchCount / population x spawnCount. 2 / 8 x 5 = 1.25 gives 1; the ties 2.5
    // and 3.5 give 2 and 4, the even neighbours; 0.5 rounds to 0 and is raised to 1. 1e30 x 400
    // does not fit an int, so it must be held to the zone's 400 before the conversion. An empty
    // zone still gives 1: the lower bound wins over the zone's count.
    for (Case c : {Case{2, 8, 8, 2}, Case{2, 8, 5, 1}, Case{2, 8, 10, 2}, Case{2, 8, 14, 4}, Case{2, 8, 2, 1},
                   Case{2, 0, 8, 8},       // population 0 counts as 1: 16, held to the zone's 8
                   Case{-2, 8, 8, 1},      // a negative batch still launches one
                   Case{1e30f, 1, 400, 400}, Case{2, 8, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.batchCount << "/" << c.population << " x " << c.spawnCount);
        SpawnerZoneConfig config;
        config.baselineBatchCount = c.batchCount;
        config.baselinePopulation = c.population;
        config.spawnCount = c.spawnCount;
        EXPECT_EQ(PassengerSpawnerZone::BatchSize(config), c.batch);
    }
}

TEST(PassengerSides, ASideKeepsItsHalfOfTheSpawnRectangle) {
    float minX, maxX, minZ, maxZ;
    // The two 0.2 arguments are half-extents. The side keeps the range from its outer edge to a
    // fifth of the half-extent short of the centre line, here -0.2 to -0.2 x 0.2 = -0.04, and the
    // full range on the other axis.
    PassengerSpawnerZone::GetSideBiasedBounds(Side::Left, 0.2f, 0.2f, minX, maxX, minZ, maxZ);
    EXPECT_FLOAT_EQ(minX, -0.2f);
    EXPECT_FLOAT_EQ(maxX, -0.04f);
    EXPECT_FLOAT_EQ(minZ, -0.2f);
    EXPECT_FLOAT_EQ(maxZ, 0.2f);
    // Bottom is biased along Z: with a half-extent of 2 it ends at -2 x 0.2 = -0.4, while X keeps
    // its whole half-extent of 1.
    PassengerSpawnerZone::GetSideBiasedBounds(Side::Bottom, 1.0f, 2.0f, minX, maxX, minZ, maxZ);
    EXPECT_FLOAT_EQ(minZ, -2.0f);
    EXPECT_FLOAT_EQ(maxZ, -0.4f);
    EXPECT_FLOAT_EQ(maxX, 1.0f);
}

class PassengerZone : public PassengerWorld {};

// Rails at positions relative to a 2 x 2 zone at the origin (band 1 tile): which sides they make eligible.
TEST_F(PassengerZone, RailsInASideBandMakeThatSideEligible) {
    struct Case {
        const char* what;
        std::vector<engine::Vector3> rails;
        int detector;
        std::vector<Side> sides;
        float yaw = 0.0f;  // the zone's own turn and scale: the sides are its own
        float scale = 1.0f;
    };
    // The zone reaches 1 from its centre and a band of 1 adds 1, so 2.0 still counts and 2.01 does
    // not. A detector of 8 would reach 9, yet the rail at 7 is not found because the cache of
    // nearby rails ends sooner. A quarter turn brings the zone's own +Z to world +X, so an eastern
    // rail lies at its Top. At scale 2 the rail at 3 is at 1.5 in the zone's own units, inside the
    // band.
    const std::vector<Case> cases = {
        {"on the band's outer edge", {{2.0f, 0, 0}}, 1, {Side::Right}},
        {"just beyond it", {{2.01f, 0, 0}}, 1, {}},
        {"at a corner", {{-1.0f, 0, 1.0f}}, 1, {Side::Left, Side::Top}},
        {"below", {{0.3f, 0, -1.6f}}, 1, {Side::Bottom}},
        {"in a wide band but past the cache", {{7.0f, 0, 0}}, 8, {}},
        {"two sides", {{-1.5f, 0, 0}, {0, 0, 1.5f}}, 1, {Side::Left, Side::Top}},
        {"east of a zone turned a quarter", {{1.5f, 0, 0}}, 1, {Side::Top}, 90.0f},
        {"south of a zone turned half", {{0, 0, -1.5f}}, 1, {Side::Top}, 180.0f},
        {"beyond the band of a zone at unit scale, inside it at double", {{3.0f, 0, 0}}, 1, {Side::Right}, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh world and a fresh log, otherwise the rails and warnings of
        // earlier cases would count in this one. The framework's own TearDown then closes the last
        // world.
        TearDown();
        SetUp();
        for (size_t i = 0; i < c.rails.size(); ++i) Piece("R" + std::to_string(i), c.rails[i]);
        SpawnerZoneConfig config;
        config.gridSizedDetector = c.detector;
        // Sides are worked out even for a zone without passengers, so nothing needs to spawn here.
        config.spawnCount = 0;
        PassengerSpawnerZone* zone = Zone({0, 0, 0}, {2, 2}, config, engine::Math::AngleAxis(c.yaw, engine::kUp), c.scale);
        if (c.sides.empty()) {
            // No rail beside it: its passengers wait on the left, with no rail to come by, and it says so.
            EXPECT_EQ(zone->EligibleSides(), std::vector<Side>{Side::Left});
            // The empty rail list is what tells this fallback Left from a Left side that is truly
            // eligible.
            EXPECT_TRUE(zone->SideRails(Side::Left).empty());
            EXPECT_EQ(log_->CountContaining("has no rail within"), 1);
        } else {
            EXPECT_EQ(zone->EligibleSides(), c.sides);
            EXPECT_EQ(log_->CountContaining("has no rail within"), 0);
        }
    }
}

TEST_F(PassengerZone, PassengersComeFromThePoolWithTheCatalogueModelsOnTheirSides) {
    Piece("East", {2.5f, 0, 0});
    Piece("North", {0, 0, 2.5f});
    SpawnerZoneConfig config;
    config.spawnCount = 9;
    config.minDistanceFromRails = 0.5f;
    PassengerSpawnerZone* zone = Zone({0, 0, 0}, {3, 3}, config);
    ASSERT_EQ(zone->EligibleSides(), (std::vector<Side>{Side::Right, Side::Top}));
    ASSERT_EQ(zone->ActivePassengers().size(), 9u);
    // The tag is compared with this template by address, so a copy or another model of the same
    // look would not pass.
    const engine::GameObject* model = Template("TestPassenger");
    for (const auto& ap : zone->ActivePassengers()) {
        ASSERT_TRUE(ap.instance);
        auto* tag = ap.instance->GetComponent<GameObjectPool::PooledObjectTag>();
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->sourcePrefab.Get(), model);
        EXPECT_EQ(ap.instance->transform()->Parent(), zone->transform());
        // Right passengers stand right of the centre line, top ones above it (a crowded spot falls back to the
        // side's range shrunk by 1.5), inside the rectangle.
        const engine::Vector3 p = ap.instance->transform()->Position();
        // The half-extent is 1.5 - 0.4 = 1.1. The side's range starts at 0.2 x 1.1 = 0.22 from the
        // centre line, and the crowded fallback divides that by 1.5, giving about 0.147; the last
        // term allows for rounding.
        const float inset = 0.2f * 1.1f / 1.5f - 1e-4f;
        if (ap.assignedSide == Side::Right) EXPECT_GE(p.x, inset);
        if (ap.assignedSide == Side::Top) EXPECT_GE(p.z, inset);
        EXPECT_LE(std::abs(p.x), 1.1f + 1e-4f);
        EXPECT_LE(std::abs(p.z), 1.1f + 1e-4f);
        auto* body = ap.instance->GetComponent<engine::Rigidbody>();
        ASSERT_NE(body, nullptr);
        // Physics does not push a kinematic body, so the zone alone decides where a waiting
        // passenger stands.
        EXPECT_TRUE(body->IsKinematic());
        ASSERT_NE(ap.instance->GetComponent<engine::BoxCollider>(), nullptr);
    }
    // Index 1 is Right and 2 is Top. Their sum of 9 leaves none for Left or Bottom, and an even
    // split of 9 is 5 and 4, so the smaller is at least 4.
    const auto counts = zone->GetRemainingPassengersBySide();
    EXPECT_EQ(counts[1] + counts[2], 9);
    EXPECT_GE(std::min(counts[1], counts[2]), 4);
    // Every passenger collider ignores every other.
    const auto& registry = Passenger::GlobalPassengerColliders();
    ASSERT_EQ(registry.size(), 9u);
    // One pair, the first and last in the registry, stands for the rest here; the crowding test
    // below goes through every pair.
    EXPECT_TRUE(engine::Physics::GetIgnoreCollision(registry[0].Get(), registry[8].Get()));
    EXPECT_EQ(log_->Count(engine::LogLevel::Error) + log_->Count(engine::LogLevel::Warning), 0);
}

TEST_F(PassengerZone, PassengersSpawnClearOfRailsJustOutsideTheWalkableArea) {
    // Rails half a unit beyond every edge of the walkable rectangle (half-extent 3.6) keep a band inside it
    // free: a spawn test that left out rails outside the rectangle would put passengers there.
    const float edge = 3.6f + 0.5f;
    int n = 0;
    // Rails every 0.5 along all four edges leave no gap that a distance of 1.0 could slip through.
    // At 4.1 from the centre they block the walkable rectangle from about 3.1 out to its edge at
    // 3.6.
    for (float t = -edge; t <= edge + 1e-4f; t += 0.5f) {
        for (const engine::Vector3& at : {engine::Vector3(edge, 0, t), engine::Vector3(-edge, 0, t),
                                          engine::Vector3(t, 0, edge), engine::Vector3(t, 0, -edge)}) {
            // The running number keeps the names of the rail pieces unique across the four edges.
            Piece("Edge" + std::to_string(n++), at);
        }
    }
    SpawnerZoneConfig config;
    config.spawnCount = 30;
    config.minDistanceFromRails = 1.0f;
    config.minDistanceFromPassengers = 0.3f;
    PassengerSpawnerZone* zone = Zone({0, 0, 0}, {8, 8}, config);
    ASSERT_EQ(zone->ActivePassengers().size(), 30u);
    for (const auto& ap : zone->ActivePassengers()) {
        for (const auto& rail : zone->CachedNearbyRails()) {
            ASSERT_TRUE(rail);
            // The spawn position is measured, not the present one, since passengers may wander
            // away from where they were placed.
            EXPECT_GE(glm::distance(rail->DestinationPoint(), ap.spawnPosition), 1.0f)
                << ap.spawnPosition.x << ", " << ap.spawnPosition.z;
        }
    }
}

TEST_F(PassengerZone, SpawnCountsFromDataAreBoundedWithOneWarningWhenPlainlyWrong) {
    struct Case {
        int spawnCount;
        size_t spawned;
        int warnings;
    };
    // Zero is a valid count and stays quiet. -3 becomes 0 and 100000 becomes the maximum, each
    // with a single warning.
    for (Case c : {Case{0, 0, 0}, Case{-3, 0, 1}, Case{100000, size_t(PassengerSpawnerZone::MaxSpawnCount), 1}}) {
        SCOPED_TRACE(c.spawnCount);
        TearDown();
        SetUp();
        // The rail is needed for the warning count: a zone without one logs a warning of its own.
        Piece("East", {2.5f, 0, 0});
        SpawnerZoneConfig config;
        config.spawnCount = c.spawnCount;
        PassengerSpawnerZone* zone = Zone({0, 0, 0}, {3, 3}, config);
        EXPECT_EQ(zone->ActivePassengers().size(), c.spawned);
        EXPECT_EQ(log_->Count(engine::LogLevel::Warning), c.warnings);
        // The bounded value is also written to the zone's stored configuration, so code that reads
        // the count later does not see the negative one.
        EXPECT_GE(zone->CurrentConfig()->spawnCount, 0);
    }
}

class PassengerZoneWithoutCatalogue : public PassengerWorld {
protected:
    void SetUp() override {
        // The flag has to be cleared before the base set-up runs, because that is where it is read
        // to decide whether to load the catalogue.
        withCatalogue_ = false;
        PassengerWorld::SetUp();
    }
};

TEST_F(PassengerZoneWithoutCatalogue, TheZonesOwnModelsStandInWithOneWarningAndWithoutAnyTheZonesStayEmptyWithOneError) {
    Piece("East", {2.5f, 0, 0});
    // The zone is built by hand because the Zone helper initialises it at once, and the models
    // must be assigned before InitializeZone spawns from them.
    engine::GameObject* go = engine::GameObject::Create("OwnModels");
    auto* own = go->AddComponent<PassengerSpawnerZone>();
    own->passengerModelPrefabs = {Template("TestPassenger")};
    SpawnerZoneConfig config;
    config.zoneID = "Zone_ID_1";
    config.spawnCount = 3;
    own->InitializeZone(config, {3, 3});
    EXPECT_EQ(own->ActivePassengers().size(), 3u);
    EXPECT_EQ(log_->CountContaining("passenger catalogue has no usable models"), 1);

    // Two zones with no models anywhere: one error for the level, no passengers, the level goes on.
    PassengerSpawnerZone::ResetGlobalPassengerCount();
    // The log is emptied so that the count below covers only the two zones that follow.
    log_->Clear();
    PassengerSpawnerZone* a = Zone({0, 0, 0}, {3, 3});
    PassengerSpawnerZone* b = Zone({0, 0, 0}, {3, 3});
    EXPECT_TRUE(a->ActivePassengers().empty());
    EXPECT_TRUE(b->ActivePassengers().empty());
    EXPECT_EQ(log_->CountContaining("has no Passenger Model Prefabs assigned globally"), 1);
    // Running on without passengers must not fail; there is nothing further to compare.
    Frames(10);
}

// Passengers whose model carries a wide trigger, crowded in two zones at one spot under a train's trigger:
// the train meets each of them, and no two passengers meet, whichever zone they came from.
TEST_F(PassengerZoneWithoutCatalogue, CrowdedPassengersNeverMeetEachOtherButStillMeetTheTrain) {
    // With a trigger radius of 1.0, any two passengers in zones this small overlap, so a pair that
    // was not set to ignore each other would show up as a contact.
    ASSERT_EQ(engine::AssetDatabase::LoadJson(R"({ "type": "Template", "name": "TriggerPassenger", "root": {
        "name": "TriggerPassenger", "components": [ { "type": "SphereCollider", "isTrigger": true, "radius": 1.0 } ] } })",
                                              "templates/trigger_passenger.json"),
              0);
    ASSERT_EQ(engine::AssetDatabase::LoadJson(R"({ "type": "LevelElement", "name": "Passengers_Catalogue", "category": 7,
        "passengersPrefabs": ["TriggerPassenger"] })",
                                              "elements/trigger_catalogue.json"),
              0);
    Piece("East", {2.5f, 0, 0});
    SpawnerZoneConfig config;
    config.spawnCount = 3;
    config.minDistanceFromRails = 0.5f;
    // A distance of zero lets the passengers stand as close together as the random positions put
    // them.
    config.minDistanceFromPassengers = 0.0f;
    PassengerSpawnerZone* a = Zone({0, 0, 0}, {1, 1}, config);
    PassengerSpawnerZone* b = Zone({0, 0, 0}, {1, 1}, config);
    ASSERT_EQ(a->ActivePassengers().size() + b->ActivePassengers().size(), 6u);
    engine::GameObject* train = engine::GameObject::Create("TrainTrigger");
    train->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    auto* trigger = train->AddComponent<engine::SphereCollider>();
    trigger->SetIsTrigger(true);
    trigger->SetRadius(1.2f);
    // Contacts appear only once physics has stepped, so a few frames must pass before they are
    // counted.
    Frames(5);
    std::vector<engine::Collider*> passengers;
    for (const PassengerSpawnerZone* zone : {a, b}) {
        for (const auto& ap : zone->ActivePassengers()) passengers.push_back(ap.instance->GetComponent<engine::Collider>());
    }
    for (engine::Collider* p : passengers) {
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(engine::Physics::GetIgnoreCollision(p, trigger));
        // The list holds the passengers of both zones, so pairs across zones are checked too. A
        // collider paired with itself is skipped by the first half of the condition.
        for (engine::Collider* other : passengers) EXPECT_TRUE(p == other || engine::Physics::GetIgnoreCollision(p, other));
    }
    // Six train contacts; a single pair of passengers meeting would add to them.
    EXPECT_EQ(engine::PhysicsModule::Current()->ContactCount(), 6u);
}

TEST_F(PassengerZone, WaitingPassengersWanderAndHopInsideTheRectangleAndKeepApart) {
    Piece("East", {3.5f, 0, 0});
    SpawnerZoneConfig config;
    config.spawnCount = 6;
    config.minDistanceFromRails = 0.5f;
    config.wanderRadius = 5.0f;  // reaches well past the rectangle
    config.minWaitTime = 0.2f;
    config.maxWaitTime = 0.5f;
    PassengerSpawnerZone* zone = Zone({0, 0, 0}, {4, 3}, config);
    ASSERT_EQ(zone->ActivePassengers().size(), 6u);
    std::vector<engine::Vector3> start;
    for (const auto& ap : zone->ActivePassengers()) start.push_back(ap.groundPos);
    // The starting values lie outside the expected ranges, so the first frame replaces the two
    // height values.
    float lowest = 10.0f, highest = 0.0f, maxLift = 0.0f;
    for (int frame = 0; frame < 20 * 60; ++frame) {
        Frames(1);
        for (const auto& ap : zone->ActivePassengers()) {
            // The ground position leaves out the hop, so the bounds test the walk alone. They are
            // half the zone less 0.4: 2 - 0.4 = 1.6 and 1.5 - 0.4 = 1.1.
            const engine::Vector3 p = ap.groundPos;
            ASSERT_LE(std::abs(p.x), 1.6f + 1e-4f);
            ASSERT_LE(std::abs(p.z), 1.1f + 1e-4f);
            const float sy = ap.instance->transform()->LocalScale().y;
            lowest = std::min(lowest, sy);
            highest = std::max(highest, sy);
            // The lift is the height of the instance above its own ground position.
            maxLift = std::max(maxLift, ap.instance->transform()->Position().y - p.y);
        }
    }
    // Hops squash to 0.9 and stretch to 1.1 of the height, 0.18 high at most.
    EXPECT_NEAR(lowest, 0.9f, 0.02f);
    // The extremes are sampled once a frame and may miss the exact peak, hence the tolerance of
    // 0.02.
    EXPECT_NEAR(highest, 1.1f, 0.02f);
    EXPECT_LE(maxLift, 0.18f + 1e-4f);
    EXPECT_GT(maxLift, 0.1f);
    int moved = 0;
    // Start and end are paired by index, which holds because there is no train to collect anyone
    // and shorten the list. Only three of the six must have moved, as a walker may happen to end
    // near its start.
    for (size_t i = 0; i < start.size(); ++i) moved += glm::distance(start[i], zone->ActivePassengers()[i].groundPos) > 0.1f ? 1 : 0;
    EXPECT_GE(moved, 3);
}

TEST_F(PassengerZone, TwoPassengersOnOneSpotSeparate) {
    Piece("East", {1.5f, 0, 0});
    SpawnerZoneConfig config;
    config.spawnCount = 2;
    config.minDistanceFromPassengers = 0.0f;
    config.minDistanceFromRails = 0.0f;
    config.minWaitTime = config.maxWaitTime = 1000.0f;  // nobody walks: only separation moves them
    PassengerSpawnerZone* zone = Zone({0, 0, 0}, {1, 1}, config);
    ASSERT_EQ(zone->ActivePassengers().size(), 2u);
    // The accessor returns a read-only list. The cast lets the test place both passengers, and
    // since it is a reference, the checks after the frames see where the zone has moved them.
    auto& list = const_cast<std::vector<PassengerSpawnerZone::ActivePassenger>&>(zone->ActivePassengers());
    // At a distance of exactly zero there is no direction between the two to push along, so the
    // zone has to come up with one itself.
    list[0].groundPos = list[1].groundPos = {0.1f, 0, 0};
    Frames(30);
    EXPECT_GT(glm::distance(list[0].groundPos, list[1].groundPos), 0.05f);
    // Separation must not push anyone out of the walkable area either, which in a zone this small
    // is checked at 0.2 from the centre.
    for (const auto& ap : list) EXPECT_LE(std::abs(ap.groundPos.x), 0.2f + 1e-4f);
}

}  // namespace
}  // namespace Velmor::Quenderholt::passengertest
