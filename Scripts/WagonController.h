#pragma once
// A wagon of the train. Only its identity is needed so far: the level flow destroys every wagon before a
// rebuild. Following and placing come with the wagons' own work.
#include "engine/core/Component.h"

namespace Velmor::Quenderholt {

class WagonController : public engine::Component {
public:
    void Fields(engine::FieldVisitor&) override {}
};

}  // namespace Velmor::Quenderholt
