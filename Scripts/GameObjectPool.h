#pragma once
// A static pool of inactive scene objects, one last-in-first-out stack per source template. Instances the
// pool creates carry a PooledObjectTag naming their template, so a released instance finds its stack again.
// The pool only holds handles: the instances belong to the scene and are destroyed with their parent.
#include <map>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace Velmor::Quenderholt {

class GameObjectPool {
public:
    class PooledObjectTag : public engine::Component {
    public:
        engine::Ref<engine::GameObject> sourcePrefab;

        void Fields(engine::FieldVisitor& v) override;
    };

    // A reused instance of `prefab` (placed, scale one, activated) or a new one; isNewInstance tells which.
    static engine::GameObject* Get(const engine::GameObject* prefab, const engine::Vector3& position,
                                   const engine::Quaternion& rotation, engine::Transform* parent,
                                   bool& isNewInstance);
    // Deactivates the instance and pushes it onto its template's stack; an instance the pool did not make
    // (or whose template is gone) is destroyed instead.
    static void Release(engine::GameObject* instance);
    // Forgets every stack without destroying anything.
    static void Clear();

private:
    using Key = std::pair<uint32_t, uint32_t>;  // the template's handle: index and generation
    static Key KeyOf(const engine::GameObject* prefab);
    static std::map<Key, std::vector<engine::Ref<engine::GameObject>>>& Pools();
};

}  // namespace Velmor::Quenderholt
