// How the locomotive turns towards its steering target: a target almost straight behind is not turned to,
// the pitch aims at the rail's height but no steeper than the climb limit, and a slow train still turns at
// the rate of speed 1.
#include <cmath>

#include "TrainTestSupport.h"
#include "TrainTestWorld.h"
#include "support/TrainProbe.h"

namespace Velmor::Quenderholt::traintest {
namespace {

using engine::Vector3;

// A locomotive at the origin facing +Z with no rail under its sensor, given one target to steer to.
class TrainSteering : public TrainWorld {
protected:
    TrainController* SteerFromRestTo(const Vector3& target) {
        TrainController* t = Loco();
        Frames(1);
        t->OnFrontSensorEnter(Piece("Target", target)->transform());
        return t;
    }
    static Vector3 Heading(TrainController* t) { return Facing(t->GetComponent<engine::Rigidbody>()->Rotation()); }
};

TEST_F(TrainSteering, TheTurnSkipsATargetAlmostBehindAndClampsThePitchToTheClimbLimit) {
    struct Case {
        const char* name;
        Vector3 target;
        Vector3 heading;
    };
    // The rail sits 0.5 above the pivot; a target 2 ahead and 1.5 up is a slope of 0.5, 3 up would be 1.25.
    const Case cases[] = {
        {"climb within the limit", {0, 1.5f, 2}, glm::normalize(Vector3(0, 0.5f, 1))},
        {"climb beyond the limit", {0, 3.0f, 2}, glm::normalize(Vector3(0, 1, 1))},
        {"almost behind", {0.1f, 0.5f, -2}, {0, 0, 1}},
        {"150 degrees round", {1.0f, 0.5f, -1.7320508f}, {0.5f, 0, -0.8660254f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TrainController* t = SteerFromRestTo(c.target);
        t->railNodeHeightAboveTrainPivot = 0.5f;
        t->turnDegreesPerSecondAtReferenceSpeed = 1e6f;  // the whole turn in one step
        Steps(3);
        EXPECT_TRUE(Near(Heading(t), c.heading, 0.01f));
    }
}

TEST_F(TrainSteering, BelowSpeedOneTheTurnRateIsThatOfSpeedOne) {
    TrainController* t = SteerFromRestTo({2, 0, 0});
    // Ten steps from standstill (the speed never passes 0.2) at 900 x 1 / 10 degrees a second: 18 degrees.
    Steps(10);
    ASSERT_LT(TrainProbe(t).CurrentSpeed(), 0.25f);
    const Vector3 h = Heading(t);
    const float turned = std::atan2(h.x, h.z) * engine::Math::Rad2Deg;
    EXPECT_NEAR(turned, 18.0f, 1.9f);
}

}  // namespace
}  // namespace Velmor::Quenderholt::traintest
