#pragma once
// A passenger zone: one connected area of passenger-spawner cells, built whole by the level builder.
#include <array>
#include <vector>

#include "LevelData.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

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

    // The passenger models the zone spawns from (replaced by the Passengers catalogue's when it spawns).
    std::vector<engine::Ref<engine::GameObject>> passengerModelPrefabs;
    // The zone's extent in world units: x along its X axis, y along its Z axis.
    engine::Vector2 zoneSize{0.0f, 0.0f};

    void Fields(engine::FieldVisitor& v) override;

    // Takes the zone's settings and size. For now that is all: the sides, the rail cache and the passengers
    // come with the zones' own work.
    void InitializeZone(const SpawnerZoneConfig& config, const engine::Vector2& calculatedSize);
    const SpawnerZoneConfig* CurrentConfig() const { return hasConfig_ ? &currentConfig_ : nullptr; }
    // The zone's passengers not yet delivered (waiting or in flight), per side; a continue keeps them.
    std::array<int, SideCount> GetRemainingPassengersBySide() const { return remainingBySide_; }
    void SetRemainingPassengersBySide(const std::array<int, SideCount>& counts) { remainingBySide_ = counts; }

    // Every level load starts the shared delivery counter again.
    static void ResetGlobalPassengerCount();
    static int GlobalPassengersDeliveredCount() { return globalPassengersDeliveredCount_; }

private:
    SpawnerZoneConfig currentConfig_;
    bool hasConfig_ = false;
    std::array<int, SideCount> remainingBySide_{};
    static int globalPassengersDeliveredCount_;
};

}  // namespace Velmor::Quenderholt
