/*
 * Hands out scene objects for a prefab, reusing released ones before it instantiates more. Get
 * pops the prefab's stack until it meets a live instance, and Release finds the way back through
 * the tag Get put on the object when it made it. The shared state is one map of stacks, keyed by
 * the prefab's handle.
 */
#include "GameObjectPool.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt {

namespace {
[[maybe_unused]] const bool kRegisteredPooledObjectTag =
    engine::RegisterComponentType<GameObjectPool::PooledObjectTag>("PooledObjectTag");
}

void GameObjectPool::PooledObjectTag::Fields(engine::FieldVisitor& v) { v("sourcePrefab", sourcePrefab); }

// Index and generation together, so a later object that reuses a destroyed template's index gets a
// stack of its own.
GameObjectPool::Key GameObjectPool::KeyOf(const engine::GameObject* prefab) {
    engine::ObjectHandle h = prefab->Handle();
    return {h.index, h.generation};
}

std::map<GameObjectPool::Key, std::vector<engine::Ref<engine::GameObject>>>& GameObjectPool::Pools() {
    static std::map<Key, std::vector<engine::Ref<engine::GameObject>>> pools;
    return pools;
}

engine::GameObject* GameObjectPool::Get(const engine::GameObject* prefab, const engine::Vector3& position,
                                        const engine::Quaternion& rotation, engine::Transform* parent,
                                        bool& isNewInstance) {
    isNewInstance = false;
    if (!prefab) return nullptr;

    auto& pools = Pools();
    if (auto it = pools.find(KeyOf(prefab)); it != pools.end()) {
        auto& stack = it->second;
        while (!stack.empty()) {
            engine::GameObject* instance = stack.back().Get();
            stack.pop_back();
            // An object can die while it waits in the stack, for example with its parent. Such an
            // entry is already popped, so the loop drops it and tries the next.
            if (!instance || instance->IsPendingDestroy()) continue;
            engine::Transform* t = instance->transform();
            t->SetParent(parent, true);
            t->SetPositionAndRotation(position, rotation);
            t->SetLocalScale(engine::Vector3(1.0f));
            // Activated last, so whatever reacts to it sees the new parent, position and scale.
            instance->SetActive(true);
            return instance;
        }
    }

    engine::GameObject* instance = engine::Instantiate(prefab, position, rotation, parent);
    if (!instance) return nullptr;
    instance->GetOrAddComponent<PooledObjectTag>()->sourcePrefab = prefab;
    isNewInstance = true;
    return instance;
}

void GameObjectPool::Release(engine::GameObject* instance) {
    engine::Ref<engine::GameObject> alive(instance);
    if (!alive || instance->IsPendingDestroy()) return;

    auto* tag = instance->GetComponent<PooledObjectTag>();
    engine::GameObject* source = tag ? tag->sourcePrefab.Get() : nullptr;
    if (!source) {
        engine::Destroy(instance);
        return;
    }
    instance->SetActive(false);
    Pools()[KeyOf(source)].push_back(alive);
}

void GameObjectPool::Clear() { Pools().clear(); }

}  // namespace Velmor::Quenderholt
