#pragma once
// Marks a scene object that only debug builds show (the developer button): in any other build it is
// switched off as it is created, so that nothing on it can be reached. The same switch decides whether
// the diagnostics report runs.
#include "engine/core/Component.h"

namespace Velmor::Quenderholt {

class DebugBuildOnly : public engine::Component {
public:
    void Awake() override;
};

}  // namespace Velmor::Quenderholt
