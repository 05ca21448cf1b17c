#pragma once
// The stoppers of one physical intersection: stoppers so close together that a train crossing it would touch
// the others. The train ignores them while it crosses and switches them off for a stretch of travel.
#include <span>
#include <vector>

#include "Rails.h"
#include "engine/core/Component.h"

namespace Velmor::Quenderholt {

class IntersectionManager : public engine::Component {
public:
    std::vector<engine::Ref<Rails>> intersectionStoppers;

    void Fields(engine::FieldVisitor& v) override;

    bool ContainsStopper(const Rails* stopper) const;
    // Sets the active state of every listed stopper's object; missing entries are skipped.
    void SetStoppersActive(bool active);
    std::span<const engine::Ref<Rails>> GetStoppers() const { return intersectionStoppers; }
};

}  // namespace Velmor::Quenderholt
