#pragma once
// Internal: copies object trees (Instantiate, scene loads) and runs their first lifecycle callbacks.
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class Instantiator {
public:
    // Copies each root with its subtree into `scene`; references inside the copied trees point to the copies.
    static std::vector<GameObject*> CopyTrees(const std::vector<const GameObject*>& roots, Scene& scene);
    static void Activate(const std::vector<GameObject*>& roots);
};

}  // namespace engine
