#pragma once
// GameObject: a named, tagged, layered node in a scene with a Transform and components.
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ObjectPool.h"
#include "engine/core/TypeRegistry.h"

#include "engine/core/Forward.h"

namespace engine {

class Scene;
class Transform;

// Answers "is this component a T?" for a walk over many components: a failed dynamic_cast is slow, so
// the answer is remembered per component type (listed by the index the type gets when first attached),
// and a walk pays one cast per distinct type it meets.
template <class T>
class ComponentTypeFilter {
public:
    T* Match(Component* c) {
        const ComponentType* type = c->Type();
        if (!type || type->indexId == 0) return dynamic_cast<T*>(c);  // not attached
        if (type->indexId >= known_.size()) known_.resize(type->indexId + 1, kUnknown);
        Answer& known = known_[type->indexId];
        if (known == kUnknown) known = dynamic_cast<T*>(c) ? kIsT : kNotT;
        // All components of one type have one dynamic type: a T, once one of them was.
        return known == kIsT ? static_cast<T*>(c) : nullptr;
    }

private:
    enum Answer : unsigned char { kUnknown, kIsT, kNotT };
    std::vector<Answer> known_;
};

// A query's test "is this component a T?", answered once per component type.
template <class T>
bool IsComponentOf(Component* c) {
    static ComponentTypeFilter<T> filter;
    return filter.Match(c) != nullptr;
}

class GameObject final : public Object {
public:
    // Creates an object in the active scene (or in `scene`), with a plain Transform.
    static GameObject* Create(std::string name = "GameObject", Scene* scene = nullptr);
    ~GameObject() override;

    Transform* transform() const { return transform_; }
    Scene* GetScene() const { return scene_; }
    // False for templates: they live outside every scene and run no lifecycle callback.
    bool IsInLoadedScene() const;

    const std::string& Tag() const { return tag_.Text(); }
    void SetTag(std::string tag) { tag_ = SharedName(std::move(tag)); }
    bool CompareTag(std::string_view tag) const { return tag_.Text() == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer);

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    template <class T>
    T* AddComponent() {
        auto component = std::make_unique<T>();
        T* raw = component.get();
        AttachComponent(std::move(component), ComponentTypeOf<T>());
        return raw;
    }
    Component* AddComponent(const ComponentType& type);
    // For loaders: swaps the plain Transform for another Transform type (a UI rect), before the object has
    // a parent, children or other components.
    Transform* ReplaceTransform(const ComponentType& type);
    template <class T>
    T* GetOrAddComponent() {
        if (T* c = GetComponent<T>()) return c;
        return AddComponent<T>();
    }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        return out;
    }
    // Depth first, pre-order, this object first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitHierarchy(includeInactive, [&](const GameObject& go) {
            found = go.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        ComponentTypeFilter<T> filter;
        VisitHierarchy(includeInactive, [&](const GameObject& go) {
            for (auto& c : go.components_) {
                if (auto* t = filter.Match(c.get())) out.push_back(t);
            }
            return true;
        });
        return out;
    }
    // This object, then its parents.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const GameObject* go = this; go; go = go->ParentObject()) {
            if (!includeInactive && !go->ActiveInHierarchy()) continue;
            if (T* t = go->GetComponent<T>()) return t;
        }
        return nullptr;
    }

    using ComponentList = std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;
    const ComponentList& Components() const { return components_; }
    bool IsPendingDestroy() const { return pendingDestroy_; }

    // Visits this object and its descendants depth first, pre-order; stop by returning false.
    template <class F>
    bool VisitHierarchy(bool includeInactive, F&& visit) const;

    GameObject* ParentObject() const;

private:
    // VisitHierarchy below an object already known to be visible.
    template <class F>
    bool VisitSubtree(bool includeInactive, F& visit) const;

    ENGINE_OBJECT_MODEL_FRIENDS;
    friend class Scene;
    friend std::vector<Component*> FindComponentsOfType(const std::type_info&, bool (*)(Component*), bool, bool);
    GameObject(std::string name, Scene* scene);
    static const SharedName& DefaultTag();
    // The object of a copy of `original`: its tag, layer and switch, under `name`; no components yet. Inline,
    // as a level's build copies objects by the thousand.
    GameObject(const GameObject& original, SharedName name, Scene* scene)
        : Object(std::move(name)),
          scene_(scene),
          tag_(original.tag_),
          layer_(original.layer_),
          activeSelf_(original.activeSelf_) {}
    void AttachComponent(std::unique_ptr<Component> component, const ComponentType& type);
    void PropagateActivation(bool nowActive);
    // `seenActive`: the count of hierarchy changes when this object was last seen active in its hierarchy.
    void AwakeAndEnable(Component& component, uint64_t seenActive);

    // Counts changes of any object's switch, parent or place among its siblings: while it stays the same, an
    // object seen active in its hierarchy still is (an activation walk need not look up its parents again for
    // each component), and a destroy walk may trust the children it listed.
    static inline uint64_t hierarchyChanges_ = 0;

    Scene* scene_ = nullptr;
    Transform* transform_ = nullptr;
    ComponentList components_;  // [0] is the Transform
    SharedName tag_ = DefaultTag();  // shared, as names are: copies of a template take its tag by the thousand
    int layer_ = 0;
    bool activeSelf_ = true;
    bool pendingDestroy_ = false;
    bool destroying_ = false;
    size_t sceneSlot_ = 0;
};

// Scene queries over every loaded scene, in creation order; templates are never returned.
std::vector<Component*> FindComponentsOfType(const std::type_info& type, bool (*isA)(Component*),
                                             bool includeInactive, bool firstOnly);

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    auto found = FindComponentsOfType(typeid(T), &IsComponentOf<T>, includeInactive, true);
    return found.empty() ? nullptr : static_cast<T*>(found.front());
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    auto found = FindComponentsOfType(typeid(T), &IsComponentOf<T>, includeInactive, false);
    std::vector<T*> out;
    out.reserve(found.size());
    for (Component* c : found) out.push_back(static_cast<T*>(c));
    return out;
}

GameObject* FindGameObject(std::string_view name);  // first active object with that name
std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

// Destruction. Destroy takes effect at the end of the frame; DestroyImmediate at once.
// Both run OnDisable (where enabled) and OnDestroy, children first.
void Destroy(GameObject* object, float delaySeconds = 0.0f);
void Destroy(Component* component);
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);
// DestroyImmediate of each child of `parent`, last child first, until it has none.
void DestroyChildrenImmediate(Transform* parent);
// Moves a root object (and its subtree) to the persistent scene, which survives scene loads.
void DontDestroyOnLoad(GameObject* object);

// --- template definitions ---------------------------------------------------------------------

template <class T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_ ? gameObject_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return gameObject_ ? gameObject_->GetComponentInParent<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_ ? gameObject_->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
}

template <class T>
const RefTarget& RefTargetOf() {
    if constexpr (std::is_same_v<T, GameObject>) {
        static const RefTarget target{nullptr, "GameObject", nullptr,
                                      [](Object* o) { return dynamic_cast<GameObject*>(o) != nullptr; }};
        return target;
    } else {
        static_assert(std::is_base_of_v<Component, T>, "Ref fields hold a GameObject or a component");
        static const RefTarget target{
            &typeid(T), typeid(T).name(),
            [](GameObject& go) -> Component* { return go.GetComponent<T>(); },
            [](Object* o) { return dynamic_cast<T*>(o) != nullptr; }};
        return target;
    }
}

}  // namespace engine

#include "engine/core/Transform.h"

namespace engine {
template <class F>
bool GameObject::VisitHierarchy(bool includeInactive, F&& visit) const {
    if (!includeInactive && !ActiveInHierarchy()) return true;
    return VisitSubtree(includeInactive, visit);
}

template <class F>
bool GameObject::VisitSubtree(bool includeInactive, F& visit) const {
    if (!visit(*this)) return false;
    for (Transform* child : transform_->Children()) {
        const GameObject* go = child->gameObject();
        // The parents are active: only the child's own switch can hide it.
        if (!includeInactive && !go->activeSelf_) continue;
        if (!go->VisitSubtree(includeInactive, visit)) return false;
    }
    return true;
}
}  // namespace engine
