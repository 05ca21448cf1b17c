#pragma once
// How the locomotive turns towards its steering target: the heading and climb it aims at, and how far one
// physics step may turn it. A target within reach, or almost straight behind the train (a piece it has just
// passed), changes nothing: the last heading and climb hold.
#include "engine/core/Math.h"

namespace Velmor::Quenderholt {

class TrainSteering {
public:
    struct Limits {
        float reachedDistance = 0.3f;       // a target this near on the ground is reached
        float railHeightAbovePivot = 0.5f;  // a rail node's height over the train's pivot on level track
        float maxClimbSlope = 1.0f;
    };

    // `toTarget` runs from the train's pivot to the target; returns the direction to aim the train at.
    engine::Vector3 Aim(const engine::Vector3& toTarget, const engine::Vector3& trainForward, const Limits& limits);
    // The most one step may turn, in degrees: in proportion to speed, never less than at speed 1.
    static float MaxTurnDegrees(float degreesPerSecondAtReference, float referenceSpeed, float speed, float step);
    // From `from` towards `target` by at most maxDegrees.
    static engine::Quaternion Turn(const engine::Quaternion& from, const engine::Quaternion& target, float maxDegrees);

    // The train's forward on the ground, of unit length, or the last heading where it has none.
    engine::Vector3 FlatForward(const engine::Vector3& trainForward) const;
    const engine::Vector3& Heading() const { return heading_; }
    void SetHeading(const engine::Vector3& heading) { heading_ = heading; }
    float Slope() const { return slope_; }

private:
    engine::Vector3 heading_{0.0f, 0.0f, 1.0f};
    float slope_ = 0.0f;
};

}  // namespace Velmor::Quenderholt
