/*
 * Keeps a renderer's material list and its place in the global list of enabled renderers, and
 * works out its world bounds. OnEnable and OnDisable maintain that list through enabledSlot_,
 * which is the renderer's index in it, or -1 when it is not listed. The mesh is looked up through
 * the object's MeshFilter on each call.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(MeshRenderer);

namespace {
std::vector<MeshRenderer*>& EnabledList() {
    static auto* list = new std::vector<MeshRenderer*>();
    return *list;
}
}  // namespace

// enabledSlot_ is not copied: it stays -1, so the copy is unlisted until its own OnEnable.
MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Component(other), materials_(other.materials_), ownCopies_(other.ownCopies_) {}

MeshRenderer::~MeshRenderer() { OnDisable(); }

void MeshRenderer::Fields(FieldVisitor& v) { v("materials", materials_); }

void MeshRenderer::OnEnable() {
    if (enabledSlot_ >= 0) return;
    auto& list = EnabledList();
    enabledSlot_ = static_cast<int>(list.size());
    list.push_back(this);
}

void MeshRenderer::OnDisable() {
    if (enabledSlot_ < 0) return;
    // The last renderer takes this one's slot: the list has no order (drawing sorts it), and a level unload
    // switches thousands off.
    auto& list = EnabledList();
    MeshRenderer* last = list.back();
    // Disabling slot 1 of [a, b, c, d] leaves [a, d, c]. When this renderer is the last one it
    // overwrites itself, so its slot may become -1 only after these steps.
    list[static_cast<size_t>(enabledSlot_)] = last;
    last->enabledSlot_ = enabledSlot_;
    list.pop_back();
    enabledSlot_ = -1;
}

const std::vector<MeshRenderer*>& MeshRenderer::Enabled() { return EnabledList(); }

void MeshRenderer::SetSharedMaterial(Material* material) {
    if (materials_.empty()) materials_.push_back(material);
    else materials_.front() = material;
}

void MeshRenderer::SetSharedMaterials(const std::vector<Material*>& materials) {
    materials_.assign(materials.begin(), materials.end());
}

std::vector<Material*> MeshRenderer::materials() {
    for (Material*& m : materials_) {
        if (!m) continue;
        bool own = std::any_of(ownCopies_.begin(), ownCopies_.end(), [&](auto& c) { return c.get() == m; });
        if (own) continue;
        // A material listed twice gets two separate copies, since the second entry still points to
        // the original.
        auto copy = std::make_shared<Material>(*m);
        m = copy.get();
        ownCopies_.push_back(std::move(copy));
    }
    return {materials_.begin(), materials_.end()};
}

Material* MeshRenderer::material() {
    if (materials_.empty()) return nullptr;
    return materials().front();
}

Mesh* MeshRenderer::mesh() const {
    MeshFilter* filter = GetComponent<MeshFilter>();
    return filter ? filter->mesh() : nullptr;
}

Bounds MeshRenderer::bounds() const {
    Bounds world;
    const Transform* t = transform();
    world.center = t ? t->Position() : Vector3(0.0f);
    Mesh* m = mesh();
    if (!m || !t) return world;
    const Bounds& local = m->bounds();
    const Matrix4x4& M = t->LocalToWorldMatrix();
    // The world box of a transformed box: centre moves, extents take the absolute rotation-scale.
    world.center = Vector3(M * Vector4(local.center, 1.0f));
    Vector3 e(0.0f);
    // M[axis] is the world image of a local axis. After a quarter turn about Y, extents (1, 2, 3)
    // become (3, 2, 1).
    for (int axis = 0; axis < 3; ++axis) e += glm::abs(Vector3(M[axis])) * local.extents[axis];
    world.extents = e;
    return world;
}

}  // namespace engine
