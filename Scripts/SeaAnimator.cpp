/*
 * Drives one shared wave position and derives the local Z of the pieces from it. Start draws the
 * wave's place, its speed and the offsets; Update then moves the wave by frame time, turns it at a
 * bound and hands over to PlacePieces. X and Y keep the values they have.
 */
#include "SeaAnimator.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(SeaAnimator);

void SeaAnimator::Fields(engine::FieldVisitor& v) {
    v("seaObjects", seaObjects);
    v("maxZ", maxZ);
    v("minZ", minZ);
    v("minSpeed", minSpeed);
    v("maxSpeed", maxSpeed);
    v("cohesionSpread", cohesionSpread);
}

void SeaAnimator::Start() {
    if (seaObjects.empty()) return;
    waveZ = engine::Random::Range(minZ, maxZ);
    waveSpeed = engine::Random::Range(minSpeed, maxSpeed);
    waveDirection = -1;
    objectOffsets.assign(seaObjects.size(), 0.0f);
    for (size_t i = 0; i < seaObjects.size(); ++i) {
        if (seaObjects[i]) objectOffsets[i] = engine::Random::Range(-cohesionSpread, cohesionSpread);
    }
    PlacePieces();
}

void SeaAnimator::Update() {
    if (seaObjects.empty()) return;
    waveZ += waveSpeed * static_cast<float>(waveDirection) * engine::Time::deltaTime();
    if (waveZ <= minZ) {
        // Putting the wave back on the bound drops the overshoot, so the new leg starts exactly
        // there.
        waveZ = minZ;
        waveDirection = 1;
        waveSpeed = engine::Random::Range(minSpeed, maxSpeed);
    } else if (waveZ >= maxZ) {
        waveZ = maxZ;
        waveDirection = -1;
        waveSpeed = engine::Random::Range(minSpeed, maxSpeed);
    }
    PlacePieces();
}

void SeaAnimator::PlacePieces() {
    // The offsets were sized at the start; pieces added to the list later stand still.
    const size_t count = std::min(seaObjects.size(), objectOffsets.size());
    for (size_t i = 0; i < count; ++i) {
        engine::Transform* piece = seaObjects[i].Get();
        if (!piece) continue;
        engine::Vector3 position = piece->LocalPosition();
        // Near a bound the spread flattens: with the wave at 1.9, an offset of 0.3 and a maxZ of
        // 2, the piece stops at 2.
        position.z = engine::Math::Clamp(waveZ + objectOffsets[i], minZ, maxZ);
        piece->SetLocalPosition(position);
    }
}

}  // namespace Velmor::Quenderholt
