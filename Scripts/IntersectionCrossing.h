#pragma once
// The locomotive's crossing of an intersection. When a path is chosen at one of an intersection's stoppers,
// all of its stoppers go off for a stretch of travel (the cooldown), then on again while the train still
// ignores them for a further stretch (the release). The train is slowed while it crosses, until it passes an
// exit stopper of the intersection or is released. The crossing holds the state and says what to do; the
// locomotive switches the stoppers and sets the speed.
#include <vector>

#include "IntersectionManager.h"
#include "Rails.h"
#include "engine/core/Object.h"

namespace Velmor::Quenderholt {

class IntersectionCrossing {
public:
    // Every intersection of the level, found once when the train starts.
    void SetIntersections(std::vector<engine::Ref<IntersectionManager>> intersections);
    IntersectionManager* FindForStopper(const Rails* stopper) const;
    size_t IntersectionCount() const { return intersections_.size(); }

    struct Entered {
        IntersectionManager* stoppersBackOn = nullptr;  // an earlier crossing's, still in its cooldown
        IntersectionManager* stoppersOff = nullptr;
    };
    // A path chosen at `entryStopper`, a stopper of `intersection` (or of none).
    Entered Enter(IntersectionManager* intersection, Rails* entryStopper, float clearDistance);

    // A stopper of the intersection being crossed is reached: true when it is the first exit stopper, which
    // brings the speed back to full.
    bool PassStopper(const Rails* stopper);

    // The train halts on a stopper that is not the crossing's: the crossing ends without a release. A cooldown
    // still running goes on.
    void Leave();

    struct Travelled {
        IntersectionManager* stoppersBackOn = nullptr;  // the cooldown ended
        IntersectionManager* released = nullptr;        // the release ended the crossing
        bool snapToFullSpeed = false;                   // released while no exit stopper restored the speed
    };
    Travelled Travel(float distance, float releaseDistance);
    // Ends the cooldown now; returns the intersection whose stoppers go back on (null when none ran).
    IntersectionManager* EndCooldown(float releaseDistance);
    void Clear();

    IntersectionManager* Active() const { return active_.Get(); }
    IntersectionManager* CooldownTarget() const { return cooldownTarget_.Get(); }
    Rails* EntryStopper() const { return entryStopper_.Get(); }
    bool SpeedRestored() const { return speedRestored_; }
    bool SlowsTrain() const { return active_ && !speedRestored_; }

private:
    std::vector<engine::Ref<IntersectionManager>> intersections_;
    engine::Ref<IntersectionManager> active_;
    engine::Ref<Rails> entryStopper_;
    bool speedRestored_ = false;
    engine::Ref<IntersectionManager> cooldownTarget_;
    float clearDistanceRemaining_ = 0.0f;
    float releaseRemaining_ = 0.0f;
};

}  // namespace Velmor::Quenderholt
