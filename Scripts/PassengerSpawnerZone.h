#pragma once
// A passenger zone: one connected area of passenger-spawner cells, built whole by the level builder.
#include "engine/core/Component.h"

namespace Velmor::Quenderholt {

class PassengerSpawnerZone : public engine::Component {
public:
    // A zone edge in the zone's local axes; also the index of every per-side array and count.
    enum class PickupSide : int {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };

    static constexpr int SideCount = 4;
};

}  // namespace Velmor::Quenderholt
