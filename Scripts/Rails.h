#pragma once
// One rail piece of a level's track: a waypoint (Normal), a junction where the train halts and waits for a
// swipe (Stopper), or a piece of a curve (Curve). A stopper owns up to three path groups (right, left,
// forward), whose descendants are the rail pieces of that path, and its indicators: a big circle while idle,
// a small circle and an arrow per path while the train waits on it.
//
// Also the two clean-up passes over the pieces: duplicate Normal pieces on the main track are switched off
// after a build, and overlapping pieces are resolved when the train starts and whenever a path is chosen.
#include <cstdint>
#include <unordered_set>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace Velmor::Quenderholt {

class Rails : public engine::Component {
public:
    enum class RailType : int32_t {
        Normal = 0,
        Stopper = 1,
        Curve = 2,
    };

    static constexpr float DefaultOverlapTolerance = 0.05f;

    RailType railType = RailType::Normal;
    engine::Ref<engine::Transform> pathRight;
    engine::Ref<engine::Transform> pathLeft;
    engine::Ref<engine::Transform> pathForward;
    engine::Ref<engine::GameObject> bigCircle;
    engine::Ref<engine::GameObject> smallCircle;
    engine::Ref<engine::GameObject> arrowRight;
    engine::Ref<engine::GameObject> arrowLeft;
    engine::Ref<engine::GameObject> arrowForward;

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;

    // Where the train steers to: the piece's world position.
    engine::Vector3 DestinationPoint() const;

    // The train halts here: the small circle and the arrows of the paths this stopper has.
    void ShowIndicators();
    // Idle look: the big circle only.
    void HideIndicators();

    // Switches off every active Normal piece under levelRoot (outside the stoppers' path groups) that lies
    // within overlapTolerance of an earlier kept one, in hierarchy order. Returns how many were switched off.
    static int DeactivateDuplicateNormalRails(engine::Transform* levelRoot, float overlapTolerance);
    // Over every active piece in the scene: a Normal piece never survives an overlap with a Stopper or a
    // Curve, and of two overlapping Normal pieces the earlier one survives.
    static void ResolveOverlappingDestinationPoints(float overlapTolerance);

private:
    static bool IsInsideChain(const engine::Transform* t,
                              const std::unordered_set<const engine::Transform*>& chainRoots,
                              const engine::Transform* levelRoot);
};

}  // namespace Velmor::Quenderholt
