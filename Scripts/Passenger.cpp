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

const std::vector<engine::Ref<engine::Collider>>& Passenger::GlobalPassengerColliders() {
    auto& registry = Registry();
    std::erase_if(registry, [](const engine::Ref<engine::Collider>& c) { return !c; });
    return registry;
}

bool Passenger::IsRegistered(const std::vector<engine::Ref<engine::Collider>>& registry, const engine::Collider* c) {
    return std::any_of(registry.begin(), registry.end(), [c](const engine::Ref<engine::Collider>& known) {
        return known.Get() == c;
    });
}

// Destroyed passengers' entries go when the list would grow, so it stays within twice the live count.
void Passenger::AddToRegistry(std::vector<engine::Ref<engine::Collider>>& registry, engine::Collider* c) {
    if (registry.size() == registry.capacity()) {
        std::erase_if(registry, [](const engine::Ref<engine::Collider>& known) { return !known; });
    }
    registry.emplace_back(c);
}

// The box takes the model's drawn extent, so a passenger's collider is no larger than the passenger. It is
// fitted before it is added and shaped once, so physics files it once and updates it once.
engine::BoxCollider* Passenger::AddFittedBoxCollider(engine::GameObject* passObj,
                                                     const std::vector<engine::MeshRenderer*>& renderers) {
    bool any = false;
    engine::Vector3 lo(0.0f), hi(0.0f);
    for (engine::MeshRenderer* r : renderers) {
        const engine::Bounds b = r->bounds();
        lo = any ? glm::min(lo, b.Min()) : b.Min();
        hi = any ? glm::max(hi, b.Max()) : b.Max();
        any = true;
    }
    auto* box = passObj->AddComponent<engine::BoxCollider>();
    if (!any) return box;
    engine::Transform* t = passObj->transform();
    const engine::Vector3 scale = glm::max(glm::abs(t->LossyScale()), engine::Vector3(1e-4f));
    box->SetCenterAndSize(t->InverseTransformPoint((lo + hi) * 0.5f), glm::max((hi - lo) / scale, engine::Vector3(0.01f)));
    return box;
}

void Passenger::RegisterAndIgnoreColliders(engine::GameObject* passObj) {
    if (!passObj) return;
    // The model's bodies, colliders and renderers in one walk; what is added goes on the root, first in walk
    // order. The filters remember each component type's answer from one passenger to the next.
    std::vector<engine::Rigidbody*> bodies;
    std::vector<engine::Collider*> own;
    std::vector<engine::MeshRenderer*> renderers;
    static engine::ComponentTypeFilter<engine::Rigidbody> isBody;
    static engine::ComponentTypeFilter<engine::Collider> isCollider;
    static engine::ComponentTypeFilter<engine::MeshRenderer> isRenderer;
    passObj->VisitHierarchy(true, [&](const engine::GameObject& go) {
        for (const auto& c : go.Components()) {
            if (auto* body = isBody.Match(c.get())) bodies.push_back(body);
            if (auto* collider = isCollider.Match(c.get())) own.push_back(collider);
            if (auto* renderer = isRenderer.Match(c.get())) renderers.push_back(renderer);
        }
        return true;
    });
    if (bodies.empty()) {
        bodies.push_back(passObj->AddComponent<engine::Rigidbody>());
        bodies.back()->SetIsKinematic(true);
    }
    if (own.empty()) own.push_back(AddFittedBoxCollider(passObj, renderers));
    for (engine::Rigidbody* body : bodies) body->SetIsKinematic(true);

    // One ignore group holds every passenger collider: passengers never touch each other or their own parts,
    // at no cost per pair however many a level spawns.
    static const uint32_t passengersGroup = engine::Physics::NewIgnoreGroup();
    auto& registry = Registry();
    for (engine::Collider* c : own) {
        const bool registered = c->IgnoreGroup() == passengersGroup && IsRegistered(registry, c);
        c->SetIgnoreGroup(passengersGroup);
        if (!registered) AddToRegistry(registry, c);
    }
}

}  // namespace Velmor::Quenderholt
