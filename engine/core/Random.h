#pragma once
// Seedable pseudo-random numbers (xoshiro128**), the same sequence on every platform for one seed.
#include "engine/core/Math.h"

#include <cstdint>

namespace engine {

class Random {
public:
    static void InitState(uint32_t seed);
    static int Range(int minInclusive, int maxExclusive);  // returns min when max <= min
    static float Range(float minInclusive, float maxInclusive);
    static float Value();                                    // [0, 1]
    static Vector2 InsideUnitCircle();
    static Vector3 InsideUnitSphere();
    static uint32_t NextUInt();
};

}  // namespace engine
