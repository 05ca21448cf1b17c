#include "Rails.h"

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

    const float toleranceSq = overlapTolerance * overlapTolerance;
    std::vector<engine::Vector3> kept;
    int count = 0;
    for (Rails* r : pieces) {
        if (r->railType != RailType::Normal || IsInsideChain(r->transform(), chainRoots, levelRoot)) continue;
        engine::Vector3 p = r->DestinationPoint();
        bool duplicate = false;
        for (const engine::Vector3& k : kept) {
            if (engine::Math::SqrMagnitude(p - k) <= toleranceSq) {
                duplicate = true;
                break;
            }
        }
        if (duplicate) {
            r->gameObject()->SetActive(false);
            ++count;
        } else {
            kept.push_back(p);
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
