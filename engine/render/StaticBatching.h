#pragma once
// Static batching: many small parts that only draw, baked into one mesh so that they cost one object and one
// draw per material instead of one each. Two ways, both of which the game points at what it folds:
//   - FoldPlainMeshParts / BatchedTemplates: the plain mesh parts under each parent of a template that share
//     a material list and layer become one object; the mesh is shared by every copy of the template.
//   - BuildPaletteLook / ApplyPaletteLook: parts of one shader, each of a plain colour, become one mesh with
//     one material whose small palette texture holds the colours (every vertex points at its part's).
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

namespace engine {

// Appends `part` to `into` with its vertices moved by `toTarget` and its normals by the inverse transpose
// (a part without normals faces up); texture coordinates are copied, (0, 0) where the part has none.
// Returns the index of the first appended vertex. The caller recalculates the bounds once it is done.
size_t AppendBakedMesh(Mesh& into, const Mesh& part, const Matrix4x4& toTarget);

// Folds `root`'s tree in place. A part folds when it is exactly a Transform, a MeshFilter with a mesh and a
// MeshRenderer, has no children, is active with both components enabled and the default tag, draws no
// transparent material, and nothing in the tree refers to it or its components. Under each parent the parts
// of one material list and layer become one child named `foldedName`, after the parent's other children; a
// part alone in its group stays as it is. Returns whether anything folded.
bool FoldPlainMeshParts(GameObject& root, const std::string& foldedName);

// Folded copies of stored templates, made on first use and kept in the template store.
class BatchedTemplates {
public:
    explicit BatchedTemplates(std::string foldedName) : foldedName_(std::move(foldedName)) {}
    BatchedTemplates(const BatchedTemplates&) = delete;
    BatchedTemplates& operator=(const BatchedTemplates&) = delete;
    ~BatchedTemplates();

    // What to instantiate in place of `source`: its folded copy, made on first use, or `source` itself when
    // nothing in it folds or it is not in the template store. Templates stand still once loaded, so a copy
    // is made again only when its template or the copy itself has gone (the store cleared).
    const GameObject* For(const GameObject* source);

private:
    struct Entry {
        Ref<GameObject> source;  // to tell a template that went from one at the same address
        Ref<GameObject> folded;  // empty when nothing in the source folds
    };
    std::string foldedName_;
    std::unordered_map<const GameObject*, Entry> entries_;
};

// The shared look of a model whose parts were merged: one mesh in the model's space, the palette of the
// parts' colours, and the material that draws the mesh with it.
struct PaletteLook {
    std::shared_ptr<Mesh> mesh;
    std::unique_ptr<Texture> palette;
    std::unique_ptr<Material> material;
};

// Bakes `parts` (renderers under `model`, each with a mesh and one material of `shader` whose
// "_BaseColor" is its colour) into one look; the palette and material are named after the model.
PaletteLook BuildPaletteLook(GameObject& model, const std::vector<MeshRenderer*>& parts, Shader* shader);

// Takes the renderers and filters of `parts` away and shows `look` on a new child of `model` named `name`.
void ApplyPaletteLook(GameObject& model, const std::vector<MeshRenderer*>& parts, const PaletteLook& look,
                      const std::string& name);

}  // namespace engine
