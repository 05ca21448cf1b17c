// Waiting passengers: an idle pause, then a short hopping walk to a free spot near where they were spawned;
// passengers that come too close push each other apart, and none leaves the zone's walkable rectangle.
#include <algorithm>
#include <cmath>

#include "PassengerSpawnerZone.h"
#include "Rails.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt {

namespace {
constexpr float kMinHopDistance = 0.05f;
constexpr float kTurnRate = 8.0f;
constexpr float kArriveSqrDistance = 0.0025f;
constexpr float kTurnSqrDistance = 0.001f;
constexpr int kWanderTries = 15;

}  // namespace

// The limits lie along the world axes around the zone's position; the zone's rotation plays no
// part.
void PassengerSpawnerZone::GetZoneBounds(float& minX, float& maxX, float& minZ, float& maxZ) const {
    const engine::Vector2 half = WalkableHalfExtents();
    const engine::Vector3 centre = transform()->Position();
    minX = centre.x - half.x;
    maxX = centre.x + half.x;
    minZ = centre.z - half.y;
    maxZ = centre.z + half.y;
}

// groundPos is the passenger's real position. Walking and separation change only that, and
// ApplyHopPose derives the transform from it at the end, so the height of a hop never leaks into
// the next frame's movement.
void PassengerSpawnerZone::ExecutePassengerWander(ActivePassenger& ap) {
    const float dt = engine::Time::deltaTime();
    const SpawnerZoneConfig& c = currentConfig_;
    // Hops per second: a walkSpeed of 0.7 with a hopDistance of 0.35 gives 2. The minimum distance
    // keeps a hopDistance of zero from dividing by zero.
    const float hopRate = c.walkSpeed / std::max(hopDistance, kMinHopDistance);
    const float next = ap.hopPhase + dt * hopRate;
    engine::Transform* t = ap.instance->transform();

    if (ap.isMoving) {
        // Keeping the fraction carries the excess into the next hop: 0.95 plus 0.1 continues at
        // 0.05.
        ap.hopPhase = next - std::floor(next);
        const float lift = std::abs(std::sin(ap.hopPhase * engine::Math::Pi));
        // Speed follows the hop, from 0.4 times walkSpeed on the ground to 1.3 times at the top.
        // Over a whole hop this averages about 0.97, so the pace stays close to walkSpeed.
        const float step = c.walkSpeed * (0.4f + 0.9f * std::min(lift, 1.0f)) * dt;
        ap.groundPos = engine::Math::MoveTowards(ap.groundPos, ap.currentTargetPos, step);
        // Very near the target the heading has almost no length and gives no usable direction.
        if (engine::Math::FlatSqrDistance(ap.groundPos, ap.currentTargetPos) > kTurnSqrDistance) {
            const engine::Vector3 heading(ap.currentTargetPos.x - ap.groundPos.x, 0.0f, ap.currentTargetPos.z - ap.groundPos.z);
            t->SetRotation(engine::Math::Slerp(t->Rotation(), engine::Math::LookRotation(heading, engine::kUp), dt * kTurnRate));
        }
        if (engine::Math::SqrMagnitude(ap.groundPos - ap.currentTargetPos) < kArriveSqrDistance) {
            ap.isMoving = false;
            ap.wanderWaitTimer = engine::Random::Range(c.minWaitTime, c.maxWaitTime);
        }
    } else {
        // The hop under way lands; no new one starts while idle.
        if (ap.hopPhase > 0.0f) ap.hopPhase = next >= 1.0f ? 0.0f : next;
        ap.wanderWaitTimer -= dt;
        if (ap.wanderWaitTimer <= 0.0f) {
            ap.currentTargetPos = GetValidWanderTarget(ap);
            ap.isMoving = true;
        }
    }

    if (activePassengers.size() >= 2) {
        const engine::Vector3 sep = ComputeSeparation(ap);
        if (sep != engine::Vector3(0.0f)) {
            // The push acts on idle and walking passengers alike and could carry one over the
            // edge, hence the clamp that follows.
            ap.groundPos += sep * dt * separationStrength;
            float minX, maxX, minZ, maxZ;
            GetZoneBounds(minX, maxX, minZ, maxZ);
            ap.groundPos.x = std::clamp(ap.groundPos.x, minX, maxX);
            ap.groundPos.z = std::clamp(ap.groundPos.z, minZ, maxZ);
        }
    }
    ApplyHopPose(ap, t);
}

// Candidates are drawn around the spawn position, not the current one, so repeated walks do not
// drift away. If all 15 tries fail, the passenger's own clamped position is returned; it then
// arrives at once and pauses again.
engine::Vector3 PassengerSpawnerZone::GetValidWanderTarget(const ActivePassenger& ap) const {
    float minX, maxX, minZ, maxZ;
    GetZoneBounds(minX, maxX, minZ, maxZ);
    for (int attempt = 0; attempt < kWanderTries; ++attempt) {
        const engine::Vector2 offset = engine::Random::InsideUnitCircle() * currentConfig_.wanderRadius;
        const engine::Vector3 candidate(std::clamp(ap.spawnPosition.x + offset.x, minX, maxX), ap.spawnPosition.y,
                                        std::clamp(ap.spawnPosition.z + offset.y, minZ, maxZ));
        if (IsClearOfRails(candidate) && IsClearOfOtherPassengers(candidate, &ap)) return candidate;
    }
    return {std::clamp(ap.groundPos.x, minX, maxX), ap.groundPos.y, std::clamp(ap.groundPos.z, minZ, maxZ)};
}

bool PassengerSpawnerZone::IsClearOfOtherPassengers(const engine::Vector3& testPos, const ActivePassenger* self) const {
    const float r2 = separationRadius * separationRadius;
    for (const ActivePassenger& other : activePassengers) {
        if (&other == self || !other.instance || other.isCollected) continue;
        if (engine::Math::FlatSqrDistance(other.groundPos, testPos) < r2) return false;
        // A walking passenger also reserves its destination, so two do not pick the same spot.
        if (other.isMoving && engine::Math::FlatSqrDistance(other.currentTargetPos, testPos) < r2) return false;
    }
    return true;
}

engine::Vector3 PassengerSpawnerZone::ComputeSeparation(const ActivePassenger& self) const {
    engine::Vector3 push(0.0f);
    if (separationRadius <= 0.01f) return push;
    for (const ActivePassenger& other : activePassengers) {
        if (&other == &self || !other.instance || other.isCollected) continue;
        const float d2 = engine::Math::FlatSqrDistance(self.groundPos, other.groundPos);
        if (d2 >= separationRadius * separationRadius) continue;
        if (d2 < 0.000001f) {
            // Two on the same spot: each leaves in a direction of its own.
            engine::Vector2 dir = engine::Random::InsideUnitCircle();
            const float len = glm::length(dir);
            dir = len > 1e-6f ? dir / len : engine::Vector2(1.0f, 0.0f);
            push += engine::Vector3(dir.x, 0.0f, dir.y);
            continue;
        }
        const float d = std::sqrt(d2);
        const engine::Vector3 away(self.groundPos.x - other.groundPos.x, 0.0f, self.groundPos.z - other.groundPos.z);
        push += away / d * (1.0f - d / separationRadius);
    }
    push.y = 0.0f;
    return push;
}

void PassengerSpawnerZone::ApplyHopPose(const ActivePassenger& ap, engine::Transform* t) const {
    if (ap.hopPhase <= 0.0f) {
        t->SetPosition(ap.groundPos);
        t->SetLocalScale(ap.baseScale);
        return;
    }
    const float lift = std::abs(std::sin(ap.hopPhase * engine::Math::Pi));
    t->SetPosition(ap.groundPos + engine::Vector3(0.0f, lift * hopHeight, 0.0f));
    // Runs from -hopSquash on the ground to +hopSquash at the top. With 0.1, the height goes from
    // 0.9 to 1.1 times the base scale while the width goes from 1.05 to 0.95.
    const float s = (lift - 0.5f) * 2.0f * hopSquash;
    t->SetLocalScale({ap.baseScale.x * (1.0f - s / 2.0f), ap.baseScale.y * (1.0f + s), ap.baseScale.z * (1.0f - s / 2.0f)});
}

}  // namespace Velmor::Quenderholt
