#pragma once
// Component and asset types by name, for loading them from data, and what each type overrides.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <type_traits>

#include "engine/core/Component.h"

namespace engine {

class Asset;

enum ComponentCallbacks : uint32_t {
    kCallsUpdate = 1u << 0,
    kCallsFixedUpdate = 1u << 1,
    kCallsLateUpdate = 1u << 2,
    kCallsTriggerEnter = 1u << 3,
    kCallsTriggerStay = 1u << 4,
    kCallsTriggerExit = 1u << 5,
    kCallsStart = 1u << 6,
    kCallsAwake = 1u << 7,
    kCallsEnable = 1u << 8,
};
// The callbacks that put a component on the engine's per-frame lists.
constexpr uint32_t kFrameCallbacks = kCallsUpdate | kCallsFixedUpdate | kCallsLateUpdate;
// A component waits for its Start only when something runs then: its Start, or the updates Start lets begin.
constexpr uint32_t kStartGatedCallbacks = kCallsStart | kFrameCallbacks;

struct ComponentType {
    std::string name;
    std::type_index type;
    std::unique_ptr<Component> (*create)();
    std::unique_ptr<Component> (*clone)(const Component&);
    uint32_t callbacks = 0;
    bool isTransform = false;
    mutable uint32_t indexId = 0;  // the type's list in ComponentIndex, given when its first instance is attached
    // Whether the type's fields can hold an object reference, found when its first instance is copied: a copy
    // remaps only the components that can.
    enum class ObjectRefs : uint8_t { Unknown, None, Some };
    mutable ObjectRefs objectRefs = ObjectRefs::Unknown;
};

struct AssetType {
    std::string name;
    std::type_index type;
    std::unique_ptr<Asset> (*create)();
};

class TypeRegistry {
public:
    static const ComponentType& AddComponentType(ComponentType type, bool named);
    static const ComponentType* FindComponentType(std::string_view name);
    static const AssetType& AddAssetType(AssetType type);
    static const AssetType* FindAssetType(std::string_view name);
};

template <class T>
constexpr uint32_t CallbacksOf() {
    uint32_t flags = 0;
    if constexpr (!std::is_same_v<decltype(&T::Awake), decltype(&Component::Awake)>) flags |= kCallsAwake;
    if constexpr (!std::is_same_v<decltype(&T::OnEnable), decltype(&Component::OnEnable)>) flags |= kCallsEnable;
    if constexpr (!std::is_same_v<decltype(&T::Start), decltype(&Component::Start)>) flags |= kCallsStart;
    if constexpr (!std::is_same_v<decltype(&T::Update), decltype(&Component::Update)>) flags |= kCallsUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), decltype(&Component::FixedUpdate)>)
        flags |= kCallsFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), decltype(&Component::LateUpdate)>)
        flags |= kCallsLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), decltype(&Component::OnTriggerEnter)>)
        flags |= kCallsTriggerEnter;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerStay), decltype(&Component::OnTriggerStay)>)
        flags |= kCallsTriggerStay;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerExit), decltype(&Component::OnTriggerExit)>)
        flags |= kCallsTriggerExit;
    return flags;
}

class Transform;

template <class T>
ComponentType MakeComponentType(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    static_assert(std::is_copy_constructible_v<T>,
                  "a copy of a component is made with its copy constructor (the rule is in Component.h): "
                  "keep run-time members in NonCopied<> rather than making the class uncopyable");
    return ComponentType{
        std::move(name),
        std::type_index(typeid(T)),
        []() -> std::unique_ptr<Component> {
            if constexpr (std::is_default_constructible_v<T>) return std::make_unique<T>();
            else return nullptr;
        },
        [](const Component& c) -> std::unique_ptr<Component> { return std::make_unique<T>(static_cast<const T&>(c)); },
        CallbacksOf<T>(),
        std::is_base_of_v<Transform, T>,
        0,
        ComponentType::ObjectRefs::Unknown,
    };
}

// The type record of T; types used without ENGINE_REGISTER_COMPONENT get an unnamed one.
template <class T>
const ComponentType& ComponentTypeOf() {
    static const ComponentType& type = TypeRegistry::AddComponentType(MakeComponentType<T>(typeid(T).name()), false);
    return type;
}

template <class T>
bool RegisterComponentType(const char* name) {
    TypeRegistry::AddComponentType(MakeComponentType<T>(name), true);
    return true;
}

template <class T>
bool RegisterAssetType(const char* name) {
    TypeRegistry::AddAssetType(AssetType{name, std::type_index(typeid(T)),
                                         []() -> std::unique_ptr<Asset> { return std::make_unique<T>(); }});
    return true;
}

// A member that a copy does not take over: the copy starts with a default-constructed value.
// For a component's run-time state (library handles, subscriptions, caches): see Component.h.
template <class T>
class NonCopied {
public:
    NonCopied() = default;
    NonCopied(const NonCopied&) : value_() {}
    NonCopied& operator=(const NonCopied&) { return *this; }
    NonCopied(NonCopied&&) = default;
    NonCopied& operator=(NonCopied&&) = default;
    T& operator*() { return value_; }
    const T& operator*() const { return value_; }
    T* operator->() { return &value_; }
    const T* operator->() const { return &value_; }
    T& get() { return value_; }
    const T& get() const { return value_; }

private:
    T value_{};
};

}  // namespace engine

#define QH_CONCAT_INNER(a, b) a##b
#define QH_CONCAT(a, b) QH_CONCAT_INNER(a, b)
// In one .cpp file per type, inside the type's namespace.
#define ENGINE_REGISTER_COMPONENT(T) \
    [[maybe_unused]] static const bool QH_CONCAT(kRegistered_, T) = ::engine::RegisterComponentType<T>(#T)
#define ENGINE_REGISTER_ASSET(T) \
    [[maybe_unused]] static const bool QH_CONCAT(kRegisteredAsset_, T) = ::engine::RegisterAssetType<T>(#T)
