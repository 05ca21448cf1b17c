#pragma once
// Passengers never touch each other or any part of their own body: every passenger collider joins one
// ignore group. The registry lists those spawned since the last level load.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {
class BoxCollider;
class Collider;
class MeshRenderer;
}

namespace Velmor::Quenderholt {

class Passenger : public engine::Component {
public:
    // Empties the registry (every level load).
    static void ResetGlobalPassengerState();
    // Gives the passenger a kinematic body and a box collider where its model has none, then makes every
    // collider of it ignore its own others and every registered one, and registers them.
    static void RegisterAndIgnoreColliders(engine::GameObject* passObj);
    // The live passenger colliders registered since the last reset.
    static const std::vector<engine::Ref<engine::Collider>>& GlobalPassengerColliders();

private:
    static std::vector<engine::Ref<engine::Collider>>& Registry();
    static engine::BoxCollider* AddFittedBoxCollider(engine::GameObject* passObj,
                                                     const std::vector<engine::MeshRenderer*>& renderers);
    static bool IsRegistered(const std::vector<engine::Ref<engine::Collider>>& registry, const engine::Collider* c);
    static void AddToRegistry(std::vector<engine::Ref<engine::Collider>>& registry, engine::Collider* c);
};

}  // namespace Velmor::Quenderholt
