#pragma once
// The locomotive's skins: one model copy per skin of the catalogue under the train (null where a skin has no
// model), of which one is shown, and the pair last asked for. A pair asked for before the train's set-up
// (the level's forced skins, the spawner's pair) stands; only a train nobody skinned wears the saved selection.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace Velmor::Quenderholt {

struct TrainSkinState {
    std::vector<engine::Ref<engine::GameObject>> models;
    int requestedLocomotive = -1;  // as asked for, before clamping; -1 before any request
    int requestedWagon = -1;
    bool requested = false;

    void Request(int locomotive, int wagon) {
        requestedLocomotive = locomotive;
        requestedWagon = wagon;
        requested = true;
    }
    // The model shown now, if any.
    engine::GameObject* ShownModel() const {
        for (const auto& model : models) {
            if (model && model->ActiveInHierarchy()) return model.Get();
        }
        return nullptr;
    }
};

}  // namespace Velmor::Quenderholt
