#include "Passenger.h"

#include <algorithm>

#include "engine/core/Bounds.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(Passenger);

std::vector<engine::Ref<engine::Collider>>& Passenger::Registry() {
    static std::vector<engine::Ref<engine::Collider>> colliders;
    return colliders;
}

void Passenger::ResetGlobalPassengerState() { Registry().clear(); }

// The box takes the model's drawn extent, so a passenger's collider is no larger than the passenger.
engine::BoxCollider* Passenger::AddFittedBoxCollider(engine::GameObject* passObj) {
    auto* box = passObj->AddComponent<engine::BoxCollider>();
    bool any = false;
    engine::Vector3 lo(0.0f), hi(0.0f);
    for (engine::MeshRenderer* r : passObj->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        const engine::Bounds b = r->bounds();
        lo = any ? glm::min(lo, b.Min()) : b.Min();
        hi = any ? glm::max(hi, b.Max()) : b.Max();
        any = true;
    }
    if (!any) return box;
    engine::Transform* t = passObj->transform();
    const engine::Vector3 scale = glm::max(glm::abs(t->LossyScale()), engine::Vector3(1e-4f));
    box->SetCenter(t->InverseTransformPoint((lo + hi) * 0.5f));
    box->SetSize(glm::max((hi - lo) / scale, engine::Vector3(0.01f)));
    return box;
}

void Passenger::RegisterAndIgnoreColliders(engine::GameObject* passObj) {
    if (!passObj) return;
    // The model's bodies and colliders in one walk; what is added goes on the root, first in walk order.
    std::vector<engine::Rigidbody*> bodies;
    std::vector<engine::Collider*> own;
    engine::ComponentTypeFilter<engine::Rigidbody> isBody;
    engine::ComponentTypeFilter<engine::Collider> isCollider;
    passObj->VisitHierarchy(true, [&](const engine::GameObject& go) {
        for (const auto& c : go.Components()) {
            if (auto* body = isBody.Match(c.get())) bodies.push_back(body);
            if (auto* collider = isCollider.Match(c.get())) own.push_back(collider);
        }
        return true;
    });
    if (bodies.empty()) {
        bodies.push_back(passObj->AddComponent<engine::Rigidbody>());
        bodies.back()->SetIsKinematic(true);
    }
    if (own.empty()) own.push_back(AddFittedBoxCollider(passObj));
    for (engine::Rigidbody* body : bodies) body->SetIsKinematic(true);

    auto& registry = Registry();
    std::erase_if(registry, [](const engine::Ref<engine::Collider>& c) { return !c; });
    for (engine::Collider* c : own) {
        for (engine::Collider* other : own) {
            if (other != c) engine::Physics::IgnoreCollision(c, other);
        }
        bool registered = false;
        for (const auto& known : registry) {
            if (known.Get() == c) {
                registered = true;
            } else {
                engine::Physics::IgnoreCollision(c, known.Get());
            }
        }
        if (!registered) registry.emplace_back(c);
    }
}

}  // namespace Velmor::Quenderholt
