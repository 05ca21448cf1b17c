/*
 * Places one wagon on the path its leader has driven. Two paths are kept as point lists, oldest
 * first: the leader's, on which this wagon is placed, and the wagon's own. Each physics step
 * records both, trims them when they grow too long, then searches the leader's path back from its
 * newest point for the pose at the follow spacing. The path functions take the list as an argument
 * and touch no member, so they work on either path.
 */
#include "WagonController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(WagonController);

namespace {
// Segments shorter than this are treated as a point: the pose is their newer end.
constexpr float MinSegmentLength = 1e-4f;
}  // namespace

void WagonController::Fields(engine::FieldVisitor& v) {
    v("targetToFollow", targetToFollow);
    v("locomotiveReference", locomotiveReference);
    v("followSpacing", followSpacing);
    v("measuredLength", measuredLength);
}

void WagonController::Start() {
    // A path that is already seeded is kept. Otherwise the start is a straight segment one spacing
    // long, ending at the leader.
    if (!targetToFollow || !historyBuffer.empty()) return;
    engine::Transform* leader = targetToFollow.Get();
    const engine::Vector3 leaderPos = leader->Position();
    const engine::Quaternion leaderRot = leader->Rotation();
    InitHistory(leaderPos - leader->Forward() * UsableSpacing(), leaderRot, leaderPos, leaderRot);
}

void WagonController::FixedUpdate() {
    engine::Transform* self = transform();
    // Comes before the leader check, so a wagon without a leader still records its own path.
    RecordAndTrim(ownPositionHistory, self->Position(), self->Rotation());

    engine::Transform* leader = targetToFollow.Get();
    if (!leader) return;

    RecordPose(historyBuffer, leader->Position(), leader->Rotation());
    // Trimming shifts the remaining points down by 1000, so the index must follow: segment 10990
    // becomes 9990.
    if (TrimHistory(historyBuffer) > 0) currentPathIndex = std::max(0, currentPathIndex - HistoryTrimChunk);

    PlaceOnLeaderPath();
}

void WagonController::InitHistory(const engine::Vector3& currentPos, const engine::Quaternion& currentRot,
                                  const engine::Vector3& targetPos, const engine::Quaternion& targetRot) {
    historyBuffer.clear();
    ownPositionHistory.clear();
    historyBuffer.emplace_back(currentPos, currentRot);
    historyBuffer.emplace_back(targetPos, targetRot);
    ownPositionHistory.emplace_back(currentPos, currentRot);
}

bool WagonController::RecordPose(std::vector<HistoryPoint>& path, const engine::Vector3& position,
                                 const engine::Quaternion& rotation) {
    // The distance is measured to the last recorded point, not to the last step's pose, so slow
    // movement adds up: 0.04 is skipped, another 0.04 the same way makes 0.08 and is recorded.
    if (!path.empty() &&
        engine::Math::SqrMagnitude(position - path.back().position) <= MinRecordDistance * MinRecordDistance) {
        return false;
    }
    path.emplace_back(position, rotation);
    return true;
}

int WagonController::TrimHistory(std::vector<HistoryPoint>& path) {
    if (path.size() <= static_cast<size_t>(HistoryLimit + HistoryTrimChunk)) return 0;
    // Erasing at the front moves every remaining point, so it is done in chunks: 11001 points
    // become 10001, and the next 999 appends cost no erase.
    path.erase(path.begin(), path.begin() + HistoryTrimChunk);
    return HistoryTrimChunk;
}

int WagonController::RecordAndTrim(std::vector<HistoryPoint>& path, const engine::Vector3& position,
                                   const engine::Quaternion& rotation) {
    return RecordPose(path, position, rotation) ? TrimHistory(path) : 0;
}

WagonController::PathPose WagonController::PoseBehindOnPath(const std::vector<HistoryPoint>& path, float distance) {
    PathPose result;
    if (!(distance > 0.0f)) distance = 0.0f;  // also catches NaN
    // i is the newer end of each segment and stops at 1. With no point or a single one the loop
    // never runs and found stays false.
    for (size_t i = path.size(); i-- > 1;) {
        const HistoryPoint& newer = path[i];
        const HistoryPoint& older = path[i - 1];
        const float s = engine::Math::Distance(newer.position, older.position);
        if (result.walked + s >= distance) {
            // With points at 0, 2 and 5 (newest) and distance 4, the first segment uses up 3; in
            // the next t = (4 - 3) / 2 = 0.5, which gives position 1.
            const float t = s > MinSegmentLength ? engine::Math::Clamp01((distance - result.walked) / s) : 0.0f;
            result.found = true;
            result.position = engine::Math::Lerp(newer.position, older.position, t);
            result.rotation = engine::Math::Slerp(newer.rotation, older.rotation, t);
            result.segmentIndex = static_cast<int>(i);
            return result;
        }
        result.walked += s;
    }
    return result;
}

WagonController::PathPose WagonController::PoseAtStraightDistance(const std::vector<HistoryPoint>& path, float distance) {
    PathPose result;
    if (!(distance > 0.0f)) distance = 0.0f;  // also catches NaN
    if (path.empty()) return result;
    const engine::Vector3 newest = path.back().position;
    const float wanted = distance * distance;
    for (size_t i = path.size(); i-- > 1;) {
        const HistoryPoint& newer = path[i];
        const HistoryPoint& older = path[i - 1];
        const engine::Vector3 a = newer.position - newest;
        const engine::Vector3 b = older.position - newer.position;
        const float s = glm::length(b);
        // The first segment whose older end reaches the distance is taken, so a path that loops
        // back gives its nearest crossing.
        if (engine::Math::SqrMagnitude(older.position - newest) >= wanted) {
            // |a + t b| = distance, with |a| below it and |a + b| at or beyond it: one root in [0, 1].
            const float bb = glm::dot(b, b), ab = glm::dot(a, b), aa = glm::dot(a, a);
            // Newest (0,0), then (3,0), then (3,8), distance 5: aa = 9, ab = 0, bb = 64, so t =
            // sqrt(64 * 16) / 64 = 0.5. The pose is (3,4) and walked is 3 + 4 = 7. The max keeps
            // rounding from putting a negative number under the root.
            const float t = s > MinSegmentLength
                                ? engine::Math::Clamp01((-ab + std::sqrt(std::max(0.0f, ab * ab - bb * (aa - wanted)))) / bb)
                                : 0.0f;
            result.found = true;
            result.position = engine::Math::Lerp(newer.position, older.position, t);
            result.rotation = engine::Math::Slerp(newer.rotation, older.rotation, t);
            result.segmentIndex = static_cast<int>(i);
            result.walked += s * t;
            return result;
        }
        result.walked += s;
    }
    return result;
}

float WagonController::UsableSpacing() {
    // Negative, NaN and infinite spacings fail this test. The flag limits the warning to one per
    // wagon, as this runs every physics step.
    if (followSpacing >= 0.0f && std::isfinite(followSpacing)) return followSpacing;
    if (!warnedBadSpacing_) {
        warnedBadSpacing_ = true;
        engine::Log::Warning("[WagonController] followSpacing {} on '{}' is not a usable distance; using 0.",
                             followSpacing, gameObject()->Name());
    }
    return 0.0f;
}

void WagonController::PlaceOnLeaderPath() {
    const PathPose pose = PoseAtStraightDistance(historyBuffer, UsableSpacing());
    if (!pose.found) return;  // the recorded path does not cover the spacing yet: hold the pose
    currentPathIndex = pose.segmentIndex;
    transform()->SetPositionAndRotation(pose.position, pose.rotation);
}

}  // namespace Velmor::Quenderholt
