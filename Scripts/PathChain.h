#pragma once
// The rail pieces of the path taken at a stopper, in the order the train meets them, and the curve lock: after
// a path that is a single curve piece, the next Curve contacts steer the train and Normal pieces are ignored
// until the lock has counted them down.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt {

class PathChain {
public:
    enum class Built { Chain, NoPieces, SinglePiece };

    // The active pieces of the chosen path that are no stoppers, in hierarchy order, reversed when the far end
    // lies nearer (on the ground) to `from`, the stopper the train leaves.
    Built Build(engine::Transform* chosenPath, const engine::Vector3& from);
    void Clear();

    bool IsFollowing() const { return next_ < static_cast<int>(nodes_.size()); }
    bool Contains(const engine::Transform* piece) const;
    bool IsEmpty() const { return nodes_.empty(); }
    engine::Transform* First() const { return nodes_.empty() ? nullptr : nodes_.front().Get(); }
    const std::vector<engine::Ref<engine::Transform>>& Nodes() const { return nodes_; }

    struct ReachedNode {
        int number = 0;  // 1-based, of Count()
        engine::Vector3 position{0.0f};
    };
    struct Step {
        engine::Transform* target = nullptr;                 // steer here (null: no chain is followed)
        std::vector<ReachedNode> reached;                    // nodes passed this step, for the decision log
        bool ended = false;                                  // the last node was passed this step
        std::vector<engine::Ref<engine::Transform>> finished;  // the whole chain, once it ended
    };
    // Passes every node within `reach` of the train on the ground (a node destroyed under the train counts
    // as passed); once the last one is passed the chain is empty again.
    Step Advance(const engine::Vector3& trainPosition, float reach);

    // A piece the sensor touched during the turn that is not part of the chain: the candidate to steer to
    // once the chain ends.
    void SetPendingRail(engine::Transform* piece) { pendingRail_ = piece; }
    engine::Ref<engine::Transform> TakePendingRail();

    void LockCurve(int contacts) { curveLockRemaining_ = contacts; }
    void ClearCurveLock() { curveLockRemaining_ = 0; }
    bool IsCurveLocked() const { return curveLockRemaining_ > 0; }
    int CurveLockRemaining() const { return curveLockRemaining_; }
    // A Curve contact: counts the lock down; true when this contact ended it.
    bool CountCurveContact();

    // The nodes' ground positions, "(x,z) -> (x,z)", or "none".
    std::string Describe() const;

private:
    std::vector<engine::Ref<engine::Transform>> nodes_;
    int next_ = 0;
    engine::Ref<engine::Transform> pendingRail_;
    int curveLockRemaining_ = 0;
};

}  // namespace Velmor::Quenderholt
