#pragma once
// Meshes: triangle lists with normals and texture coordinates, mostly procedural primitives described in
// templates through MeshFilter:
//   { "type": "MeshFilter", "shape": 1, "size": [0.4, 1, 0.4], "segments": 12 }
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Box: size is the full extent on each axis. Cylinder, Cone: size.x and size.z the base's diameters, size.y
// the height (the cone's apex on top). Sphere: the diameters on each axis. Capsule: size.x and size.z the
// diameters, size.y the whole height. Plane: size.x by size.z in the XZ plane, facing +Y.
// All are centred on the origin. Segments: around the axis (spheres use half as many rings).
enum class PrimitiveShape { Box = 0, Cylinder = 1, Sphere = 2, Capsule = 3, Cone = 4, Plane = 5 };

class Mesh {
public:
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<uint32_t> triangles;  // three indices per triangle, counter-clockwise seen from outside

    Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh();

    const Bounds& bounds() const { return bounds_; }
    void RecalculateBounds();
    // Call after changing the arrays: the GPU copy is refreshed on next draw.
    void MarkChanged() { ++version_; }
    uint32_t version() const { return version_; }

    // A shared primitive; the same arguments give the same mesh.
    static std::shared_ptr<Mesh> Primitive(PrimitiveShape shape, const Vector3& size, int segments);
    static std::shared_ptr<Mesh> Build(PrimitiveShape shape, const Vector3& size, int segments);

    // For the renderer: binds the vertex array (uploading when needed).
    void Bind();
    int IndexCount() const { return static_cast<int>(triangles.size()); }

private:
    Bounds bounds_;
    uint32_t version_ = 1;
    uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0;
    uint32_t uploadedVersion_ = 0;
    uint32_t contextGeneration_ = 0;
};

class MeshFilter final : public Component {
public:
    // Round shapes have this many sides at least and at most (shipped models use 8 to 24).
    static constexpr int kMinSegments = 3;
    static constexpr int kMaxSegments = 256;
    PrimitiveShape shape = PrimitiveShape::Box;
    Vector3 size{1.0f};
    int segments = 16;

    void Fields(FieldVisitor& v) override;

    // The primitive the fields describe, or the mesh set in code.
    Mesh* mesh() const;
    std::shared_ptr<Mesh> sharedMesh() const;
    void SetMesh(std::shared_ptr<Mesh> mesh);

private:
    std::shared_ptr<Mesh> custom_;
    mutable std::shared_ptr<Mesh> cached_;
    mutable PrimitiveShape cachedShape_ = PrimitiveShape::Box;
    mutable Vector3 cachedSize_{0.0f};
    mutable int cachedSegments_ = -1;
};

}  // namespace engine
