// The shipped locomotive and wagons driven round a shipped level's tight curves: no car ever runs into the one
// ahead of it, also on the inside of a quarter turn one tile across.
#include <algorithm>
#include <array>
#include <cmath>

#include "LevelPlay.h"
#include "engine/render/MeshRenderer.h"

namespace Velmor::Quenderholt::e2e {
namespace {

// A car's outline seen from above, in its own axes: how far its model reaches ahead of and behind its pivot,
// and to each side.
struct Footprint {
    float front = 0.0f, back = 0.0f, halfWidth = 0.0f;
};

// Measured while the car faces along a world axis, so that the renderers' world boxes are exact.
Footprint Measure(const engine::Transform* car) {
    Footprint f;
    const engine::Vector3 forward = car->Forward(), right = car->Right(), at = car->Position();
    for (const engine::MeshRenderer* r : car->gameObject()->GetComponentsInChildren<engine::MeshRenderer>()) {
        if (r->gameObject()->Name().find("Sensor") != std::string::npos) continue;
        const engine::Bounds b = r->bounds();
        for (int i = 0; i < 8; ++i) {
            const engine::Vector3 corner = b.center + engine::Vector3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1) * b.extents;
            f.front = std::max(f.front, glm::dot(corner - at, forward));
            f.back = std::max(f.back, -glm::dot(corner - at, forward));
            f.halfWidth = std::max(f.halfWidth, std::fabs(glm::dot(corner - at, right)));
        }
    }
    return f;
}

using Corners = std::array<engine::Vector2, 4>;
Corners Outline(const engine::Transform* car, const Footprint& f) {
    const engine::Vector3 p = car->Position(), fw = car->Forward(), rt = car->Right();
    const engine::Vector2 c{p.x, p.z}, a{fw.x, fw.z}, b{rt.x, rt.z};
    return {c + a * f.front + b * f.halfWidth, c + a * f.front - b * f.halfWidth, c - a * f.back - b * f.halfWidth,
            c - a * f.back + b * f.halfWidth};
}
// How deep two outlines overlap (separating axes); 0 or less when they are apart.
float Overlap(const Corners& p, const Corners& q) {
    float depth = 1e9f;
    for (const Corners* shape : {&p, &q}) {
        for (int e = 0; e < 2; ++e) {
            engine::Vector2 axis = (*shape)[static_cast<size_t>(e + 1)] - (*shape)[static_cast<size_t>(e)];
            axis = axis / std::max(glm::length(axis), 1e-6f);
            float p0 = 1e9f, p1 = -1e9f, q0 = 1e9f, q1 = -1e9f;
            for (const auto& v : p) p0 = std::min(p0, glm::dot(v, axis)), p1 = std::max(p1, glm::dot(v, axis));
            for (const auto& v : q) q0 = std::min(q0, glm::dot(v, axis)), q1 = std::max(q1, glm::dot(v, axis));
            depth = std::min(depth, std::min(p1, q1) - std::max(p0, q0));
        }
    }
    return depth;
}

class WagonClearance : public LevelPlay {};

TEST_F(WagonClearance, NoCarRunsIntoTheOneAheadOnTightCurves) {
    const int level = LevelIndex("Level_02");
    ASSERT_GE(level, 0);
    std::vector<Footprint> footprints;
    float deepest = 0.0f;
    int curveFrames = 0;
    PlayLevel(level, "R", 20.0, true, 0.0, [&] {
        TrainController* train = Train();
        if (!train || train->IsCrashed() || train->HasWon()) return;
        const auto& cars = train->TrainSegments();
        if (footprints.empty()) {
            train->AddNewWagons(3, false);
            for (const auto& car : train->TrainSegments()) footprints.push_back(Measure(car.Get()));
            return;
        }
        for (size_t i = 1; i < cars.size() && i < footprints.size(); ++i) {
            const float turned = std::fabs(glm::dot(cars[i - 1]->Forward(), cars[i]->Right()));
            if (turned > 0.3f) ++curveFrames;  // the two cars stand at an angle: a curve between them
            deepest = std::max(deepest, Overlap(Outline(cars[i - 1].Get(), footprints[i - 1]), Outline(cars[i].Get(), footprints[i])));
        }
    });
    ASSERT_EQ(footprints.size(), 4u);
    EXPECT_GT(footprints[0].front + footprints[0].back, 0.5f);  // the locomotive's model was measured
    EXPECT_GT(curveFrames, 30) << "the train never took a curve";
    // Not even the roofs' overhang meets the car ahead by more than a hair (it met it by a tenth of a tile).
    EXPECT_LT(deepest, 0.05f);
}

}  // namespace
}  // namespace Velmor::Quenderholt::e2e
