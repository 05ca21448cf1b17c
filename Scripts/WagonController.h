#pragma once
// A wagon of the train. Each physics step it records the pose of the car directly ahead (its leader) and puts
// itself on the path the leader actually drove, followSpacing from the leader in a straight line (on a
// straight that is followSpacing along the path; in a tight turn a little more, so the cars' inner corners
// keep clear), so the train bends through curves like a chain. It also records its own path, from which the
// next wagon is placed.
//
// The recorded-path rules live here too, because every car (the locomotive included) keeps its path by them:
// a pose is appended when the car has moved more than MinRecordDistance from the newest point, and a path that
// grows beyond HistoryLimit + HistoryTrimChunk points loses its oldest HistoryTrimChunk points at once.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Transform;
}

namespace Velmor::Quenderholt {

class WagonController : public engine::Component {
public:
    // One recorded pose of a car.
    struct HistoryPoint {
        engine::Vector3 position{0.0f};
        engine::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};

        HistoryPoint() = default;
        HistoryPoint(const engine::Vector3& p, const engine::Quaternion& r) : position(p), rotation(r) {}
    };

    // Where a walk back along a recorded path ended.
    struct PathPose {
        bool found = false;        // the path covered the distance
        engine::Vector3 position{0.0f};
        engine::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
        int segmentIndex = 0;      // newer end of the segment the pose lies on (when found)
        float walked = 0.0f;       // path length walked (the whole path's when not found)
    };

    static constexpr int HistoryLimit = 10000;
    static constexpr int HistoryTrimChunk = 1000;
    static constexpr float MinRecordDistance = 0.05f;

    engine::Ref<engine::Transform> targetToFollow;
    engine::Ref<engine::Transform> locomotiveReference;
    float followSpacing = 3.0f;
    float measuredLength = -1.0f;
    std::vector<HistoryPoint> historyBuffer;
    std::vector<HistoryPoint> ownPositionHistory;
    int currentPathIndex = 0;

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;
    void FixedUpdate() override;

    // Seeds both paths: the leader's with (current, target), the wagon's own with current alone.
    void InitHistory(const engine::Vector3& currentPos, const engine::Quaternion& currentRot,
                     const engine::Vector3& targetPos, const engine::Quaternion& targetRot);

    // The recording rule: appends the pose when the path is empty or the newest point lies more than
    // MinRecordDistance away. Returns whether it appended.
    static bool RecordPose(std::vector<HistoryPoint>& path, const engine::Vector3& position,
                           const engine::Quaternion& rotation);
    // The trimming rule. Returns how many points were removed (0 or HistoryTrimChunk).
    static int TrimHistory(std::vector<HistoryPoint>& path);
    // RecordPose, then TrimHistory after an append. Returns how many points were trimmed.
    static int RecordAndTrim(std::vector<HistoryPoint>& path, const engine::Vector3& position,
                             const engine::Quaternion& rotation);
    // Walks back from the newest point by distance (clamped at 0): the pose there, interpolated inside the
    // segment (rotations slerped). Coincident points never divide by zero.
    static PathPose PoseBehindOnPath(const std::vector<HistoryPoint>& path, float distance);
    // The nearest pose back along the path that lies `distance` (clamped at 0) from the newest point in a
    // straight line. On a straight the same as PoseBehindOnPath; in a curve a little further back, so that two
    // cars spaced by their lengths keep clear of each other on the inside of a tight turn. `walked` is the path
    // length walked to the pose.
    static PathPose PoseAtStraightDistance(const std::vector<HistoryPoint>& path, float distance);

private:
    void PlaceOnLeaderPath();
    float UsableSpacing();

    bool warnedBadSpacing_ = false;
};

using HistoryPoint = WagonController::HistoryPoint;

}  // namespace Velmor::Quenderholt
