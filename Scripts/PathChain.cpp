/*
 * Turns the rail pieces under a chosen path into an ordered list of points and tracks how far a
 * train has come along it. Build fills and orients the list, and repeated Advance calls move a
 * cursor through it until the end, where the list is handed over and the chain empties itself. A
 * pending rail and a countdown of curve contacts are kept beside it.
 */
#include "PathChain.h"

#include <algorithm>
#include <cmath>

#include "Rails.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace Velmor::Quenderholt {

PathChain::Built PathChain::Build(engine::Transform* chosenPath, const engine::Vector3& from) {
    Clear();
    if (chosenPath) {
        for (Rails* r : chosenPath->gameObject()->GetComponentsInChildren<Rails>(false)) {
            if (r->railType != Rails::RailType::Stopper && r->gameObject()->ActiveInHierarchy()) {
                nodes_.emplace_back(r->transform());
            }
        }
    }
    if (nodes_.empty()) return Built::NoPieces;
    if (nodes_.size() == 1) return Built::SinglePiece;
    // Only the two ends are compared, so the pieces between must already be in path order in the
    // hierarchy.
    if (engine::Math::FlatSqrDistance(nodes_.back()->Position(), from) < engine::Math::FlatSqrDistance(nodes_.front()->Position(), from)) {
        std::reverse(nodes_.begin(), nodes_.end());
    }
    return Built::Chain;
}

// The curve countdown is not reset here.
void PathChain::Clear() {
    nodes_.clear();
    next_ = 0;
    pendingRail_ = nullptr;
}

bool PathChain::Contains(const engine::Transform* piece) const {
    return std::any_of(nodes_.begin(), nodes_.end(), [piece](const auto& r) { return r.Get() == piece; });
}

PathChain::Step PathChain::Advance(const engine::Vector3& trainPosition, float reach) {
    Step step;
    if (!IsFollowing()) return step;
    // One call can pass several nodes. A node whose piece is gone is skipped without being
    // reported, and the first one beyond reach stops the loop.
    while (IsFollowing()) {
        if (engine::Transform* node = nodes_[static_cast<size_t>(next_)].Get()) {
            const engine::Vector3 n = node->Position();
            if (std::sqrt(engine::Math::FlatSqrDistance(n, trainPosition)) > reach) break;
            step.reached.push_back({next_ + 1, n});
        }
        ++next_;
    }
    if (IsFollowing()) {
        step.target = nodes_[static_cast<size_t>(next_)].Get();
        return step;
    }
    // The last node must be read before the list is moved out.
    step.target = nodes_.back().Get();
    step.ended = true;
    step.finished = std::move(nodes_);
    nodes_.clear();
    next_ = 0;
    return step;
}

engine::Ref<engine::Transform> PathChain::TakePendingRail() {
    engine::Ref<engine::Transform> piece = pendingRail_;
    pendingRail_ = nullptr;
    return piece;
}

// True only on the contact that uses up the lock: from 2, the calls give false, true, then false.
bool PathChain::CountCurveContact() {
    if (curveLockRemaining_ <= 0) return false;
    --curveLockRemaining_;
    return curveLockRemaining_ == 0;
}

std::string PathChain::Describe() const {
    if (nodes_.empty()) return "none";
    std::string out;
    for (const auto& node : nodes_) {
        if (!out.empty()) out += " -> ";
        const engine::Vector3 p = node ? node->Position() : engine::Vector3(0.0f);
        out += fmt::format("({:.2f},{:.2f})", p.x, p.z);
    }
    return out;
}

}  // namespace Velmor::Quenderholt
