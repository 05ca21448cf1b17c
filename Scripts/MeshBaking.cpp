/*
 * Merges a transformed copy of one mesh into another, growing the three vertex arrays in step so
 * that one index serves position, normal and texture coordinate alike.
 */
#include "MeshBaking.h"

#include <glm/gtc/matrix_inverse.hpp>

namespace Velmor::Quenderholt {

size_t AppendBakedMesh(engine::Mesh& into, const engine::Mesh& part, const engine::Matrix4x4& toTarget) {
    // Under a non-uniform scale the plain matrix would tilt normals off their surface. The result
    // need not have unit length, hence the normalize in the loop.
    const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(toTarget));
    const size_t first = into.vertices.size();
    const size_t count = part.vertices.size();
    into.vertices.reserve(first + count);
    into.normals.reserve(first + count);
    into.uv.reserve(first + count);
    for (size_t v = 0; v < count; ++v) {
        into.vertices.push_back(engine::Vector3(toTarget * engine::Vector4(part.vertices[v], 1.0f)));
        const engine::Vector3 n = v < part.normals.size() ? part.normals[v] : engine::Vector3(0, 1, 0);
        into.normals.push_back(glm::normalize(normalMatrix * n));
        into.uv.push_back(v < part.uv.size() ? part.uv[v] : engine::Vector2(0.0f));
    }
    // Part indices count from 0, so with 100 vertices already present the part's index 2 becomes
    // 102.
    const auto offset = static_cast<uint32_t>(first);
    into.triangles.reserve(into.triangles.size() + part.triangles.size());
    for (uint32_t index : part.triangles) into.triangles.push_back(offset + index);
    return first;
}

}  // namespace Velmor::Quenderholt
