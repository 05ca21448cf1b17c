/*
 * Creates single Rails objects in the scene and checks vectors and rotations with a tolerance or
 * for finite values. The functions share no state, so a test can call them in whatever order it
 * likes.
 */
#pragma once
// Helpers shared by the train tests: rail pieces placed by hand and pose checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Rails.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt::traintest {

// The piece gets no collider and no parent. The returned pointer belongs to the new game object
// and ends with it.
inline Rails* Piece(Rails::RailType type, const engine::Vector3& at, std::string name = "Rail") {
    engine::GameObject* go = engine::GameObject::Create(std::move(name));
    go->transform()->SetPosition(at);
    Rails* r = go->AddComponent<Rails>();
    r->railType = type;
    return r;
}

// The tolerance applies per axis, not to the distance: being 0.0009 off on all three axes passes
// at the default 0.001, though the points are about 0.0016 apart. A NaN component fails, since its
// comparison is false.
inline ::testing::AssertionResult Near(const engine::Vector3& actual, const engine::Vector3& expected,
                                       float tol = 1e-3f) {
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), engine::Vector3(tol)))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

inline bool Finite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(const engine::Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The forward axis of a rotation.
inline engine::Vector3 Facing(const engine::Quaternion& q) { return q * engine::kForward; }

}  // namespace Velmor::Quenderholt::traintest
