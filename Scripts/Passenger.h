#pragma once
// The registry of every passenger collider spawned since the last level load, so that passengers never
// touch each other or any part of their own body.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {
class BoxCollider;
class Collider;
}

namespace Velmor::Quenderholt {

class Passenger : public engine::Component {
public:
    // Empties the registry (every level load).
    static void ResetGlobalPassengerState();
    // Gives the passenger a kinematic body and a box collider where its model has none, then makes every
    // collider of it ignore its own others and every registered one, and registers them.
    static void RegisterAndIgnoreColliders(engine::GameObject* passObj);
    static const std::vector<engine::Ref<engine::Collider>>& GlobalPassengerColliders() { return Registry(); }

private:
    static std::vector<engine::Ref<engine::Collider>>& Registry();
    static engine::BoxCollider* AddFittedBoxCollider(engine::GameObject* passObj);
};

}  // namespace Velmor::Quenderholt
