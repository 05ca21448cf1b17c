/*
 * Keeps the local pose as the source of truth and derives the world matrix and rotation from it
 * lazily. Every pose or parent change ends in MarkDirty, which pushes a dirty flag down the
 * subtree, and world getters pull through UpdateWorld, which refreshes the ancestors first.
 * Together they keep one invariant: below a dirty transform everything is dirty, so a clean one
 * has clean ancestors. World setters convert into the parent's space and go through the local
 * setters. Hierarchy edits must keep the parent pointer and the parent's child list in step.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

// Takes over the local pose only. Parent, children and watcher stay at their defaults, and the
// world cache starts dirty, so the copy computes its own pose once it is placed.
Transform::Transform(const Transform& other)
    : Component(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_) {}

Transform::~Transform() = default;

// Several writes with no world read between them count as one change: the first bumps the version
// and tells the watcher, the later ones only set hasChanged again.
void Transform::MarkDirty() {
    hasChanged = true;
    if (worldDirty_) return;  // children are dirty already
    // Set before the watcher is told, so a world pose it reads from this transform is recomputed
    // rather than stale.
    worldDirty_ = true;
    ++version_;
    if (watcher_) watcher_->TransformMoved(watchId_);
    for (Transform* child : children_) child->MarkDirty();
    OnTransformChanged();
}

void Transform::SetWatcher(TransformWatcher* watcher, uint32_t watchId) {
    watcher_ = watcher;
    watchId_ = watcher ? watchId : 0;
}

void Transform::UpdateWorld() const {
    if (!worldDirty_) return;
    Matrix4x4 local = Math::TRS(localPosition_, localRotation_, localScale_);
    if (parent_) {
        // Refreshing the parent first is what makes a clean transform imply clean ancestors; the
        // early return in MarkDirty relies on that.
        parent_->UpdateWorld();
        localToWorld_ = parent_->localToWorld_ * local;
        // Normalized at each level so rounding error does not build up down a deep hierarchy.
        worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
    } else {
        localToWorld_ = local;
        worldRotation_ = localRotation_;
    }
    worldDirty_ = false;
}

Vector3 Transform::Position() const {
    UpdateWorld();
    return Vector3(localToWorld_[3]);
}

void Transform::SetPosition(const Vector3& position) {
    // With an unrotated parent at x = 10 and scale 2, a world x of 14 becomes a local x of 2.
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(position) : position);
}

Quaternion Transform::Rotation() const {
    UpdateWorld();
    return worldRotation_;
}

void Transform::SetRotation(const Quaternion& rotation) {
    SetLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * rotation) : rotation);
}

void Transform::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
    SetPosition(position);
    SetRotation(rotation);
}

Vector3 Transform::EulerAngles() const { return Math::EulerAngles(Rotation()); }
void Transform::SetEulerAngles(const Vector3& degrees) { SetRotation(Math::Euler(degrees)); }

// Measures the lengths of the matrix's basis columns, so the result is never negative: a local
// scale of -2 on a root reads as 2.
Vector3 Transform::LossyScale() const {
    UpdateWorld();
    return {glm::length(Vector3(localToWorld_[0])), glm::length(Vector3(localToWorld_[1])),
            glm::length(Vector3(localToWorld_[2]))};
}

void Transform::SetLocalPosition(const Vector3& position) {
    localPosition_ = position;
    MarkDirty();
}

void Transform::SetLocalRotation(const Quaternion& rotation) {
    localRotation_ = glm::normalize(rotation);
    MarkDirty();
}

Vector3 Transform::LocalEulerAngles() const { return Math::EulerAngles(localRotation_); }
void Transform::SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Math::Euler(degrees)); }

void Transform::SetLocalScale(const Vector3& scale) {
    localScale_ = scale;
    MarkDirty();
}

Vector3 Transform::Forward() const { return Rotation() * kForward; }
Vector3 Transform::Right() const { return Rotation() * kRight; }
Vector3 Transform::Up() const { return Rotation() * kUp; }

const Matrix4x4& Transform::LocalToWorldMatrix() const {
    UpdateWorld();
    return localToWorld_;
}

Matrix4x4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

Vector3 Transform::TransformPoint(const Vector3& local) const {
    return Vector3(LocalToWorldMatrix() * Vector4(local, 1.0f));
}

namespace {
// Through the pose rather than the inverse matrix: exact for unit scale and safe for zero scale.
Vector3 IntoPose(const Vector3& world, const Quaternion& inverseRotation, const Vector3& position, const Vector3& scale) {
    // Undoes the pose in reverse order: translation, rotation, then scale. With no rotation,
    // position x = 1 and scale 2, world x = 5 gives 4 and then 2. An axis of zero scale maps to 0
    // instead of dividing by zero.
    Vector3 offset = inverseRotation * (world - position);
    auto safeDiv = [](float v, float s) { return s == 0.0f ? 0.0f : v / s; };
    return {safeDiv(offset.x, scale.x), safeDiv(offset.y, scale.y), safeDiv(offset.z, scale.z)};
}
}  // namespace

Vector3 Transform::InversePose::Apply(const Vector3& world) const { return IntoPose(world, rotation, position, scale); }

Transform::InversePose Transform::WorldInverse() const {
    InversePose pose;
    pose.rotation = glm::inverse(Rotation());
    pose.position = Position();
    pose.scale = LossyScale();
    return pose;
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const { return WorldInverse().Apply(world); }

void Transform::InverseTransformPoints(std::vector<Vector3>& points) const {
    const InversePose pose = WorldInverse();
    for (Vector3& p : points) p = pose.Apply(p);
}

Vector3 Transform::TransformDirection(const Vector3& local) const { return Rotation() * local; }
Vector3 Transform::InverseTransformDirection(const Vector3& world) const { return glm::inverse(Rotation()) * world; }
Vector3 Transform::TransformVector(const Vector3& local) const {
    // The w of 0 leaves the matrix's translation out; TransformPoint uses 1 to include it.
    return Vector3(LocalToWorldMatrix() * Vector4(local, 0.0f));
}
Vector3 Transform::InverseTransformVector(const Vector3& world) const {
    return Vector3(WorldToLocalMatrix() * Vector4(world, 0.0f));
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp) {
    Vector3 forward = worldTarget - Position();
    // A target closer than about 1e-6 units gives no usable direction, so the rotation is left as
    // it is.
    if (Math::SqrMagnitude(forward) < 1e-12f) return;
    SetRotation(Math::LookRotation(forward, worldUp));
}

void Transform::LookAt(const Transform& target, const Vector3& worldUp) { LookAt(target.Position(), worldUp); }

void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo) {
    Quaternion q = Math::Euler(eulerDegrees);
    // Multiplying on the right turns about the transform's own axes; on the left, as in the other
    // branch, about the world's.
    if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * q);
    else SetRotation(q * Rotation());
}

void Transform::Rotate(const Vector3& axis, float degrees, Space relativeTo) {
    Quaternion q = Math::AngleAxis(degrees, axis);
    if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * q);
    else SetRotation(q * Rotation());
}

void Transform::Translate(const Vector3& translation, Space relativeTo) {
    // The offset is rotated but not scaled, so its length is in world units in either space.
    if (relativeTo == Space::Self) SetPosition(Position() + TransformDirection(translation));
    else SetPosition(Position() + translation);
}


void Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == parent_) return;
    // IsChildOf is true for the transform itself, so self-parenting is refused too. A cycle would
    // leave the walks up the parents in Root and IsChildOf without an end.
    if (parent && parent->IsChildOf(*this)) {
        Log::Error("Can't make '{}' a child of its own descendant '{}'", SafeForLog(Name()),
                   SafeForLog(parent->Name()));
        return;
    }
    // Read only when kept: a copy placed under its parent has no world pose worth computing yet.
    Vector3 worldPosition{0.0f};
    Quaternion worldRotation{1, 0, 0, 0};
    Vector3 worldScale{1.0f};
    if (keepWorld) {
        worldPosition = Position();
        worldRotation = Rotation();
        worldScale = LossyScale();
    }
    // Read before the parent changes, since the new ancestors may change the result; compared at
    // the end.
    bool wasActive = gameObject()->ActiveInHierarchy();

    if (parent_) parent_->RemoveChild(this);
    parent_ = parent;
    ++GameObject::hierarchyChanges_;
    if (parent_) {
        parent_->children_.push_back(this);
        if (parent_->gameObject()->GetScene() != gameObject()->GetScene())
            parent_->gameObject()->GetScene()->MoveHere(gameObject());
    }

    if (keepWorld) {
        if (parent_) {
            // The local fields are written directly, so the whole move is announced by the single
            // MarkDirty below. A world scale of 3 under a parent of scale 2 becomes a local 1.5.
            localPosition_ = parent_->InverseTransformPoint(worldPosition);
            localRotation_ = glm::normalize(glm::inverse(parent_->Rotation()) * worldRotation);
            Vector3 ps = parent_->LossyScale();
            auto safeDiv = [](float v, float s) { return s == 0.0f ? 0.0f : v / s; };
            localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
        } else {
            localPosition_ = worldPosition;
            localRotation_ = worldRotation;
            localScale_ = worldScale;
        }
    }
    worldDirty_ = false;  // force the propagation below to reach every descendant
    MarkDirty();
    OnParentChanged();

    // Activation is passed on only when the move changed the effective state, for example from an
    // active parent to an inactive one.
    bool nowActive = gameObject()->ActiveInHierarchy();
    if (wasActive != nowActive && gameObject()->IsInLoadedScene() && gameObject()->ActiveSelf())
        gameObject()->PropagateActivation(nowActive);
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

// Takes the first child that matches at each step and does not go back: with two children named
// "a", "a/b" searches only the first. An empty path gives null, and "a/" gives the same as "a".
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty() && current) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* child : current->children_) {
            if (child->gameObject()->Name() == name) {
                next = child;
                break;
            }
        }
        current = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(current == this ? nullptr : current);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == &ancestor) return true;
    }
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& siblings = parent_->children_;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    ++GameObject::hierarchyChanges_;
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    // Clamped after the removal, so the index is the final position. SetAsLastSibling counts on
    // this: with 3 children it passes 3, which becomes 2, the last slot.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
    OnParentChanged();
}

void Transform::SetAsLastSibling() { SetSiblingIndex(parent_ ? parent_->ChildCount() : 0); }

void Transform::DetachChildren() {
    // Iterates over a copy because SetParent removes each child from children_.
    auto children = children_;
    for (Transform* child : children) child->SetParent(nullptr, true);
}

// Leaves the child's parent_ untouched; SetParent overwrites it right after.
void Transform::RemoveChild(Transform* child) {
    // A level is torn down last child first.
    if (!children_.empty() && children_.back() == child) {
        children_.pop_back();
        return;
    }
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) children_.erase(it);
}

void Transform::Fields(FieldVisitor& v) {
    v("localPosition", localPosition_);
    v("localRotation", localRotation_);
    v("localScale", localScale_);
    if (v.VisitsValues()) {
        // The visitor may have written the local fields without the setters. Clearing the flag
        // gets MarkDirty past its early return, so the version, watcher and children all learn of
        // the change.
        worldDirty_ = false;
        MarkDirty();
    }
}

}  // namespace engine
