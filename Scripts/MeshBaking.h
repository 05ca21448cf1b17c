#pragma once
// Baking a part's mesh into another space, for the code that folds many small parts into one mesh.
#include <cstddef>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace Velmor::Quenderholt {

// Appends `part` to `into` with its vertices moved by `toTarget` and its normals by the inverse transpose
// (a part without normals faces up); texture coordinates are copied, (0, 0) where the part has none.
// Returns the index of the first appended vertex. The caller recalculates the bounds once it is done.
size_t AppendBakedMesh(engine::Mesh& into, const engine::Mesh& part, const engine::Matrix4x4& toTarget);

}  // namespace Velmor::Quenderholt
