/*
 * Generates primitive meshes, shares them between users and uploads them to GL when they are first
 * drawn. MeshFilter::sharedMesh turns its fields into a call to Mesh::Primitive, which returns a
 * live mesh with the same parameters or has Build make one through MeshBuilder. The result stays
 * in CPU vectors until Bind copies it into GL buffers, and it is copied again only when version_
 * or the GL context has changed. Bind and the destructor compare the context generation, because
 * GL names mean nothing outside the context that made them.
 */
#include "engine/render/Mesh.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/render/RenderModule.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(MeshFilter);

namespace {

constexpr float kTwoPi = 2.0f * Math::Pi;

// Appends to the mesh's vectors. Positions, normals and uvs grow together, so one index is valid
// in all three.
class MeshBuilder {
public:
    explicit MeshBuilder(Mesh& mesh) : mesh_(mesh) {}

    uint32_t Vertex(const Vector3& position, const Vector3& normal, const Vector2& uv) {
        mesh_.vertices.push_back(position);
        // A zero normal is kept as it is; normalising it would divide by zero and give NaN.
        mesh_.normals.push_back(glm::length(normal) > 0.0f ? glm::normalize(normal) : normal);
        mesh_.uv.push_back(uv);
        return static_cast<uint32_t>(mesh_.vertices.size() - 1);
    }

    // Adds a triangle wound counter-clockwise as seen from the side its vertex normals point to.
    void Triangle(uint32_t a, uint32_t b, uint32_t c) {
        const auto& v = mesh_.vertices;
        // The cross product points to the side from which a, b, c run counter-clockwise; if that
        // is against the summed normals, two corners are swapped. For (0,0,0), (1,0,0), (0,0,1)
        // with normals up it is (0,-1,0), the dot product is -3, and b and c change places.
        // Callers may therefore pass corners in either direction, but the normals must be right.
        Vector3 face = glm::cross(v[b] - v[a], v[c] - v[a]);
        Vector3 outward = mesh_.normals[a] + mesh_.normals[b] + mesh_.normals[c];
        if (glm::dot(face, outward) < 0.0f) std::swap(b, c);
        mesh_.triangles.insert(mesh_.triangles.end(), {a, b, c});
    }

    // The corners must follow the outline, since the quad is split along a-c; a crossed order
    // would make the halves overlap.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    // A flat rectangle facing `normal`, centred on `center`, spanning `u` and `v` (half sizes).
    void Face(const Vector3& center, const Vector3& normal, const Vector3& u, const Vector3& v) {
        uint32_t a = Vertex(center - u - v, normal, {0, 0});
        uint32_t b = Vertex(center + u - v, normal, {1, 0});
        uint32_t c = Vertex(center + u + v, normal, {1, 1});
        uint32_t d = Vertex(center - u + v, normal, {0, 1});
        Quad(a, b, c, d);
    }

    // A flat disc cap at height y, facing up or down.
    void Cap(float y, float rx, float rz, int segments, bool up) {
        Vector3 normal(0, up ? 1.0f : -1.0f, 0);
        uint32_t center = Vertex({0, y, 0}, normal, {0.5f, 0.5f});
        std::vector<uint32_t> ring;
        // The last point repeats the first, so the triangle loop can use i + 1 without wrapping
        // round.
        for (int i = 0; i <= segments; ++i) {
            float t = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
            ring.push_back(Vertex({rx * std::cos(t), y, rz * std::sin(t)}, normal,
                                  {0.5f + 0.5f * std::cos(t), 0.5f + 0.5f * std::sin(t)}));
        }
        for (int i = 0; i < segments; ++i) Triangle(center, ring[static_cast<size_t>(i)], ring[static_cast<size_t>(i) + 1]);
    }

    // Rows of rings joined into a band; each row: (y, radius scale, normal y weight, v).
    struct Row {
        float y;
        float radius;   // fraction of the full radius
        float normalY;  // y of the (unscaled) normal
        float v;
    };
    // Rows may run upwards or downwards, because Triangle corrects the winding. Where a row has
    // radius 0, one triangle of each quad has no area.
    void Lathe(const std::vector<Row>& rows, float rx, float rz, int segments) {
        std::vector<uint32_t> previous;
        for (const Row& row : rows) {
            std::vector<uint32_t> ring;
            // The seam vertex is doubled because it needs both u = 0 and u = 1; with 4 segments u
            // runs 0, 0.25, 0.5, 0.75, 1. A shared vertex would squeeze the whole texture
            // backwards into the last segment.
            for (int i = 0; i <= segments; ++i) {
                float t = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
                float c = std::cos(t), s = std::sin(t);
                Vector3 p(rx * row.radius * c, row.y, rz * row.radius * s);
                // Dividing by the radius gives the normal of an ellipse, which differs from the
                // direction out of the centre when rx and rz differ. With rx = 2 and rz = 1 at 45
                // degrees, x and z are in the ratio 1:2, leaning towards the flatter side. The
                // lower limit keeps a zero size from dividing by zero.
                Vector3 n(row.radius * c / std::max(rx, 1e-6f), row.normalY, row.radius * s / std::max(rz, 1e-6f));
                ring.push_back(Vertex(p, n, {static_cast<float>(i) / static_cast<float>(segments), row.v}));
            }
            if (!previous.empty()) {
                for (int i = 0; i < segments; ++i) {
                    size_t k = static_cast<size_t>(i);
                    Quad(previous[k], previous[k + 1], ring[k + 1], ring[k]);
                }
            }
            previous = std::move(ring);
        }
    }

private:
    Mesh& mesh_;
};

void BuildBox(MeshBuilder& b, const Vector3& size) {
    Vector3 h = size * 0.5f;
    const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            Vector3 n = axes[axis] * sign;
            // The Y faces need another up vector: one parallel to the normal would make the cross
            // product below zero and the face would collapse.
            Vector3 up = axis == 1 ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
            Vector3 right = glm::cross(up, n);
            Vector3 center = n * h;
            // right may point along a negative axis, so abs keeps the half size positive. For size
            // (2, 4, 6) the +X face has its centre at (1, 0, 0), u = (0, 0, -3) and v = (0, 2, 0).
            // Each face has its own four vertices, 24 in all, which keeps the edges sharp.
            b.Face(center, n, right * glm::abs(glm::dot(right, h)) * 1.0f, up * glm::abs(glm::dot(up, h)));
        }
    }
}

void BuildCylinder(MeshBuilder& b, const Vector3& size, int segments) {
    float rx = size.x * 0.5f, rz = size.z * 0.5f, hy = size.y * 0.5f;
    // The side and the caps do not share rim vertices, since their normals differ by a right angle
    // there.
    b.Lathe({{-hy, 1, 0, 0}, {hy, 1, 0, 1}}, rx, rz, segments);
    b.Cap(hy, rx, rz, segments, true);
    b.Cap(-hy, rx, rz, segments, false);
}

void BuildCone(MeshBuilder& b, const Vector3& size, int segments) {
    float rx = size.x * 0.5f, rz = size.z * 0.5f, hy = size.y * 0.5f;
    float slope = 0.5f * (rx + rz) / std::max(size.y, 1e-6f);
    // The apex ring has zero radius; its normals keep the side's slope.
    b.Lathe({{-hy, 1, slope, 0}, {hy, 0, slope, 1}}, rx, rz, segments);
    // Only the base needs a disc; the side closes itself at the row of zero radius.
    b.Cap(-hy, rx, rz, segments, false);
}

void BuildSphere(MeshBuilder& b, const Vector3& size, int segments) {
    float rx = size.x * 0.5f, ry = size.y * 0.5f, rz = size.z * 0.5f;
    int rings = std::max(2, segments / 2);
    std::vector<MeshBuilder::Row> rows;
    for (int i = 0; i <= rings; ++i) {
        float phi = Math::Pi * static_cast<float>(i) / static_cast<float>(rings);
        // The normal's y is cos(phi) / ry to match the division by rx and rz in Lathe; together
        // they give the normal of an ellipsoid, so stretched spheres are lit correctly.
        rows.push_back({ry * std::cos(phi), std::sin(phi), std::cos(phi) / std::max(ry, 1e-6f),
                        1.0f - static_cast<float>(i) / static_cast<float>(rings)});
    }
    b.Lathe(rows, rx, rz, segments);
}

void BuildCapsule(MeshBuilder& b, const Vector3& size, int segments) {
    float rx = size.x * 0.5f, rz = size.z * 0.5f;
    float r = 0.5f * (rx + rz);
    // A height below the two round ends is raised to fit them: size (1, 0.5, 1) gives r = 0.5,
    // height 1 and half 0, a plain sphere. Size (1, 2, 1) gives half = 0.5, a straight part from y
    // = 0.5 to -0.5.
    float height = std::max(size.y, 2.0f * r);
    float half = height * 0.5f - r;
    int rings = std::max(2, segments / 2);
    // An even count puts a row exactly on the equator, where the halves are moved apart; 10
    // segments give 5 rings, raised to 6, with the equator at i = 3.
    if (rings % 2) ++rings;
    std::vector<MeshBuilder::Row> rows;
    for (int i = 0; i <= rings; ++i) {
        float phi = Math::Pi * static_cast<float>(i) / static_cast<float>(rings);
        float y = r * std::cos(phi);
        auto row = [&](float offset) {
            float yy = y + offset;
            // v follows the height, not the angle, so the straight part gets its share of the
            // texture: for size (1, 2, 1) the equator rows get 0.75 and 0.25.
            rows.push_back({yy, std::sin(phi), std::cos(phi) / std::max(r, 1e-6f), 0.5f + yy / height});
        };
        if (i < rings / 2) row(half);
        else if (i > rings / 2) row(-half);
        else {  // the equator twice: the straight part joins the two halves
            row(half);
            row(-half);
        }
    }
    b.Lathe(rows, rx, rz, segments);
}

// A single face looking up; size.y is not used.
void BuildPlane(MeshBuilder& b, const Vector3& size) {
    b.Face({0, 0, 0}, {0, 1, 0}, {size.x * 0.5f, 0, 0}, {0, 0, size.z * 0.5f});
}

}  // namespace

Mesh::~Mesh() {
    // After a context change the same numbers may belong to other objects, so they are deleted
    // only in the context that created them.
    if (vao_ && contextGeneration_ == RenderDevice::Generation() && RenderDevice::HasContext()) {
        glDeleteVertexArrays(1, &vao_);
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ibo_);
    }
}

// Call it after changing vertices, as editing the vector does not update the bounds.
void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from a vertex and not from zero keeps the origin out of the box: x from 2 to 6
    // gives centre 4 and extent 2.
    Vector3 lo = vertices.front(), hi = vertices.front();
    for (const Vector3& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    bounds_.center = (lo + hi) * 0.5f;
    bounds_.extents = (hi - lo) * 0.5f;
}

std::shared_ptr<Mesh> Mesh::Build(PrimitiveShape shape, const Vector3& size, int segments) {
    auto mesh = std::make_shared<Mesh>();
    MeshBuilder b(*mesh);
    segments = std::clamp(segments, MeshFilter::kMinSegments, MeshFilter::kMaxSegments);
    switch (shape) {
        case PrimitiveShape::Box: BuildBox(b, size); break;
        case PrimitiveShape::Cylinder: BuildCylinder(b, size, segments); break;
        case PrimitiveShape::Sphere: BuildSphere(b, size, segments); break;
        case PrimitiveShape::Capsule: BuildCapsule(b, size, segments); break;
        case PrimitiveShape::Cone: BuildCone(b, size, segments); break;
        case PrimitiveShape::Plane: BuildPlane(b, size); break;
        default:
            Log::Error("[Render] MeshFilter: unknown shape {} (0 box, 1 cylinder, 2 sphere, 3 capsule, 4 cone, "
                       "5 plane); drawing a box",
                       static_cast<int>(shape));
            BuildBox(b, size);
            break;
    }
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveShape shape, const Vector3& size, int segments) {
    using Key = std::tuple<int, float, float, float, int>;
    // Weak pointers let a mesh go once its last user drops it, while its key stays in the map. The
    // map itself is never destroyed, so it remains usable during shutdown.
    static auto* cache = new std::map<Key, std::weak_ptr<Mesh>>();
    bool round = shape != PrimitiveShape::Box && shape != PrimitiveShape::Plane;
    // Boxes and planes ignore segments, so 0 in the key lets them share one mesh whatever the
    // count. Returned meshes are shared: editing one changes it for every holder.
    Key key{static_cast<int>(shape), size.x, size.y, size.z, round ? segments : 0};
    if (auto found = (*cache)[key].lock()) return found;
    auto mesh = Build(shape, size, segments);
    (*cache)[key] = mesh;
    return mesh;
}

void Mesh::Bind() {
    // The names are dropped without a delete call, because their context is gone.
    if (vao_ && contextGeneration_ != RenderDevice::Generation()) vao_ = vbo_ = ibo_ = 0;  // an old context's
    if (!vao_) {
        contextGeneration_ = RenderDevice::Generation();
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ibo_);
        // Marks the new buffers as empty, so the upload below runs as long as version_ is not 0.
        uploadedVersion_ = 0;
    }
    glBindVertexArray(vao_);
    // The vertex array remembers the attribute layout and the index buffer, so binding it is
    // enough. Edits to the vectors reach the GPU only after version_ changes.
    if (uploadedVersion_ == version_) return;
    struct Packed {
        Vector3 position;
        Vector3 normal;
        Vector2 uv;
    };
    std::vector<Packed> packed(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        packed[i].position = vertices[i];
        // Short or absent normals and uvs are filled in, so each vertex has all three attributes
        // and GL never reads past the buffer.
        packed[i].normal = i < normals.size() ? normals[i] : Vector3(0, 1, 0);
        packed[i].uv = i < uv.size() ? uv[i] : Vector2(0.0f);
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(Packed)), packed.data(),
                 GL_STATIC_DRAW);
    // This binding is recorded in the vertex array, which must therefore be bound already.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(triangles.size() * sizeof(uint32_t)),
                 triangles.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(Packed);
    glEnableVertexAttribArray(0);
    // The pointer call captures the buffer bound to GL_ARRAY_BUFFER at this moment, so vbo_ has to
    // be bound first. Locations 0, 1 and 2 must match the shaders' inputs.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Packed, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Packed, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Packed, uv)));
    uploadedVersion_ = version_;
}

// --- MeshFilter -------------------------------------------------------------------------------

void MeshFilter::Fields(FieldVisitor& v) {
    v("shape", shape);
    v("size", size);
    v.Bounded("segments", segments, kMinSegments, kMaxSegments);
}

std::shared_ptr<Mesh> MeshFilter::sharedMesh() const {
    if (custom_) return custom_;
    // The fields can change without notice, so they are compared with the values the cached mesh
    // was made from. Holding cached_ also keeps the mesh alive, which the weak pointers in
    // Primitive do not.
    if (!cached_ || cachedShape_ != shape || cachedSize_ != size || cachedSegments_ != segments) {
        cached_ = Mesh::Primitive(shape, size, segments);
        cachedShape_ = shape;
        cachedSize_ = size;
        cachedSegments_ = segments;
    }
    return cached_;
}

// The raw pointer lasts only while something still owns the mesh; a SetMesh call, or a changed
// field followed by another lookup, may free it.
Mesh* MeshFilter::mesh() const { return sharedMesh().get(); }

// Passing null returns the filter to the primitive its fields describe.
void MeshFilter::SetMesh(std::shared_ptr<Mesh> mesh) { custom_ = std::move(mesh); }

}  // namespace engine
