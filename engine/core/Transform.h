#pragma once
// Position, rotation and scale in a hierarchy. World values are cached and recomputed on demand.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectPool.h"

#include "engine/core/Forward.h"

namespace engine {

enum class Space { World, Self };

// Told when a watched transform's world pose may have changed (it or an ancestor moved), so that a module
// following many transforms (the physics world) visits those that moved instead of polling them all.
class TransformWatcher {
public:
    virtual void TransformMoved(uint32_t watchId) = 0;

protected:
    ~TransformWatcher() = default;
};

class Transform : public Component {
public:
    Transform() = default;
    Transform(const Transform& other);
    ~Transform() override;

    // World pose.
    Vector3 Position() const;
    void SetPosition(const Vector3& position);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& rotation);
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);
    Vector3 EulerAngles() const;
    void SetEulerAngles(const Vector3& degrees);
    Vector3 LossyScale() const;

    // Local pose, relative to the parent.
    const Vector3& LocalPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& position);
    const Quaternion& LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& rotation);
    Vector3 LocalEulerAngles() const;
    void SetLocalEulerAngles(const Vector3& degrees);
    const Vector3& LocalScale() const { return localScale_; }
    void SetLocalScale(const Vector3& scale);

    Vector3 Forward() const;
    Vector3 Right() const;
    Vector3 Up() const;

    const Matrix4x4& LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    // What InverseTransformPoint reads of the world pose, read once to map many points.
    struct InversePose {
        Quaternion rotation;  // the inverse of the world rotation
        Vector3 position;
        Vector3 scale;
        Vector3 Apply(const Vector3& world) const;
    };
    InversePose WorldInverse() const;
    // InverseTransformPoint of each, in place: the pose is read once.
    void InverseTransformPoints(std::vector<Vector3>& points) const;
    Vector3 TransformDirection(const Vector3& local) const;   // rotation only
    Vector3 InverseTransformDirection(const Vector3& world) const;
    Vector3 TransformVector(const Vector3& local) const;      // rotation and scale
    Vector3 InverseTransformVector(const Vector3& world) const;

    void LookAt(const Vector3& worldTarget, const Vector3& worldUp = kUp);
    void LookAt(const Transform& target, const Vector3& worldUp = kUp);
    void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float degrees, Space relativeTo = Space::Self);
    void Translate(const Vector3& translation, Space relativeTo = Space::Self);

    // Hierarchy.
    Transform* Parent() const { return parent_; }
    // keepWorld: the world pose stays as it was (the local pose changes).
    void SetParent(Transform* parent, bool keepWorld = true);
    Transform* Root();
    int ChildCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    using ChildList = std::vector<Transform*, PoolAllocator<Transform*>>;
    const ChildList& Children() const { return children_; }
    // A direct child by name, or a path "a/b/c" of names below this transform.
    Transform* Find(std::string_view pathOrName) const;
    bool IsChildOf(const Transform& ancestor) const;  // true for itself too
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void DetachChildren();

    // Changes whenever the world pose may have changed (this transform or an ancestor moved).
    uint32_t Version() const { return version_; }
    // Set on every change; cleared by whoever watches it.
    bool hasChanged = true;
    // One watcher per transform, told with its id whenever Version changes; null stops the watch. A copy
    // of the transform is not watched.
    void SetWatcher(TransformWatcher* watcher, uint32_t watchId);
    TransformWatcher* Watcher() const { return watcher_; }
    uint32_t WatchId() const { return watchId_; }

    void Fields(FieldVisitor& v) override;

protected:
    // Lets a derived transform (the UI's) react to hierarchy and pose changes.
    virtual void OnTransformChanged() {}
    virtual void OnParentChanged() {}

private:
    friend class GameObject;
    friend class Instantiator;
    friend class SubtreeDestroyer;
    friend void DestroyChildrenImmediate(Transform*);
    friend void DestroyImmediate(Component*);
    friend void DontDestroyOnLoad(GameObject*);
    void MarkDirty();
    void UpdateWorld() const;
    void RemoveChild(Transform* child);

    Vector3 localPosition_{0.0f};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    ChildList children_;

    mutable Matrix4x4 localToWorld_{1.0f};
    mutable Quaternion worldRotation_{1, 0, 0, 0};
    mutable bool worldDirty_ = true;
    uint32_t version_ = 1;
    TransformWatcher* watcher_ = nullptr;
    uint32_t watchId_ = 0;
};

}  // namespace engine
