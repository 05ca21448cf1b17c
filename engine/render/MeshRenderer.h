#pragma once
// Draws its object's MeshFilter mesh with its materials (each material draws the whole mesh).
//   { "type": "MeshRenderer", "materials": ["Rail"] }
// sharedMaterial(s) are the assets, shared by every renderer using them; material()/materials() give this
// renderer its own copies (made once, on first call) so changes stay on this renderer.
#include <memory>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/ObjectPool.h"

namespace engine {

class Material;
class Mesh;

class MeshRenderer final : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(const MeshRenderer& other);
    ~MeshRenderer() override;

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // From the object pool: a level copies thousands of renderers, each with a list of one or two.
    using MaterialList = std::vector<Material*, PoolAllocator<Material*>>;

    Material* sharedMaterial() const { return materials_.empty() ? nullptr : materials_.front(); }
    void SetSharedMaterial(Material* material);
    const MaterialList& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(const std::vector<Material*>& materials);

    // This renderer's own copies (made on first use), which it then draws with.
    Material* material();
    std::vector<Material*> materials();
    // Replaces the materials (as sharedMaterials does); copies assigned here stay owned by their maker.
    void SetMaterials(const std::vector<Material*>& materials) { SetSharedMaterials(materials); }

    // The world-space box around the mesh; empty (zero size at the object's position) without a mesh.
    Bounds bounds() const;
    Mesh* mesh() const;

    // Every enabled renderer in a loaded scene, in enabling order (the renderer walks this list).
    static const std::vector<MeshRenderer*>& Enabled();

private:
    MaterialList materials_;
    // Copies made by material()/materials(); shared with copies of this renderer, which draw them too.
    std::vector<std::shared_ptr<Material>> ownCopies_;
    int enabledSlot_ = -1;
};

}  // namespace engine
