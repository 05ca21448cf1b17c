/*
 * Each move is measured from the last remembered position, which is then replaced even when the
 * move was too short to report.
 */
#include "SensorSweep.h"

namespace Velmor::Quenderholt {

std::optional<SensorSweep::Stretch> SensorSweep::MoveTo(const engine::Vector3& position) {
    std::optional<Stretch> stretch;
    if (hasLast_) {
        const engine::Vector3 v = position - last_;
        const float travelled = glm::length(v);
        // Keeps the division below away from zero.
        if (travelled > 1e-4f) stretch = Stretch{last_, v / travelled, travelled};
    }
    Reset(position);
    return stretch;
}

void SensorSweep::Reset(const engine::Vector3& position) {
    last_ = position;
    hasLast_ = true;
}

}  // namespace Velmor::Quenderholt
