#pragma once
// A coin of a Gold Rail level, as the level builder leaves it on the coin piece's root: its goal units, its
// cell and whether it is an overlay of that cell. The pickup behaviour comes with the coin pickups.
#include "engine/core/Component.h"

namespace Velmor::Quenderholt {

class CoinsSpawner : public engine::Component {
public:
    int fillAmount = 1;
    int gridIndex = -1;
    bool isOverlayCoin = false;

    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Velmor::Quenderholt
