// Rigid bodies: they take what game code did to their transforms, move by their velocities or their
// MovePosition/MoveRotation, carry their colliders, and show interpolated poses between fixed steps.
#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using namespace physics_world;

namespace {
const Vector3 kGravity{0.0f, -9.81f, 0.0f};
}  // namespace

// Walks from the collider's own object up through its parents and returns the first registered
// body. An unregistered body is passed over and the search goes on above it. Register and
// Unregister rely on this: each sets the flag before asking here who carries a collider.
Rigidbody* PhysicsModule::World::FindBody(const Collider& collider) {
    static ComponentTypeFilter<Rigidbody> isBody;
    for (GameObject* go = collider.gameObject(); go; go = go->ParentObject()) {
        for (auto& component : go->Components()) {
            Rigidbody* body = isBody.Match(component.get());
            if (body && body->state_->registered) return body;
        }
    }
    return nullptr;
}

void PhysicsModule::World::SyncBodies() {
    for (Rigidbody* body : bodies) {
        Rigidbody::State& s = *body->state_;
        Transform& t = *body->transform();
        // The version still equals the one noted after physics' own last write, so nobody else has
        // touched the transform.
        if (t.Version() == s.writtenVersion) continue;
        // Game code moved the transform: the body jumps there.
        Vector3 position = t.Position();
        Quaternion rotation = t.Rotation();
        if (IsFinite(position) && IsFinite(rotation)) {
            // Setting both poses makes the jump count as no motion: nothing is blended or swept
            // between the old place and the new.
            s.position = s.previousPosition = position;
            s.rotation = s.previousRotation = rotation;
        } else {
            Log::Warning("Rigidbody on '{}': its transform was given a position that is not a number; the body "
                         "goes back to its last pose",
                         SafeForLog(body->Name()));
            t.SetPositionAndRotation(s.position, s.rotation);
        }
        s.writtenVersion = t.Version();
        s.showingInterpolated = false;
    }
}

void PhysicsModule::World::SortBodies() {
    // Register clears the flag because it appends; Unregister need not, as erasing keeps the rest
    // in order.
    if (bodiesSorted) return;
    std::sort(bodies.begin(), bodies.end(), [](Rigidbody* a, Rigidbody* b) { return a->Serial() < b->Serial(); });
    bodiesSorted = true;
}

void PhysicsModule::World::IntegrateBody(Rigidbody& body, float dt) {
    Rigidbody::State& s = *body.state_;
    s.previousPosition = s.position;
    s.previousRotation = s.rotation;
    Vector3 position = s.position;
    Quaternion rotation = s.rotation;
    // A requested position replaces the velocity step, for kinematic bodies too, and gravity adds
    // nothing to the velocity in that step. Rotation is decided separately below.
    if (s.hasMovePosition) {
        position = s.movePosition;
    } else if (!body.IsKinematic()) {
        // Velocity changes before position: from rest with dt 0.02, it becomes -0.1962 and the
        // body already drops 0.003924 in this step.
        if (body.UseGravity()) s.velocity += kGravity * dt;
        position += s.velocity * dt;
    }
    if (s.hasMoveRotation) {
        rotation = s.moveRotation;
    } else if (!body.IsKinematic()) {
        float speed = glm::length(s.angularVelocity);
        // The turn is multiplied on the left, so the angular velocity is about world axes, in
        // radians per second. The speed test avoids dividing by zero.
        if (speed > 0.0f) rotation = glm::normalize(glm::angleAxis(speed * dt, s.angularVelocity / speed) * rotation);
    }
    // Requests last one step and are dropped even if the result is rejected below.
    s.hasMovePosition = s.hasMoveRotation = false;
    if (!IsFinite(position) || !IsFinite(rotation)) {
        Log::Warning("Rigidbody on '{}': its motion is not a number; the body stays where it is",
                     SafeForLog(body.Name()));
        return;
    }
    s.position = position;
    s.rotation = rotation;
    // A body that did not move leaves its transform unwritten, so its version stays the same.
    if (s.position == s.previousPosition && s.rotation == s.previousRotation) return;
    body.transform()->SetPositionAndRotation(position, rotation);
    s.writtenVersion = body.transform()->Version();
}

// Where a continuous body's collider was at the start of the step, following the body's own motion.
void PhysicsModule::World::ComputeSweeps() {
    // Expects each shape to be at the body's new pose already. The offset in the body's frame is
    // replayed from the previous pose: with no rotation, a body going from x = 0 to 2 with its
    // shape now at 3 has offset 1, start 1 and motion 2. A turning body gives the straight line
    // between the two centres.
    for (int slot : dynamicSlots) {
        ColliderRecord& rec = colliders[slot];
        rec.motion = Vector3(0.0f);
        if (!rec.leaf || !rec.body->IsContinuous()) continue;
        const Rigidbody::State& s = *rec.body->state_;
        if (s.position == s.previousPosition && s.rotation == s.previousRotation) continue;
        Vector3 offset = glm::inverse(s.rotation) * (rec.shape.center - s.position);
        Vector3 start = s.previousPosition + s.previousRotation * offset;
        rec.motion = rec.shape.center - start;
    }
}

void PhysicsModule::OnFrameBegin() {
    // Interpolated bodies go back to their simulated pose before the fixed steps run.
    for (Rigidbody* body : world_->bodies) {
        Rigidbody::State& s = *body->state_;
        Transform& t = *body->transform();
        // If game code has moved the transform since, its pose is kept for SyncBodies to take
        // over.
        if (!s.showingInterpolated || t.Version() != s.writtenVersion) continue;
        t.SetPositionAndRotation(s.position, s.rotation);
        s.writtenVersion = t.Version();
        s.showingInterpolated = false;
    }
}

void PhysicsModule::OnBeforeUpdate() {
    float step = Time::fixedDeltaTime();
    if (step <= 0.0f) return;
    // The share of a step elapsed since the last one: with step 0.02 and 0.015 elapsed, alpha is
    // 0.75. Clamping keeps the shown pose from running past the simulated one.
    float alpha = Math::Clamp01(static_cast<float>((Time::time() - world_->lastStepTime) / step));
    for (Rigidbody* body : world_->bodies) {
        if (body->Interpolation() != RigidbodyInterpolation::Interpolate) continue;
        Rigidbody::State& s = *body->state_;
        Transform& t = *body->transform();
        if (t.Version() != s.writtenVersion) continue;  // game code moved it: that pose wins
        if (s.previousPosition == s.position && s.previousRotation == s.rotation) continue;
        t.SetPositionAndRotation(glm::mix(s.previousPosition, s.position, alpha),
                                 glm::slerp(s.previousRotation, s.rotation, alpha));
        // Noting the version keeps SyncBodies from taking the blended pose for a move by game
        // code; the flag lets OnFrameBegin undo it.
        s.writtenVersion = t.Version();
        s.showingInterpolated = true;
    }
}

void PhysicsModule::Register(Rigidbody& body) {
    World& w = *world_;
    Rigidbody::State& s = *body.state_;
    if (s.registered) return;
    s.registered = true;
    Transform& t = *body.transform();
    s.position = s.previousPosition = t.Position();
    s.rotation = s.previousRotation = t.Rotation();
    s.writtenVersion = t.Version();
    s.showingInterpolated = false;
    w.bodies.push_back(&body);
    w.bodiesSorted = false;
    // The colliders in the world below the body now move with it. Only an object whose transform the world
    // follows carries one, so the others' components are not looked at.
    static ComponentTypeFilter<Collider> isCollider;
    body.gameObject()->VisitHierarchy(false, [&](const GameObject& go) {
        if (go.transform()->Watcher() != &w) return true;
        for (const auto& component : go.Components()) {
            Collider* collider = isCollider.Match(component.get());
            // The body is looked up again because another one nearer to the collider may carry it
            // instead of this one.
            if (ColliderRecord* rec = collider ? w.RecordOf(*collider) : nullptr)
                w.SetBody(w.SlotOf(*rec), World::FindBody(*collider));
        }
        return true;
    });
}

void PhysicsModule::Unregister(Rigidbody& body) {
    World& w = *world_;
    Rigidbody::State& s = *body.state_;
    if (!s.registered) return;
    s.registered = false;
    std::erase(w.bodies, &body);
    // Slots are gathered first, so the walk over dynamicSlots is finished before SetBody reassigns
    // any collider. Each then goes to the next registered body above, or becomes static if there
    // is none.
    std::vector<int> carried;
    for (int slot : w.dynamicSlots) {
        if (w.colliders[slot].body == &body) carried.push_back(slot);
    }
    for (int slot : carried) w.SetBody(slot, World::FindBody(*w.colliders[slot].collider));
}

}  // namespace engine
