#pragma once
// A passenger zone: one connected area of passenger-spawner cells, built whole by the level builder. It finds
// the rails along its four edges, spawns its passengers from the object pool facing those edges, lets them
// wander and hop while they wait, and, once the moving locomotive passes an edge, sends that edge's passengers
// flying to the train in small batches. Each arrival counts towards the level's goal and, every few
// deliveries over all zones, adds a wagon.
//
// Its code is split by concern: PassengerSpawnerZone.cpp (set-up, sides and spawning),
// PassengerSpawnerZoneMotion.cpp (the idle wander and hop) and PassengerSpawnerZoneCollection.cpp (the
// per-frame step, the side triggers, the flights and the delivery).
#include <array>
#include <vector>

#include "LevelData.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace Velmor::Quenderholt {

class Rails;
class TrainController;

class PassengerSpawnerZone : public engine::Component {
public:
    // A zone edge in the zone's local axes; also the index of every per-side array and count.
    enum class PickupSide : int {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };

    static constexpr int SideCount = 4;
    // Fraction of the half-extent, on the side's axis, that a side's spawn area keeps clear of the centre line.
    static constexpr float SideBiasInset = 0.2f;
    // No zone spawns more than this many passengers, whatever its data asks for.
    static constexpr int MaxSpawnCount = 500;

    // Passengers in the zone, by the side whose trigger collects them.
    using SideCounts = std::array<int, SideCount>;

    // One spawned passenger, waiting or in flight.
    struct ActivePassenger {
        engine::Ref<engine::GameObject> instance;
        engine::Vector3 spawnPosition{0.0f};
        engine::Vector3 currentTargetPos{0.0f};
        bool isMoving = false;
        float wanderWaitTimer = 0.0f;
        bool isCollected = false;
        engine::Ref<engine::Transform> collectionTargetCar;
        float collectionProgress = 0.0f;
        engine::Vector3 collectionStartPos{0.0f};
        PickupSide assignedSide = PickupSide::Left;
        engine::Vector3 groundPos{0.0f};
        engine::Vector3 baseScale{1.0f};
        float hopPhase = 0.0f;
    };

    // --- Passenger Motion ---
    float separationRadius = 0.6f;
    float separationStrength = 2.5f;
    float hopDistance = 0.35f;
    float hopHeight = 0.18f;
    float hopSquash = 0.1f;
    // The passenger models the zone spawns from: the passenger catalogue's when it has any, else the ones the
    // zone's own template brought.
    std::vector<engine::Ref<engine::GameObject>> passengerModelPrefabs;
    // The zone's extent in world units: x along its X axis, y along its Z axis.
    engine::Vector2 zoneSize{0.0f, 0.0f};

    void Fields(engine::FieldVisitor& v) override;
    void Update() override;

    // A rail and where its destination point stands.
    struct RailPoint {
        engine::Ref<Rails> rail;
        engine::Vector3 point{0.0f};
    };
    // What every zone of a level finds the same way: the active rails, the level builder's level, the locomotive
    // and the usable models of the passenger catalogue. Setting a zone up changes none of them.
    struct LevelLookups {
        std::vector<RailPoint> rails;
        const LevelData* builderLevel = nullptr;
        engine::Ref<TrainController> locomotive;
        std::vector<engine::Ref<engine::GameObject>> passengerCatalogue;
    };
    static LevelLookups LookUpLevel();

    // Takes the zone's settings and size, finds the rails around it and its pickup sides, and spawns its
    // passengers (restoring a crash snapshot's per-side counts during a continue).
    void InitializeZone(const SpawnerZoneConfig& config, const engine::Vector2& calculatedSize);
    // The same with the level's lookups (LookUpLevel) made once for all its zones.
    void InitializeZone(const SpawnerZoneConfig& config, const engine::Vector2& calculatedSize,
                        const LevelLookups& level);
    const SpawnerZoneConfig* CurrentConfig() const { return hasConfig_ ? &currentConfig_ : nullptr; }

    // Every level load starts the shared delivery counter and the passenger collider registry again.
    static void ResetGlobalPassengerCount();
    static int GlobalPassengersDeliveredCount() { return globalPassengersDeliveredCount_; }

    // Passengers not yet delivered (waiting or in flight), by side; and their sum.
    SideCounts GetRemainingPassengersBySide() const;
    int GetRemainingPassengerCount() const;

    // Side assignments: `countsBySide` restored side by side (all Left first, then Right, Top, Bottom), or
    // `totalCount` spread evenly over `sides` in a random order and shuffled.
    static std::vector<PickupSide> BuildSideAssignmentsFromCounts(const int* countsBySide, int length);
    static std::vector<PickupSide> BuildBalancedSideAssignments(int totalCount, const std::vector<PickupSide>& sides);
    // The offset ranges, from the zone's centre, of the part of the spawn rectangle that faces `side`.
    static void GetSideBiasedBounds(PickupSide side, float boundX, float boundZ, float& minX, float& maxX, float& minZ,
                                    float& maxZ);
    // Passengers launched per batch: baselineBatchCount / baselinePopulation x spawnCount, rounded half to
    // even, at least 1 and never more than the zone can hold.
    static int BatchSize(const SpawnerZoneConfig& config);

    // --- read-only views for tests and tools ---
    const std::vector<ActivePassenger>& ActivePassengers() const { return activePassengers; }
    bool IsSideTriggered(PickupSide side) const { return sideTriggered[Index(side)]; }
    const std::vector<PickupSide>& EligibleSides() const { return eligibleSides; }
    const std::vector<engine::Ref<Rails>>& SideRails(PickupSide side) const { return sideRails[Index(side)]; }
    const std::vector<engine::Ref<Rails>>& CachedNearbyRails() const { return cachedNearbyRails; }
    bool IsGoldRailLevel() const { return isGoldRailLevel; }

private:
    static constexpr size_t Index(PickupSide side) { return static_cast<size_t>(side); }

    // set-up, sides and spawning
    void SanitizeConfig();
    void CacheNearbyRailsForWandering(const std::vector<RailPoint>& rails);
    void DetermineValidPickupSides();
    void MarkSideEligible(PickupSide side, Rails* rail);
    void SpawnZonePopulation(const std::vector<engine::Ref<engine::GameObject>>& catalogue);
    bool ResolvePassengerModels(const std::vector<engine::Ref<engine::GameObject>>& catalogue);
    std::vector<PickupSide> ChooseSideAssignments();
    engine::Vector3 FindSpawnPoint(PickupSide side, const std::vector<engine::Vector3>& spawned,
                                   const std::vector<engine::Vector3>& railPoints) const;
    bool IsPositionClearOfPassengers(const engine::Vector3& testPos, const std::vector<engine::Vector3>& currentPositions) const;
    bool IsClearOfRails(const engine::Vector3& testPos) const;
    // The nearby rails' points, where they stood at set-up (spawning moves none), close enough to a spawn
    // candidate to turn it down; and the test against them.
    std::vector<engine::Vector3> RailPointsNearSpawns() const;
    bool IsClearOfRailPoints(const engine::Vector3& testPos, const std::vector<engine::Vector3>& railPoints) const;
    float TileSize() const;
    // Half-extents of the rectangle passengers spawn and walk in: the zone less a margin at its edges.
    engine::Vector2 WalkableHalfExtents() const;

    // idle motion
    void ExecutePassengerWander(ActivePassenger& ap);
    engine::Vector3 GetValidWanderTarget(const ActivePassenger& ap) const;
    bool IsClearOfOtherPassengers(const engine::Vector3& testPos, const ActivePassenger* self) const;
    engine::Vector3 ComputeSeparation(const ActivePassenger& self) const;
    void ApplyHopPose(const ActivePassenger& ap, engine::Transform* t) const;
    void GetZoneBounds(float& minX, float& maxX, float& minZ, float& maxZ) const;

    // collection and delivery
    TrainController* Locomotive();
    // A crashed train or one whose victory has begun takes no more passengers.
    bool IsRunOver();
    void CheckSideTrigger(PickupSide side);
    engine::Transform* FindTrainSegmentInBand(PickupSide side);
    void TryLaunchCollectionForSide(PickupSide side);
    void HandlePassengerMovement();
    bool StepFlight(ActivePassenger& ap, float dt);
    // A flight that can no longer arrive lands back where it took off, waiting on its side again.
    void ReturnToWaiting(ActivePassenger& ap);
    void PassengerSuccessfullyDelivered(engine::Transform* targetCar);
    // Releases a train held for the goal-completing pickup once none of this zone's passengers is on its way
    // any more and the goal is still open.
    void ReleaseGoalPauseIfNothingArrives();
    bool HasPassengersOnTheirWay() const;

    SpawnerZoneConfig currentConfig_;
    bool hasConfig_ = false;
    float collectionCooldown = 0.0f;
    std::array<bool, SideCount> sideTriggered{};
    std::array<engine::Ref<engine::Transform>, SideCount> triggeredCarForSide{};
    std::array<bool, SideCount> sideEligible{};
    std::array<std::vector<engine::Ref<Rails>>, SideCount> sideRails{};
    std::vector<PickupSide> eligibleSides;
    float lastDeliveryTime = -1.0f;
    static int globalPassengersDeliveredCount_;
    std::vector<ActivePassenger> activePassengers;
    std::vector<engine::Ref<Rails>> cachedNearbyRails;
    // Their destination points when the zone was set up: spawning tries many candidates against them.
    std::vector<engine::Vector3> cachedNearbyRailPoints;
    engine::Ref<TrainController> trainLocomotive;
    bool isGoldRailLevel = false;
};

}  // namespace Velmor::Quenderholt
