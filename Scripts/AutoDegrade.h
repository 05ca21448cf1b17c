#pragma once
// Keeps a list of materials as a gradient of the first one: each further material is the first one's
// colour faded towards white, by a growing amount up to `maxFade` for the last. The gradient follows the
// source whenever its colour changes (the colour presets recolour it at every level load).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Material;
}

namespace Velmor::Quenderholt {

class AutoDegrade : public engine::Component {
public:
    std::vector<engine::Material*> materials;  // element 0 is the source
    float maxFade = 0.61f;

    void Fields(engine::FieldVisitor& v) override;
    void Update() override;

private:
    engine::Color lastKnownColor{0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace Velmor::Quenderholt
