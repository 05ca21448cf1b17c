// Zone set-up: the rails near the zone, the pickup sides with rails beside them, and the passengers spawned
// from the object pool, each assigned to one side and placed in the part of the zone facing it.
#include "PassengerSpawnerZone.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "GameObjectPool.h"
#include "LevelInScene.h"
#include "Passenger.h"
#include "ProjectSetting.h"
#include "Rails.h"
#include "TrainController.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt {

// Sets up one passenger zone in a single pass started by InitializeZone: the config is copied and
// brought into range, nearby rails are cached, those rails decide the eligible sides, and the
// sides steer where passengers are spawned. Each step reads members the step before it filled, so
// the order matters. The result is activePassengers, one entry per spawned passenger with its
// side, which the counting methods at the end read back. The delivered count, the model-warning
// flag and the passenger collider registry are shared by all zones, and ResetGlobalPassengerCount
// clears them together.
ENGINE_REGISTER_COMPONENT(PassengerSpawnerZone);

int PassengerSpawnerZone::globalPassengersDeliveredCount_ = 0;

namespace {
// Added to half the zone size on each axis: a zone 10 wide caches rails up to 5 + 5 = 10 from its
// centre along x.
constexpr float kRailCacheMargin = 5.0f;
constexpr float kSpawnEdgeInset = 0.4f;
constexpr float kMinSpawnHalfExtent = 0.2f;
constexpr int kSpawnTries = 100;
constexpr float kFallbackRangeDivisor = 1.5f;

// The missing-model messages speak once per level build, not once per zone.
bool warnedAboutModelsThisLevel = false;

// The comparison is strict, so a point exactly at minDistance passes, and an empty list always
// passes. Height counts too, since the distance is taken in three dimensions.
bool NoneWithin(const std::vector<engine::Vector3>& points, const engine::Vector3& testPos, float minDistance) {
    return std::none_of(points.begin(), points.end(),
                        [&](const engine::Vector3& p) { return glm::distance(p, testPos) < minDistance; });
}
}  // namespace

void PassengerSpawnerZone::Fields(engine::FieldVisitor& v) {
    v("separationRadius", separationRadius);
    v("separationStrength", separationStrength);
    v("hopDistance", hopDistance);
    v("hopHeight", hopHeight);
    v("hopSquash", hopSquash);
    // A fallback list: ResolvePassengerModels overwrites it whenever the level's catalogue has a
    // model.
    v("passengerModelPrefabs", passengerModelPrefabs);
    v("zoneSize", zoneSize);
}

// Call this before the level's zones are initialised. Run afterwards, it would drop the colliders
// of passengers just spawned from the registry.
void PassengerSpawnerZone::ResetGlobalPassengerCount() {
    globalPassengersDeliveredCount_ = 0;
    warnedAboutModelsThisLevel = false;
    Passenger::ResetGlobalPassengerState();
}

float PassengerSpawnerZone::TileSize() const { return LevelInScene::TileSize(); }

// Does the scene-wide searches in one place, so a caller with several zones can run it once and
// hand the same result to the three-argument InitializeZone. Rail points are read here and not
// refreshed later. Empty model slots are left out, so an empty catalogue means there is no usable
// model; the builder level and locomotive may be null.
PassengerSpawnerZone::LevelLookups PassengerSpawnerZone::LookUpLevel() {
    LevelLookups level;
    for (Rails* rail : engine::FindObjectsOfType<Rails>(false)) level.rails.push_back({rail, rail->DestinationPoint()});
    level.builderLevel = LevelInScene::BuilderLevel();
    level.locomotive = engine::FindObjectOfType<TrainController>();
    if (ProjectSetting* settings = ProjectSetting::Instance()) {
        if (LevelElement* data = settings->GetPassengerData()) {
            for (const auto& model : data->passengersPrefabs) {
                if (model) level.passengerCatalogue.push_back(model);
            }
        }
    }
    return level;
}

void PassengerSpawnerZone::InitializeZone(const SpawnerZoneConfig& config, const engine::Vector2& calculatedSize) {
    InitializeZone(config, calculatedSize, LookUpLevel());
}

void PassengerSpawnerZone::InitializeZone(const SpawnerZoneConfig& config, const engine::Vector2& calculatedSize,
                                          const LevelLookups& level) {
    // The zone works on its own copy, so SanitizeConfig corrects that copy and leaves the caller's
    // config as it was. The size and the corrected config must be in place before the rail, side
    // and spawn steps, which read both.
    currentConfig_ = config;
    hasConfig_ = true;
    zoneSize = calculatedSize;
    SanitizeConfig();

    // Without a builder level the flag keeps the value it already had.
    if (const LevelData* built = level.builderLevel) isGoldRailLevel = built->isGoldRailLevel;
    trainLocomotive = level.locomotive;

    CacheNearbyRailsForWandering(level.rails);
    DetermineValidPickupSides();
    SpawnZonePopulation(level.passengerCatalogue);
}

// Numbers from the level asset that would spawn without bound, never launch or never arrive are brought into
// range here, once, with a warning naming the zone.
void PassengerSpawnerZone::SanitizeConfig() {
    SpawnerZoneConfig& c = currentConfig_;
    const std::string zone = engine::SafeForLog(c.zoneID);
    if (c.spawnCount < 0) {
        engine::Log::Warning("[PassengerSpawnerZone] Zone {} has a negative spawnCount ({}); it spawns no passengers.", zone,
                             c.spawnCount);
        c.spawnCount = 0;
    } else if (c.spawnCount > MaxSpawnCount) {
        engine::Log::Warning("[PassengerSpawnerZone] Zone {} asks for {} passengers; it spawns {}, the most a zone holds.", zone,
                             c.spawnCount, MaxSpawnCount);
        c.spawnCount = MaxSpawnCount;
    }
    if (c.baselinePopulation <= 0.0f || c.baselineBatchCount <= 0.0f) {
        engine::Log::Warning(
            "[PassengerSpawnerZone] Zone {} has baselinePopulation {} and baselineBatchCount {}; both should be above 0. "
            "Its passengers leave one at a time.",
            zone, c.baselinePopulation, c.baselineBatchCount);
    }
    // Written as a negated comparison so that NaN is caught along with zero and negative speeds;
    // `<= 0` would let NaN through.
    if (!(c.collectionSpeed > 0.0f)) {
        // The replacement is the default of a freshly built config, so changing that default
        // changes this fallback as well.
        const float fallback = SpawnerZoneConfig{}.collectionSpeed;
        engine::Log::Warning("[PassengerSpawnerZone] Zone {} has collectionSpeed {}; its passengers would never reach the "
                             "train. Using {}.",
                             zone, c.collectionSpeed, fallback);
        c.collectionSpeed = fallback;
    }
}

// Scales the baseline batch to this zone's population: a batch of 4 per 20 passengers with a
// spawnCount of 10 gives 4 / 20 * 10 = 2. The divisor is never below 1, which avoids dividing by
// zero, and the result is at least 1 even for an empty zone.
int PassengerSpawnerZone::BatchSize(const SpawnerZoneConfig& config) {
    const double exact = static_cast<double>(config.baselineBatchCount) /
                         std::max(static_cast<double>(config.baselinePopulation), 1.0) *
                         static_cast<double>(config.spawnCount);
    // Clamped before rounding: a huge product would not fit an int.
    const double limit = static_cast<double>(std::max(1, std::min(config.spawnCount, MaxSpawnCount)));
    const int rounded = engine::Math::RoundToInt(static_cast<float>(std::clamp(exact, 0.0, limit)));
    return std::max(1, rounded);
}

// --- rails and sides -------------------------------------------------------------------------------------

void PassengerSpawnerZone::CacheNearbyRailsForWandering(const std::vector<RailPoint>& rails) {
    // The two lists are parallel: entry i of one belongs to entry i of the other, and
    // DetermineValidPickupSides relies on it. Clear and extend them together.
    cachedNearbyRails.clear();
    cachedNearbyRailPoints.clear();
    const engine::Vector3 centre = transform()->Position();
    const float reachX = zoneSize.x / 2.0f + kRailCacheMargin;
    const float reachZ = zoneSize.y / 2.0f + kRailCacheMargin;
    for (const RailPoint& rail : rails) {
        const engine::Vector3& p = rail.point;
        // This is a world-axis box test that ignores height. Rails dropped here can't make a side
        // eligible, because the side search looks through the cached list alone.
        if (std::abs(p.x - centre.x) <= reachX && std::abs(p.z - centre.z) <= reachZ && rail.rail) {
            cachedNearbyRails.push_back(rail.rail);
            cachedNearbyRailPoints.push_back(p);
        }
    }
}

void PassengerSpawnerZone::MarkSideEligible(PickupSide side, Rails* rail) {
    sideEligible[Index(side)] = true;
    sideRails[Index(side)].emplace_back(rail);
}

void PassengerSpawnerZone::DetermineValidPickupSides() {
    sideEligible.fill(false);
    for (auto& rails : sideRails) rails.clear();
    eligibleSides.clear();

    // Depth of the strip outside each edge in which a rail counts as beside the zone, given in
    // whole tiles by the config.
    const float band = TileSize() * static_cast<float>(currentConfig_.gridSizedDetector);
    const float hx = zoneSize.x / 2.0f;
    const float hz = zoneSize.y / 2.0f;
    // The points are copied because the conversion to the zone's local space happens in place,
    // while the cached ones must stay in world space for the spawn clearance tests.
    std::vector<engine::Vector3> local = cachedNearbyRailPoints;
    transform()->InverseTransformPoints(local);
    for (size_t i = 0; i < cachedNearbyRails.size(); ++i) {
        Rails* rail = cachedNearbyRails[i].Get();
        if (!rail) continue;
        const engine::Vector3& p = local[i];
        const float ax = std::abs(p.x), az = std::abs(p.z);
        // The rail must lie beyond the edge, within the band, and not past the ends of that edge.
        // With a 4 by 4 zone and a band of 2, local (3, 0, 1) marks Right, while (3, 0, 3) is
        // diagonal to the corner and marks nothing. A point exactly on a corner passes both tests
        // and marks two sides.
        if (ax >= hx && ax <= hx + band && az <= hz) MarkSideEligible(p.x >= 0.0f ? PickupSide::Right : PickupSide::Left, rail);
        if (ax <= hx && az >= hz && az <= hz + band) MarkSideEligible(p.z < 0.0f ? PickupSide::Bottom : PickupSide::Top, rail);
    }
    for (int s = 0; s < SideCount; ++s) {
        if (sideEligible[static_cast<size_t>(s)]) eligibleSides.push_back(static_cast<PickupSide>(s));
    }
    if (eligibleSides.empty()) {
        // Passengers still wait somewhere, but no train can ever come by for them.
        engine::Log::Warning(
            "[PassengerSpawnerZone] Zone {} has no rail within {} of any of its edges; its passengers can never be collected.",
            engine::SafeForLog(currentConfig_.zoneID), band);
        // Left is made eligible so that spawning has a side to assign, but its list in sideRails
        // stays empty.
        sideEligible[Index(PickupSide::Left)] = true;
        eligibleSides.push_back(PickupSide::Left);
    }
}

// --- side assignments ------------------------------------------------------------------------------------

std::vector<PassengerSpawnerZone::PickupSide> PassengerSpawnerZone::BuildSideAssignmentsFromCounts(const int* countsBySide,
                                                                                                 int length) {
    // Expands counts into one entry per passenger, grouped by side in enum order: {3, -2, 1, 0}
    // becomes three of side 0, then one of side 2. A null array gives an empty list, and entries
    // past SideCount are ignored.
    std::vector<PickupSide> result;
    if (!countsBySide) return result;
    for (int s = 0; s < std::min(length, SideCount); ++s) {
        // A damaged snapshot never spawns a negative number or more than a zone holds.
        const int room = MaxSpawnCount - static_cast<int>(result.size());
        // The room left shrinks as sides are added and never goes below zero, so the clamp range
        // stays valid and the total can't exceed MaxSpawnCount.
        const int n = std::clamp(countsBySide[s], 0, room);
        result.insert(result.end(), static_cast<size_t>(n), static_cast<PickupSide>(s));
    }
    return result;
}

std::vector<PassengerSpawnerZone::PickupSide> PassengerSpawnerZone::BuildBalancedSideAssignments(
    int totalCount, const std::vector<PickupSide>& sides) {
    std::vector<PickupSide> result;
    result.reserve(static_cast<size_t>(std::max(0, totalCount)));
    if (sides.empty() || totalCount <= 0) return result;

    const int n = static_cast<int>(sides.size());
    // Sorting by random keys puts the sides in random order, so the remainder doesn't always go to
    // the same ones. Seven passengers over three sides split 3, 2, 2, and chance decides which
    // side gets the 3.
    std::vector<std::pair<float, int>> order;
    for (int i = 0; i < n; ++i) order.emplace_back(engine::Random::Value(), i);
    std::sort(order.begin(), order.end());
    for (int i = 0; i < n; ++i) {
        const int count = totalCount / n + (i < totalCount % n ? 1 : 0);
        result.insert(result.end(), static_cast<size_t>(count), sides[static_cast<size_t>(order[static_cast<size_t>(i)].second)]);
    }
    // A Fisher-Yates shuffle breaks up the blocks of equal sides. It needs the integer Range to
    // leave out its upper bound, or j could run past the end.
    for (int i = static_cast<int>(result.size()) - 1; i >= 1; --i) {
        const int j = engine::Random::Range(0, i + 1);
        std::swap(result[static_cast<size_t>(i)], result[static_cast<size_t>(j)]);
    }
    return result;
}

// Narrows one axis to the strip against the chosen edge and leaves the other at full width. If
// SideBiasInset were 0.5, a boundX of 4 would give x from -4 to -2 for Left and from 2 to 4 for
// Right.
void PassengerSpawnerZone::GetSideBiasedBounds(PickupSide side, float boundX, float boundZ, float& minX, float& maxX,
                                               float& minZ, float& maxZ) {
    minX = -boundX;
    maxX = boundX;
    minZ = -boundZ;
    maxZ = boundZ;
    switch (side) {
        case PickupSide::Left: maxX = -SideBiasInset * boundX; break;
        case PickupSide::Right: minX = SideBiasInset * boundX; break;
        case PickupSide::Top: minZ = SideBiasInset * boundZ; break;
        case PickupSide::Bottom: maxZ = -SideBiasInset * boundZ; break;
    }
}

// Half sizes after keeping off the edges: 10 wide gives 5 - 0.4 = 4.6. A zone 1 wide would give
// 0.1 and is raised to 0.2, so a tiny zone never gets a negative, inverted range. zoneSize.y is
// the depth along z.
engine::Vector2 PassengerSpawnerZone::WalkableHalfExtents() const {
    return {std::max(kMinSpawnHalfExtent, zoneSize.x / 2.0f - kSpawnEdgeInset),
            std::max(kMinSpawnHalfExtent, zoneSize.y / 2.0f - kSpawnEdgeInset)};
}

// --- spawning --------------------------------------------------------------------------------------------

bool PassengerSpawnerZone::ResolvePassengerModels(const std::vector<engine::Ref<engine::GameObject>>& catalogue) {
    if (!catalogue.empty()) {
        passengerModelPrefabs = catalogue;
        return true;
    }
    // Empty slots must go before the emptiness check, since SpawnZonePopulation picks from this
    // list at random and hands the pick to the pool.
    std::erase_if(passengerModelPrefabs, [](const engine::Ref<engine::GameObject>& m) { return !m; });
    if (!passengerModelPrefabs.empty()) {
        // std::exchange sets the flag and returns its old value, so just the first call logs. The
        // warning and the error below share the flag: once one has been given, both stay quiet
        // until the next reset.
        if (!std::exchange(warnedAboutModelsThisLevel, true)) {
            engine::Log::Warning("[PassengerSpawnerZone] The passenger catalogue has no usable models; zone {} spawns the models "
                                 "of its own template.",
                                 engine::SafeForLog(currentConfig_.zoneID));
        }
        return true;
    }
    if (!std::exchange(warnedAboutModelsThisLevel, true)) {
        engine::Log::Error("[PassengerSpawnerZone] Zone {} has no Passenger Model Prefabs assigned globally! No passengers will "
                           "spawn in this zone.",
                           engine::SafeForLog(currentConfig_.zoneID));
    }
    return false;
}

std::vector<PassengerSpawnerZone::PickupSide> PassengerSpawnerZone::ChooseSideAssignments() {
    SideCounts saved{};
    // Saved counts win over both spawnCount and the eligible sides. A snapshot of all zeros gives
    // an empty list, so a zone that was already emptied stays empty instead of refilling.
    if (LevelInScene::TryGetSavedZonePassengers(currentConfig_.zoneID, saved))
        return BuildSideAssignmentsFromCounts(saved.data(), SideCount);
    return BuildBalancedSideAssignments(currentConfig_.spawnCount, eligibleSides);
}

bool PassengerSpawnerZone::IsPositionClearOfPassengers(const engine::Vector3& testPos,
                                                       const std::vector<engine::Vector3>& currentPositions) const {
    return NoneWithin(currentPositions, testPos, currentConfig_.minDistanceFromPassengers);
}

// Asks each live rail for its present point and skips destroyed ones, whereas IsClearOfRailPoints
// tests against points gathered earlier.
bool PassengerSpawnerZone::IsClearOfRails(const engine::Vector3& testPos) const {
    const float minDistance = currentConfig_.minDistanceFromRails;
    return std::none_of(cachedNearbyRails.begin(), cachedNearbyRails.end(), [&](const engine::Ref<Rails>& r) {
        return r && glm::distance(r->DestinationPoint(), testPos) < minDistance;
    });
}

std::vector<engine::Vector3> PassengerSpawnerZone::RailPointsNearSpawns() const {
    // A candidate lies within the walkable rectangle, and a rail further across than the clearance from it on
    // either axis is further than the clearance in space. The slack only keeps a few more than needed.
    const engine::Vector2 half = WalkableHalfExtents();
    const engine::Vector3 centre = transform()->Position();
    // With a half extent of 4.6 and a rail clearance of 1, a rail 6 from the centre along x is
    // beyond 5.61 and is dropped. Doing this once per zone shortens the rail test that every
    // placement attempt repeats.
    const float clearance = currentConfig_.minDistanceFromRails + 0.01f;
    std::vector<engine::Vector3> near;
    for (const engine::Vector3& p : cachedNearbyRailPoints) {
        if (std::abs(p.x - centre.x) <= half.x + clearance && std::abs(p.z - centre.z) <= half.y + clearance) near.push_back(p);
    }
    return near;
}

bool PassengerSpawnerZone::IsClearOfRailPoints(const engine::Vector3& testPos,
                                               const std::vector<engine::Vector3>& railPoints) const {
    return NoneWithin(railPoints, testPos, currentConfig_.minDistanceFromRails);
}

// Draws random points in the side's strip, at the zone's own height, until one keeps both
// clearances. It always returns a point, so a crowded zone still gets its full number of
// passengers.
engine::Vector3 PassengerSpawnerZone::FindSpawnPoint(PickupSide side, const std::vector<engine::Vector3>& spawned,
                                                     const std::vector<engine::Vector3>& railPoints) const {
    const engine::Vector2 half = WalkableHalfExtents();
    float minX, maxX, minZ, maxZ;
    GetSideBiasedBounds(side, half.x, half.y, minX, maxX, minZ, maxZ);
    const engine::Vector3 centre = transform()->Position();
    for (int attempt = 0; attempt < kSpawnTries; ++attempt) {
        const engine::Vector3 candidate =
            centre + engine::Vector3(engine::Random::Range(minX, maxX), 0.0f, engine::Random::Range(minZ, maxZ));
        if (IsPositionClearOfPassengers(candidate, spawned) && IsClearOfRailPoints(candidate, railPoints)) return candidate;
    }
    // The fallback point is not tested for clearance. Dividing both bounds moves the strip towards
    // the centre: x from -4 to -2 becomes about -2.67 to -1.33.
    const float d = kFallbackRangeDivisor;
    return centre + engine::Vector3(engine::Random::Range(minX / d, maxX / d), 0.0f, engine::Random::Range(minZ / d, maxZ / d));
}

// Spawns one passenger per side assignment. Having no models or no assignments ends it early with
// nothing spawned.
void PassengerSpawnerZone::SpawnZonePopulation(const std::vector<engine::Ref<engine::GameObject>>& catalogue) {
    if (!ResolvePassengerModels(catalogue)) return;
    const std::vector<PickupSide> assignments = ChooseSideAssignments();
    const int count = static_cast<int>(assignments.size());
    if (count < 1) return;

    const std::vector<engine::Vector3> railPoints = RailPointsNearSpawns();
    std::vector<engine::Vector3> spawned;
    spawned.reserve(static_cast<size_t>(count));
    activePassengers.reserve(activePassengers.size() + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const PickupSide side = assignments[static_cast<size_t>(i)];
        const engine::Vector3 at = FindSpawnPoint(side, spawned, railPoints);
        const auto& model = passengerModelPrefabs[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(passengerModelPrefabs.size())))];
        const engine::Quaternion yaw = engine::Math::AngleAxis(engine::Random::Range(0.0f, 360.0f), engine::kUp);
        bool isNew = false;
        engine::GameObject* instance = GameObjectPool::Get(model.Get(), at, yaw, transform(), isNew);
        // A failed spawn is skipped without a retry and its point is not recorded, so it blocks no
        // later passenger.
        if (!instance) continue;
        // Pooled instances may come back with colliders already registered; this call doesn't list
        // those twice.
        Passenger::RegisterAndIgnoreColliders(instance);

        ActivePassenger ap;
        ap.instance = instance;
        ap.groundPos = ap.spawnPosition = ap.currentTargetPos = at;
        ap.baseScale = instance->transform()->LocalScale();
        ap.wanderWaitTimer = engine::Random::Range(currentConfig_.minWaitTime, currentConfig_.maxWaitTime);
        ap.assignedSide = side;
        activePassengers.push_back(ap);
        // Recorded so that the next passengers keep their distance from this one.
        spawned.push_back(at);
    }
}

// --- counts ----------------------------------------------------------------------------------------------

PassengerSpawnerZone::SideCounts PassengerSpawnerZone::GetRemainingPassengersBySide() const {
    SideCounts counts{};
    for (const ActivePassenger& ap : activePassengers) {
        if (ap.instance) ++counts[Index(ap.assignedSide)];
    }
    return counts;
}

int PassengerSpawnerZone::GetRemainingPassengerCount() const {
    const SideCounts counts = GetRemainingPassengersBySide();
    int total = 0;
    for (int n : counts) total += n;
    return total;
}

}  // namespace Velmor::Quenderholt
