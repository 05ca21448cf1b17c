/*
 * Computes the direction the train aims at and the limited turn towards it. Aim stores heading and
 * slope, so a rejected target leaves the previous aim in force; MaxTurnDegrees gives the step's
 * limit that Turn can then be called with.
 */
#include "TrainSteering.h"

#include <algorithm>
#include <cmath>

namespace Velmor::Quenderholt {

namespace {

engine::Vector3 NormalizedOrZero(const engine::Vector3& v) {
    const float length = glm::length(v);
    return length > 1e-5f ? v / length : engine::Vector3(0.0f);
}

}  // namespace

engine::Vector3 TrainSteering::FlatForward(const engine::Vector3& trainForward) const {
    engine::Vector3 forward = trainForward;
    forward.y = 0.0f;
    // A nearly vertical forward has no usable ground direction, so the stored heading stands in.
    return forward.x * forward.x + forward.z * forward.z > 1e-4f ? glm::normalize(forward) : heading_;
}

engine::Vector3 TrainSteering::Aim(const engine::Vector3& toTarget, const engine::Vector3& trainForward,
                                   const Limits& limits) {
    const float d = std::sqrt(toTarget.x * toTarget.x + toTarget.z * toTarget.z);
    if (d > limits.reachedDistance && d > 1e-5f) {
        const engine::Vector3 n(toTarget.x / d, 0.0f, toTarget.z / d);
        // The limit of -0.9 rejects targets more than about 154 degrees off the forward direction.
        if (glm::dot(n, FlatForward(trainForward)) > -0.9f) {
            heading_ = n;
            // For toTarget (3, 1.5, 4) and height 0.5, d is 5 and the slope (1.5 - 0.5) / 5 = 0.2.
            slope_ = std::clamp((toTarget.y - limits.railHeightAbovePivot) / d, -limits.maxClimbSlope, limits.maxClimbSlope);
        }
    }
    return NormalizedOrZero(heading_ + engine::Vector3(0.0f, 1.0f, 0.0f) * slope_);
}

float TrainSteering::MaxTurnDegrees(float degreesPerSecondAtReference, float referenceSpeed, float speed, float step) {
    // 90 degrees per second at reference speed 10 allows 0.9 degrees at speed 5 in a 0.02 second
    // step.
    return degreesPerSecondAtReference * std::max(speed, 1.0f) / referenceSpeed * step;
}

engine::Quaternion TrainSteering::Turn(const engine::Quaternion& from, const engine::Quaternion& target, float maxDegrees) {
    // The absolute value is taken because q and -q are the same rotation; the cap keeps acos in
    // its domain.
    const float dot = std::min(std::fabs(glm::dot(from, target)), 1.0f);
    const float angle = dot > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(dot) * engine::Math::Rad2Deg;
    // Equal rotations return early, which avoids dividing by zero; 40 degrees apart with a limit
    // of 10 gives a fraction of 0.25.
    return angle == 0.0f ? target : engine::Math::SlerpUnclamped(from, target, std::min(1.0f, maxDegrees / angle));
}

}  // namespace Velmor::Quenderholt
