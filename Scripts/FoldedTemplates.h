#pragma once
// Level pieces are built of many small parts that only draw (rail bars, sleepers, river banks, ground tiles),
// and copying each as an object of its own on every level load costs more than the rest of the piece. The
// level builder places folded templates instead: copies of the pieces' templates in which the plain mesh
// parts are batched (engine/render/StaticBatching.h), under the name "Folded_Parts".
#include "engine/render/StaticBatching.h"

namespace Velmor::Quenderholt {

class FoldedTemplates : public engine::BatchedTemplates {
public:
    static constexpr const char* FoldedObjectName = "Folded_Parts";

    FoldedTemplates() : BatchedTemplates(FoldedObjectName) {}

    // Folds `root`'s tree in place, as the level's folded templates are; returns whether anything folded.
    static bool Fold(engine::GameObject& root) { return engine::FoldPlainMeshParts(root, FoldedObjectName); }
};

}  // namespace Velmor::Quenderholt
