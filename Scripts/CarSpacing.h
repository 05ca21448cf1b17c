#pragma once
// The lengths the train spaces its cars by: each car's length along its forward, measured once from its mesh
// renderers (a wagon template through a probe copy, measured once per template), and the recorded path a car
// leaves behind, from which the car behind it is placed.
#include <string_view>
#include <unordered_map>
#include <vector>

#include "WagonController.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace Velmor::Quenderholt {

class CarSpacing {
public:
    // The extent of the car's active mesh renderers' bounds along its forward, children named "Sensor" left
    // out; `fallbackLength` when nothing of it measures more than 0.05.
    static float MeasureLength(engine::GameObject* car, float fallbackLength);
    // The recorded path of a car of the train: the locomotive's own, or the wagon's; null for anything else.
    static const std::vector<HistoryPoint>* HistoryOf(engine::Transform* car, const engine::Transform* locomotive,
                                                      const std::vector<HistoryPoint>& locomotiveHistory);

    // `value` when it is a positive finite length, else `fallback`; the first fall-back is reported once,
    // naming `owner`.
    float Usable(float value, float fallback, std::string_view what, std::string_view owner);

    // The locomotive's length, measured on first use.
    float LocomotiveLength(engine::GameObject* locomotive, float fallbackLength);
    // A template's measured length, when it was measured before.
    const float* PrefabLength(const engine::GameObject* prefab) const;
    void RememberPrefabLength(const engine::GameObject* prefab, float length) { prefabLengths_[prefab] = length; }

private:
    std::unordered_map<const engine::GameObject*, float> prefabLengths_;
    float locomotiveLength_ = -1.0f;
    bool warnedBadLength_ = false;
};

}  // namespace Velmor::Quenderholt
