/*
 * Car lengths come from projecting mesh bounds onto the car's forward axis. The locomotive's is
 * cached here, while template lengths are stored by the caller and looked up later. Lengths that
 * cannot be used give way to a fallback, with one warning per CarSpacing object.
 */
#include "CarSpacing.h"

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"

namespace Velmor::Quenderholt {

namespace {

// Matches the word anywhere in the object's own name; a renderer under a sensor but named
// otherwise still counts.
bool NamedSensor(const engine::GameObject* go) { return go->Name().find("Sensor") != std::string::npos; }

}  // namespace

float CarSpacing::MeasureLength(engine::GameObject* car, float fallbackLength) {
    if (!car) return fallbackLength;
    std::vector<engine::MeshRenderer*> renderers = car->GetComponentsInChildren<engine::MeshRenderer>(false);
    const engine::Vector3 f = car->transform()->Forward();
    const engine::Vector3 o = car->transform()->Position();
    float lowest = 0.0f, highest = 0.0f;
    bool counted = false;
    for (engine::MeshRenderer* r : renderers) {
        // Particle effects draw through their own component, never a mesh renderer, so they count for nothing.
        if (NamedSensor(r->gameObject())) continue;
        const engine::Bounds b = r->bounds();
        for (int corner = 0; corner < 8; ++corner) {
            const engine::Vector3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
            // Bits 0 to 2 of `corner` pick the signs of x, y and z, so 5 gives (+, -, +). Corners
            // projecting from -1.5 to 2.5 make a length of 4.
            const float projection = glm::dot(f, b.center + sign * b.extents - o);
            lowest = counted ? std::min(lowest, projection) : projection;
            highest = counted ? std::max(highest, projection) : projection;
            counted = true;
        }
    }
    // The negated comparison is also true for NaN, which therefore ends at the fallback.
    if (!counted || !(lowest <= highest)) return fallbackLength;
    const float length = highest - lowest;
    return length > 0.05f ? length : fallbackLength;
}

const std::vector<HistoryPoint>* CarSpacing::HistoryOf(engine::Transform* car, const engine::Transform* locomotive,
                                                       const std::vector<HistoryPoint>& locomotiveHistory) {
    if (!car) return nullptr;
    if (car == locomotive) return &locomotiveHistory;
    if (WagonController* wagon = car->GetComponent<WagonController>()) return &wagon->ownPositionHistory;
    return nullptr;
}

float CarSpacing::Usable(float value, float fallback, std::string_view what, std::string_view owner) {
    if (std::isfinite(value) && value > 0.0f) return value;
    if (!warnedBadLength_) {
        warnedBadLength_ = true;
        engine::Log::Warning("[LOCO] '{}': {} {} is not a usable length; using {}.", owner, what, value, fallback);
    }
    return fallback;
}

float CarSpacing::LocomotiveLength(engine::GameObject* locomotive, float fallbackLength) {
    // A negative value means not measured yet. A fallback result is cached too, so later calls
    // ignore their `fallbackLength`.
    if (locomotiveLength_ < 0.0f) locomotiveLength_ = MeasureLength(locomotive, fallbackLength);
    return Usable(locomotiveLength_, 1.0f, "locomotive length", locomotive->Name());
}

const float* CarSpacing::PrefabLength(const engine::GameObject* prefab) const {
    auto it = prefabLengths_.find(prefab);
    // Null means never measured; `find` keeps the lookup from inserting an entry.
    return it == prefabLengths_.end() ? nullptr : &it->second;
}

}  // namespace Velmor::Quenderholt
