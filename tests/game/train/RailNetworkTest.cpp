// The rail graph: how it links the pieces, the radius it picks, and the pose a distance behind a position.
#include <gtest/gtest.h>

#include <algorithm>

#include "RailNetwork.h"
#include "TrainTestSupport.h"
#include "support/EngineFixture.h"

namespace Velmor::Quenderholt {
namespace {

using engine::Quaternion;
using engine::Vector3;
using RailType = Rails::RailType;
using traintest::Facing;
using traintest::Finite;
using traintest::Near;
using traintest::Piece;

class RailGraph : public testing_support::EngineFixture {
public:
    // Normal pieces from `from`, `count` of them, `step` apart.
    void Line(const Vector3& from, const Vector3& step, int count) {
        for (int i = 0; i < count; ++i) Piece(RailType::Normal, from + step * static_cast<float>(i));
    }
    struct Pose {
        bool ok;
        Vector3 position;
        Quaternion rotation;
    };
    Pose Behind(const Vector3& at, const Vector3& heading, float distance) const {
        Pose p{};
        p.ok = graph_.TryGetPositionBehind(at, heading, distance, p.position, p.rotation);
        return p;
    }

    RailNetwork graph_;
};

TEST_F(RailGraph, WithoutRailsNothingIsBuiltAndQueriesFallBackStraightBack) {
    graph_.Build(0.0f);
    EXPECT_FALSE(graph_.IsBuilt());
    const Pose p = Behind({1, 0, 2}, {0, 0, 2}, 3.0f);
    EXPECT_FALSE(p.ok);
    EXPECT_TRUE(Near(p.position, {1, 0, -1}));
    EXPECT_TRUE(Near(Facing(p.rotation), {0, 0, 1}));

    // A heading too short to trust means world forward.
    const Pose q = Behind({0, 0, 0}, {0.001f, 0, 0}, 1.0f);
    EXPECT_TRUE(Near(q.position, {0, 0, -1}));
}

TEST_F(RailGraph, OnePieceUsesRadiusOneAndAWalkPastItContinuesStraightOn) {
    Piece(RailType::Normal, {0, 0, 0});
    graph_.Build(0.0f);
    ASSERT_TRUE(graph_.IsBuilt());
    EXPECT_FLOAT_EQ(graph_.ConnectDistance(), 1.0f);

    const Pose p = Behind({0, 0, 1}, {0, 0, 1}, 3.0f);
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(Near(p.position, {0, 0, -2}));
    EXPECT_TRUE(Near(Facing(p.rotation), {0, 0, 1}));
}

TEST_F(RailGraph, RegularGridLinksSideAndDiagonalNeighboursOnly) {
    for (int x = 0; x < 4; ++x) {
        for (int z = 0; z < 4; ++z) Piece(RailType::Normal, {static_cast<float>(x), 0, static_cast<float>(z)});
    }
    graph_.Build(0.0f);
    EXPECT_NEAR(graph_.ConnectDistance(), 1.6f, 1e-5f);

    // An inner piece: 8 neighbours, none two steps away.
    engine::Transform* inner = nullptr;
    for (Rails* r : engine::FindObjectsOfType<Rails>(true)) {
        if (Near(r->transform()->Position(), {1, 0, 1}, 1e-6f)) inner = r->transform();
    }
    ASSERT_NE(inner, nullptr);
    const auto neighbours = graph_.NeighboursOf(inner);
    EXPECT_EQ(neighbours.size(), 8u);
    for (engine::Transform* n : neighbours) EXPECT_LE(engine::Math::Distance(n->Position(), {1, 0, 1}), 1.5f);
}

TEST_F(RailGraph, RadiusEstimateAndGrowth) {
    struct Case {
        const char* name;
        void (*layout)(RailGraph&);
        float manual;
        float expected;
    };
    const Case cases[] = {
        // A manual radius is used as given, however fragmented the graph.
        {"manual", [](RailGraph& g) { g.Line({0, 0, 0}, {0, 0, 5}, 4); }, 0.7f, 0.7f},
        // A few pieces doubled on the same spot do not shrink the radius: the first jump in the sorted nearest
        // distances picks the real spacing.
        {"doubled pieces",
         [](RailGraph& g) {
             g.Line({0, 0, 0}, {0, 0, 1}, 6);
             g.Line({0.001f, 0, 0}, {0, 0, 1}, 2);
         },
         0.0f, 1.6f},
        // Two lines of 10 with a gap of 2.5: the radius grows 1.6 -> 2.4 -> 3.6 until one part holds 95 %.
        {"grows over a gap",
         [](RailGraph& g) {
             g.Line({0, 0, 0}, {0, 0, 1}, 10);
             g.Line({0, 0, 11.5f}, {0, 0, 1}, 10);
         },
         0.0f, 3.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Rails* r : engine::FindObjectsOfType<Rails>(true)) engine::DestroyImmediate(r->gameObject());
        c.layout(*this);
        graph_.Build(c.manual);
        EXPECT_NEAR(graph_.ConnectDistance(), c.expected, 1e-4f);
    }
}

TEST_F(RailGraph, StoppersLinkToTheirPathTargetsOnlyAndInactivePiecesCount) {
    Rails* a = Piece(RailType::Stopper, {0, 0, 0});
    Rails* b = Piece(RailType::Stopper, {0, 0, 0.5f});
    engine::GameObject* target = engine::GameObject::Create("PathForward");  // not a rail piece itself
    target->transform()->SetPosition({3, 0, 0});
    a->pathForward = target->transform();
    Rails* off = Piece(RailType::Normal, {0, 0, -0.5f});
    off->gameObject()->SetActive(false);

    graph_.Build(1.0f);
    EXPECT_EQ(graph_.NodeCount(), 4u);
    const auto ofA = graph_.NeighboursOf(a->transform());
    EXPECT_NE(std::find(ofA.begin(), ofA.end(), target->transform()), ofA.end());
    EXPECT_EQ(std::find(ofA.begin(), ofA.end(), b->transform()), ofA.end());
    // The inactive Normal piece links by distance to both stoppers.
    const auto ofOff = graph_.NeighboursOf(off->transform());
    EXPECT_EQ(ofOff.size(), 2u);
}

TEST_F(RailGraph, PoseBehindAlongAStraightTrack) {
    Line({0, 0, 0}, {0, 0, 0.5f}, 11);  // z = 0 .. 5
    graph_.Build(0.0f);

    struct Case {
        float distance;
        Vector3 expected;
    };
    // From z = 5.2 heading +z: the nearest node behind is z = 5 (0.2 away).
    for (Case c : {Case{0.1f, {0, 0, 5.1f}}, Case{0.2f, {0, 0, 5.0f}}, Case{2.2f, {0, 0, 3.0f}},
                   Case{4.95f, {0, 0, 0.25f}}}) {
        SCOPED_TRACE(c.distance);
        const Pose p = Behind({0, 0, 5.2f}, {0, 0, 1}, c.distance);
        ASSERT_TRUE(p.ok);
        EXPECT_TRUE(Near(p.position, c.expected));
        EXPECT_TRUE(Near(Facing(p.rotation), {0, 0, 1}, 1e-3f));
    }
}

TEST_F(RailGraph, DeadEndBehindContinuesOnTheLastSegmentFacingTheTrain) {
    Line({0, 0, 0}, {0, 0, 0.5f}, 5);  // z = 0 .. 2
    graph_.Build(0.0f);
    const Pose p = Behind({0, 0, 2.2f}, {0, 0, 1}, 5.0f);
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(Near(p.position, {0, 0, -2.8f}));
    EXPECT_TRUE(Near(Facing(p.rotation), {0, 0, 1}));
}

TEST_F(RailGraph, RoundsACornerAlongTheRails) {
    // An L: up the z axis to the corner at the origin, then out along +x. The train is on the z leg.
    Line({0, 0, 0.5f}, {0, 0, 0.5f}, 8);  // z = 0.5 .. 4
    Line({0, 0, 0}, {0.5f, 0, 0}, 7);     // x = 0 .. 3
    graph_.Build(0.0f);

    const Pose p = Behind({0, 0, 4.2f}, {0, 0, 1}, 0.2f + 4.0f + 1.5f);
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(Near(p.position, {1.5f, 0, 0}));
    EXPECT_TRUE(Near(Facing(p.rotation), {-1, 0, 0}, 1e-3f));

    // At the corner itself the car faces the average of the two legs.
    const Pose corner = Behind({0, 0, 4.2f}, {0, 0, 1}, 4.2f);
    ASSERT_TRUE(corner.ok);
    EXPECT_TRUE(Near(corner.position, {0, 0, 0}));
    EXPECT_TRUE(Near(Facing(corner.rotation), engine::Math::Normalized(Vector3{-1, 0, 1}), 1e-3f));
}

TEST_F(RailGraph, CoincidentPiecesAndDegeneratePathsNeverGiveNaN) {
    Line({0, 0, 0}, {0, 0, 0.5f}, 6);
    Piece(RailType::Normal, {0, 0, 1.0f});  // doubled on the same spot
    Rails* stopper = Piece(RailType::Stopper, {0, 0, 2.5f});
    stopper->pathForward = stopper->transform();  // a path that leads nowhere
    engine::GameObject* samePlace = engine::GameObject::Create("PathRight");
    samePlace->transform()->SetPosition({0, 0, 2.5f});
    stopper->pathRight = samePlace->transform();
    graph_.Build(0.0f);

    for (float d : {0.0f, 0.3f, 1.5f, 2.5f, 4.0f, 40.0f}) {
        SCOPED_TRACE(d);
        for (const Vector3& at : {Vector3{0, 0, 2.5f}, Vector3{0, 0, 2.7f}}) {
            const Pose p = Behind(at, {0, 0, 1}, d);
            EXPECT_TRUE(p.ok);
            EXPECT_TRUE(Finite(p.position));
            EXPECT_TRUE(Finite(p.rotation));
            EXPECT_LE(p.position.z, at.z + 1e-4f);
        }
    }
}

TEST_F(RailGraph, NegativeOrNaNDistanceIsTreatedAsZeroWithOneWarning) {
    Line({0, 0, 0}, {0, 0, 0.5f}, 4);
    graph_.Build(0.0f);
    engine::LogCapture log;
    for (float d : {-1.0f, std::nanf(""), -5.0f}) {
        const Pose p = Behind({0, 0, 1.7f}, {0, 0, 1}, d);
        EXPECT_TRUE(Finite(p.position));
        EXPECT_TRUE(Near(p.position, {0, 0, 1.7f}));
    }
    EXPECT_EQ(log.CountContaining("[RailNetwork]"), 1);
}

}  // namespace
}  // namespace Velmor::Quenderholt
