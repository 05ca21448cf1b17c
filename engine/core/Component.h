#pragma once
// Components: behaviour and data attached to a GameObject. Lifecycle callbacks are public virtuals;
// the engine calls only those a class overrides (Update, FixedUpdate, LateUpdate are detected per type).
//
// How a copy is made (Instantiate, a template placed in a level, a loaded scene): with the class's C++ copy
// constructor, so every member of a component is copied, except those wrapped in NonCopied<>, which start
// the copy at T{}. (A class that writes its own copy constructor copies what that lists, and nothing else.)
// Hence the one rule for a component author:
//   - state that describes the component (what Fields() lists, and what code sets on a template before it
//     is copied: a mesh, a material, a tuning value) is a plain member, and the copy takes it over;
//   - run-time state (handles into an engine system, subscriptions, caches, timers, counters, pointers to
//     other objects found at run time) is a NonCopied<> member, or one NonCopied<> struct of them, and a
//     copy starts it afresh: a copy belongs to no object yet and has run no lifecycle callback.
// References to objects (Ref<>) listed in Fields() are remapped: one into the copied tree points at the
// copy. A Ref<> kept out of Fields() is copied as it is, pointing at the original's target.
// The base's own run-time state (lifecycle flags, list slots, routines) is never copied.
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Serialization.h"

#include "engine/core/Forward.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct ComponentType;

class Component : public Object {
public:
    Component() = default;
    // A copy belongs to no object yet and has run no lifecycle callback. Inline: a level's build copies
    // components by the thousand, each through its class's copy constructor and this one.
    Component(const Component& other) : Object(other), type_(other.type_), enabled_(other.enabled_) {}
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& Name() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    const std::string& Tag() const;
    bool CompareTag(std::string_view tag) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    bool IsRunning(RoutineHandle handle) const;

    // Serialized fields (JSON loading, reference remapping on copy).
    virtual void Fields(FieldVisitor&) {}

    // Lifecycle.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnApplicationFocus(bool) {}
    virtual void OnApplicationQuit() {}
    // Physics notifications, delivered between fixed steps.
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}

    const ComponentType* Type() const { return type_; }

private:
    friend class GameObject;
    friend class Engine;
    friend class RoutineScheduler;
    friend class Instantiator;
    friend class ComponentIndex;
    friend class SubtreeDestroyer;
    friend void DestroyImmediate(Component*);
    friend void DontDestroyOnLoad(GameObject*);
    GameObject* gameObject_ = nullptr;
    const ComponentType* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not
    int behaviourSlot_ = -1;     // slot in the engine's update list
    int pendingStartSlot_ = -1;
    int routineCount_ = 0;
    int indexSlot_ = -1;  // place in ComponentIndex, while attached
};

}  // namespace engine
