#include "PassengerSpawnerZone.h"

#include "engine/core/GameObject.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(PassengerSpawnerZone);

int PassengerSpawnerZone::globalPassengersDeliveredCount_ = 0;

void PassengerSpawnerZone::Fields(engine::FieldVisitor& v) {
    v("passengerModelPrefabs", passengerModelPrefabs);
    v("zoneSize", zoneSize);
}

void PassengerSpawnerZone::InitializeZone(const SpawnerZoneConfig& config, const engine::Vector2& calculatedSize) {
    currentConfig_ = config;
    hasConfig_ = true;
    zoneSize = calculatedSize;
}

void PassengerSpawnerZone::ResetGlobalPassengerCount() { globalPassengersDeliveredCount_ = 0; }

}  // namespace Velmor::Quenderholt
