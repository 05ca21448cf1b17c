/*
 * Tracks a crossing as two distances that run down one after the other, the cooldown and then the
 * release. Enter starts the first, Travel consumes whichever is running, and EndCooldown hands
 * over to the second. The results name intersections whose stoppers the caller must switch.
 */
#include "IntersectionCrossing.h"

#include <algorithm>

namespace Velmor::Quenderholt {

void IntersectionCrossing::SetIntersections(std::vector<engine::Ref<IntersectionManager>> intersections) {
    intersections_ = std::move(intersections);
}

IntersectionManager* IntersectionCrossing::FindForStopper(const Rails* stopper) const {
    if (!stopper) return nullptr;
    for (const auto& ref : intersections_) {
        if (IntersectionManager* m = ref.Get(); m && m->ContainsStopper(stopper)) return m;
    }
    return nullptr;
}

IntersectionCrossing::Entered IntersectionCrossing::Enter(IntersectionManager* intersection, Rails* entryStopper,
                                                          float clearDistance) {
    active_ = intersection;
    entryStopper_ = entryStopper;
    speedRestored_ = false;
    releaseRemaining_ = 0.0f;
    Entered entered;
    // A choice outside any intersection leaves an earlier cooldown running.
    if (!intersection) return entered;
    // Only one cooldown is remembered. Entering B during A's hands A back, or its stoppers would
    // stay off; entering A again keeps them off.
    if (IntersectionManager* previous = cooldownTarget_.Get(); previous && previous != intersection) {
        entered.stoppersBackOn = previous;
    }
    cooldownTarget_ = intersection;
    clearDistanceRemaining_ = clearDistance;
    entered.stoppersOff = intersection;
    return entered;
}

bool IntersectionCrossing::PassStopper(const Rails* stopper) {
    if (stopper == entryStopper_.Get() || speedRestored_) return false;
    speedRestored_ = true;
    return true;
}

void IntersectionCrossing::Leave() {
    if (active_) {
        active_ = nullptr;
        entryStopper_ = nullptr;
        speedRestored_ = false;
    }
    releaseRemaining_ = 0.0f;
}

// With 5 to clear, 2 to release and steps of 3, the second call ends the cooldown and the third
// the crossing. Overshoot is not carried over.
IntersectionCrossing::Travelled IntersectionCrossing::Travel(float distance, float releaseDistance) {
    Travelled travelled;
    if (cooldownTarget_) {
        clearDistanceRemaining_ -= distance;
        if (clearDistanceRemaining_ <= 0.0f) travelled.stoppersBackOn = EndCooldown(releaseDistance);
        return travelled;
    }
    if (!active_ || releaseRemaining_ <= 0.0f) return travelled;
    releaseRemaining_ -= distance;
    if (releaseRemaining_ > 0.0f) return travelled;
    releaseRemaining_ = 0.0f;
    travelled.released = active_.Get();
    travelled.snapToFullSpeed = !speedRestored_;
    active_ = nullptr;
    entryStopper_ = nullptr;
    speedRestored_ = false;
    return travelled;
}

IntersectionManager* IntersectionCrossing::EndCooldown(float releaseDistance) {
    IntersectionManager* intersection = cooldownTarget_.Get();
    if (!intersection) return nullptr;
    cooldownTarget_ = nullptr;
    clearDistanceRemaining_ = 0.0f;
    // Travel reads 0 as no release pending, so a release distance of 0 would never end the
    // crossing without this minimum.
    if (active_.Get() == intersection) releaseRemaining_ = std::max(releaseDistance, 0.01f);
    return intersection;
}

void IntersectionCrossing::Clear() {
    active_ = nullptr;
    entryStopper_ = nullptr;
    cooldownTarget_ = nullptr;
    speedRestored_ = false;
    clearDistanceRemaining_ = 0.0f;
    releaseRemaining_ = 0.0f;
}

}  // namespace Velmor::Quenderholt
