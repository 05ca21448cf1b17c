#pragma once
// The stretch the front sensor travelled since the last physics step. A fast train can pass a rail piece's
// trigger between two steps; the locomotive sweeps this stretch for the contacts the triggers missed.
#include <optional>

#include "engine/core/Math.h"

namespace Velmor::Quenderholt {

class SensorSweep {
public:
    struct Stretch {
        engine::Vector3 origin{0.0f};
        engine::Vector3 direction{0.0f};  // of unit length
        float length = 0.0f;
    };

    // The sensor is now at `position`: the stretch from where it was, when it moved; nothing on the first step.
    std::optional<Stretch> MoveTo(const engine::Vector3& position);
    // Starts the next stretch at `position` (after a halt or a teleport: that move is no travel).
    void Reset(const engine::Vector3& position);

private:
    engine::Vector3 last_{0.0f};
    bool hasLast_ = false;
};

}  // namespace Velmor::Quenderholt
