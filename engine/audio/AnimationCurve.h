#pragma once
// A float curve given by keyframes with tangents, evaluated by cubic Hermite segments (the roll-off of an
// audio source, volume by distance). Outside the keys the curve holds the first or last value.
//
//   JSON: { "keys": [ { "time": 0, "value": 1 }, { "time": 30, "value": 0 } ] }
#include <vector>

#include "engine/core/Serialization.h"

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;

    void Fields(FieldVisitor& v) {
        v("time", time);
        v("value", value);
        v("inTangent", inTangent);
        v("outTangent", outTangent);
    }
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys) : keys(std::move(keys)) {}
    // A straight line from (timeStart, valueStart) to (timeEnd, valueEnd).
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);

    // Keys must be in increasing time; an empty curve evaluates to 0.
    float Evaluate(float time) const;

    void Fields(FieldVisitor& v) { v("keys", keys); }

    std::vector<Keyframe> keys;
};

}  // namespace engine
