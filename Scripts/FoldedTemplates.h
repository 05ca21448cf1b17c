#pragma once
// Level pieces are built of many small parts that only draw (rail bars, sleepers, river banks, ground tiles),
// and copying each as an object of its own on every level load costs more than the rest of the piece. A
// folded template is a copy of a piece's template, kept in the template store, in which the plain mesh parts
// under each parent that share a material list and layer are one object with one mesh. The mesh is shared by
// every copy of the piece, so the renderer also draws all of them as one batch per material.
#include <memory>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace Velmor::Quenderholt {

class FoldedTemplates {
public:
    static constexpr const char* FoldedObjectName = "Folded_Parts";

    FoldedTemplates() = default;
    FoldedTemplates(const FoldedTemplates&) = delete;
    FoldedTemplates& operator=(const FoldedTemplates&) = delete;
    ~FoldedTemplates();

    // What to instantiate in place of `source`: its folded copy, made on first use, or `source` itself when
    // nothing in it folds or it is not in the template store. Templates stand still once loaded, so a copy
    // is made again only when its template or the copy itself has gone (the store cleared).
    const engine::GameObject* For(const engine::GameObject* source);

    // Folds `root`'s tree in place. A part folds when it is exactly a Transform, a MeshFilter with a mesh and
    // a MeshRenderer, has no children, is active with both components enabled and the default tag, draws no
    // transparent material, and nothing in the tree refers to it or its components. Under each parent the
    // parts of one material list and layer become one child named "Folded_Parts", after the parent's other
    // children; a part alone in its group stays as it is. Returns whether anything folded.
    static bool Fold(engine::GameObject& root);

private:
    struct Entry {
        engine::Ref<engine::GameObject> source;  // to tell a template that went from one at the same address
        engine::Ref<engine::GameObject> folded;  // empty when nothing in the source folds
    };
    std::unordered_map<const engine::GameObject*, Entry> entries_;
};

}  // namespace Velmor::Quenderholt
