/*
 * Tests whether a stopper belongs to this intersection's list and switches the listed objects on
 * or off together.
 */
#include "IntersectionManager.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(IntersectionManager);

void IntersectionManager::Fields(engine::FieldVisitor& v) { v("intersectionStoppers", intersectionStoppers); }

bool IntersectionManager::ContainsStopper(const Rails* stopper) const {
    // Without this a null argument would match an entry whose stopper is gone.
    if (!stopper) return false;
    for (const auto& s : intersectionStoppers) {
        if (s.Get() == stopper) return true;
    }
    return false;
}

void IntersectionManager::SetStoppersActive(bool active) {
    for (const auto& s : intersectionStoppers) {
        if (Rails* r = s.Get()) r->gameObject()->SetActive(active);
    }
}

}  // namespace Velmor::Quenderholt
