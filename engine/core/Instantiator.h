#pragma once
// Internal: copies object trees (Instantiate, templates, scene loads) and runs their first lifecycle
// callbacks. Game code copies through Instantiate (Engine.h); the engine's loaders come here directly.
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class Instantiator {
public:
    // Copies each root with its subtree into `scene`; references inside the copied trees point to the copies.
    static std::vector<GameObject*> CopyTrees(const std::vector<const GameObject*>& roots, Scene& scene);
    // One root, whose copy's name gets `rootNameSuffix` unless it ends with it already.
    static GameObject* CopyTree(const GameObject& root, Scene& scene, std::string_view rootNameSuffix = {});
    // Runs Awake and OnEnable, pre-order, on the given freshly created roots and their subtrees.
    static void Activate(const std::vector<GameObject*>& roots);
    static void Activate(GameObject* root);

    // Activates `root` as Activate does, if it is the copy just made and no component in it overrides Awake
    // or OnEnable: from the copy's own list, without a walk. False (and nothing done) otherwise.
    static bool ActivateQuietCopy(GameObject* root);
    // Puts the root of a copy just made in `parent`'s scene under `parent`, at the given world pose.
    static void PlaceCopy(Transform& root, Transform& parent, const Vector3& position, const Quaternion& rotation);

private:
    static void CopyRoots(const GameObject* const* roots, GameObject** copies, size_t count, Scene& scene,
                          std::string_view rootNameSuffix);
};

}  // namespace engine
