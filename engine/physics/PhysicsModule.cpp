/*
 * Runs the fixed step in a set order: what game code wrote to transforms is read first, then
 * bodies move, then colliders follow once and trigger contacts are found and delivered. All stages
 * work on one World. Colliders hold their slot in it, watched transforms their watch id and bodies
 * a registered flag, so the destructor clears these links before the World goes.
 */
#include "engine/physics/PhysicsModule.h"

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using namespace physics_world;

// The comma operator runs RouteBulletAllocations before the World is allocated and constructed.
PhysicsModule::PhysicsModule() : world_((RouteBulletAllocations(), std::make_unique<World>())) {}

PhysicsModule::~PhysicsModule() {
    for (ColliderRecord& rec : world_->colliders) {
        if (rec.collider) *rec.collider->slot_ = 0;
    }
    for (WatchedTransform& entry : world_->watchedTransforms) {
        if (entry.transform) entry.transform->SetWatcher(nullptr, 0);
    }
    for (Rigidbody* body : world_->bodies) body->state_->registered = false;
}

PhysicsModule* PhysicsModule::Current() {
    Engine* engine = Engine::Current();
    return engine ? engine->GetModule<PhysicsModule>() : nullptr;
}

void PhysicsModule::OnFixedStep() {
    Step(Time::fixedDeltaTime());
    world_->lastStepTime = Time::time();
}

void PhysicsModule::Step(float deltaTime) {
    World& w = *world_;
    // Bodies first take what game code did to their transforms; colliders follow once, after the bodies moved.
    w.SyncBodies();
    w.SortBodies();
    for (Rigidbody* body : w.bodies) World::IntegrateBody(*body, deltaTime);
    w.SyncColliders();
    w.ComputeSweeps();
    w.broadPhase.Optimize(w.colliders);
    w.UpdateContactsAndNotify();
}

void PhysicsModule::SyncTransforms() {
    world_->SyncBodies();
    world_->SyncColliders();
}

}  // namespace engine
