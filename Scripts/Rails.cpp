#include "Rails.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/core/Transform.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(Rails);

void Rails::Fields(engine::FieldVisitor& v) {
    v("railType", railType);
    v("pathRight", pathRight);
    v("pathLeft", pathLeft);
    v("pathForward", pathForward);
    v("bigCircle", bigCircle);
    v("smallCircle", smallCircle);
    v("arrowRight", arrowRight);
    v("arrowLeft", arrowLeft);
    v("arrowForward", arrowForward);
}

void Rails::Start() {
    if (railType != RailType::Stopper) return;
    for (const auto& path : {pathRight, pathLeft, pathForward}) {
        if (path) path->gameObject()->SetActive(false);
    }
    HideIndicators();
}

engine::Vector3 Rails::DestinationPoint() const { return transform()->Position(); }

namespace {
void SetActiveIfSet(const engine::Ref<engine::GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

// Kept points bucketed by their x and z in squares at least as wide as the tolerance, so that a point within
// the tolerance of another lies in the same square or one of the eight around it. The distance test is the
// full one; the squares only spare comparing every pair.
class KeptPoints {
public:
    KeptPoints(float tolerance, size_t expected)
        : toleranceSq_(tolerance * tolerance),
          // A tolerance too large to square (or not a number) compares every pair, in one bucket.
          bucketed_(std::isfinite(toleranceSq_)),
          cellSize_(bucketed_ ? std::max(std::abs(tolerance), 1e-3f) : 1.0f) {
        cells_.reserve(expected);
    }

    bool HasPointNear(const engine::Vector3& p) const {
        // Within a finite tolerance, a non-finite distance never is.
        if (bucketed_ && !Finite(p)) return false;
        const int64_t cx = Cell(p.x), cz = Cell(p.z);
        for (int64_t dx = -1; dx <= 1; ++dx) {
            for (int64_t dz = -1; dz <= 1; ++dz) {
                auto it = cells_.find(Key(cx + dx, cz + dz));
                if (it == cells_.end()) continue;
                for (const engine::Vector3& k : it->second) {
                    if (engine::Math::SqrMagnitude(p - k) <= toleranceSq_) return true;
                }
            }
        }
        return false;
    }

    void Add(const engine::Vector3& p) {
        if (!bucketed_ || Finite(p)) cells_[Key(Cell(p.x), Cell(p.z))].push_back(p);
    }

private:
    static bool Finite(const engine::Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
    int64_t Cell(float v) const {
        if (!bucketed_) return 0;
        // Far-out coordinates share the border squares: more comparisons there, never a missed one.
        constexpr double kLimit = 1e12;
        return static_cast<int64_t>(std::floor(std::clamp(static_cast<double>(v) / cellSize_, -kLimit, kLimit)));
    }
    static uint64_t Key(int64_t x, int64_t z) {
        return static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(z);
    }

    float toleranceSq_;
    bool bucketed_;
    float cellSize_;
    std::unordered_map<uint64_t, std::vector<engine::Vector3>> cells_;
};
}  // namespace

void Rails::ShowIndicators() {
    SetActiveIfSet(bigCircle, false);
    SetActiveIfSet(smallCircle, true);
    if (arrowRight && pathRight) arrowRight->SetActive(true);
    if (arrowLeft && pathLeft) arrowLeft->SetActive(true);
    if (arrowForward && pathForward) arrowForward->SetActive(true);
}

void Rails::HideIndicators() {
    SetActiveIfSet(bigCircle, true);
    SetActiveIfSet(smallCircle, false);
    SetActiveIfSet(arrowRight, false);
    SetActiveIfSet(arrowLeft, false);
    SetActiveIfSet(arrowForward, false);
}

bool Rails::IsInsideChain(const engine::Transform* t, const std::unordered_set<const engine::Transform*>& chainRoots,
                          const engine::Transform* levelRoot) {
    for (; t && t != levelRoot; t = t->Parent()) {
        if (chainRoots.contains(t)) return true;
    }
    return false;
}

int Rails::DeactivateDuplicateNormalRails(engine::Transform* levelRoot, float overlapTolerance) {
    if (!levelRoot) return 0;

    // Active pieces only, parent before children; an inactive subtree is not entered.
    std::vector<Rails*> pieces = levelRoot->gameObject()->GetComponentsInChildren<Rails>(false);

    std::unordered_set<const engine::Transform*> chainRoots;
    for (Rails* r : pieces) {
        if (r->railType != RailType::Stopper) continue;
        for (const auto& path : {r->pathRight, r->pathLeft, r->pathForward}) {
            if (path) chainRoots.insert(path.Get());
        }
    }

    KeptPoints kept(overlapTolerance, pieces.size());
    int count = 0;
    for (Rails* r : pieces) {
        if (r->railType != RailType::Normal || IsInsideChain(r->transform(), chainRoots, levelRoot)) continue;
        const engine::Vector3 p = r->DestinationPoint();
        if (kept.HasPointNear(p)) {
            r->gameObject()->SetActive(false);
            ++count;
        } else {
            kept.Add(p);
        }
    }
    return count;
}

void Rails::ResolveOverlappingDestinationPoints(float overlapTolerance) {
    std::vector<Rails*> found = engine::FindObjectsOfType<Rails>(false);
    // Handles, since switching one piece off may disable others' callbacks; positions read once.
    std::vector<engine::Ref<Rails>> pieces(found.begin(), found.end());
    std::vector<engine::Vector3> points;
    points.reserve(found.size());
    for (Rails* r : found) points.push_back(r->DestinationPoint());

    auto alive = [&](size_t i) {
        Rails* r = pieces[i].Get();
        return r && r->gameObject()->ActiveInHierarchy();
    };

    const float toleranceSq = overlapTolerance * overlapTolerance;
    for (size_t a = 0; a < pieces.size(); ++a) {
        if (!alive(a)) continue;
        for (size_t b = a + 1; b < pieces.size(); ++b) {
            if (!alive(b)) continue;
            const bool aNormal = pieces[a]->railType == RailType::Normal;
            const bool bNormal = pieces[b]->railType == RailType::Normal;
            if (!aNormal && !bNormal) continue;
            if (engine::Math::SqrMagnitude(points[a] - points[b]) > toleranceSq) continue;
            if (aNormal && !bNormal) {
                pieces[a]->gameObject()->SetActive(false);
                break;
            }
            pieces[b]->gameObject()->SetActive(false);
        }
    }
}

}  // namespace Velmor::Quenderholt
