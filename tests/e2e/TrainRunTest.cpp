// The train in the real game scene on the shipped levels: it starts, runs on the rails to its first stopper and
// waits there; scripted path choices drive it round loops; wagons follow; it crashes into its own tail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "EmptyZones.h"
#include "TrainWorld.h"
#include "support/TrainProbe.h"

namespace Velmor::Quenderholt::e2e {
namespace {

// These runs are about the train's motion alone.
class TrainRun : public TrainWorld {
protected:
    EmptyZones emptyZones_;
};

TEST_F(TrainRun, EveryShippedLevelRunsOnTheRailsFromStopperToStopper) {
    const int count = ShippedLevelCount();
    ASSERT_GT(count, 0);
    for (int level = 0; level < count; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        TearDown();
        SetUp();
        TrainController* train = StartOnLevel(level);
        ASSERT_NE(train, nullptr);
        ASSERT_NE(FrontSensor(), nullptr);
        EXPECT_TRUE(train->IsActiveAndEnabled());

        // The start: on its first stopper, or running to it.
        ASSERT_TRUE(RunUntil(30.0, [&] { return Train()->IsWaitingAtStopper(); })) << TrainProbe(Train()).CurrentSpeed();
        ASSERT_NE(Train()->CurrentStopperRail(), nullptr);
        const engine::Vector3 at = Train()->transform()->Position();
        RunFor(2.0);
        EXPECT_TRUE(Train()->IsWaitingAtStopper());
        EXPECT_LT(engine::Math::Distance(Train()->transform()->Position(), at), 1e-3f) << "it waits";

        // Then four legs, each on the first path the stopper offers.
        for (int leg = 0; leg < 4; ++leg) {
            SCOPED_TRACE(testing::Message() << "leg " << leg << " from " << Describe(Train()->CurrentStopperRail()->transform()));
            const Leg result = DriveLeg('?');
            // A level whose goal the first legs meet (a Gold Rail level's coins) ends its run there.
            if (Train()->HasWon()) break;
            ASSERT_TRUE(result.reachedStopper) << "crashed " << Train()->IsCrashed() << " at "
                                               << Describe(Train()->transform());
            EXPECT_LT(result.worstOffRails, 0.45f);
            EXPECT_TRUE(result.skipped.empty()) << result.skipped.front();
        }
        EXPECT_EQ(log_->Count(engine::LogLevel::Error), 0) << (log_->Lines().empty() ? "" : log_->Lines()[0].text);
    }
}

// Scripted choices, given in turn at successive stoppers, drive the train round a loop: the first stopper
// comes round again, every leg stays on the rails, and the second lap passes the same rail pieces as the first.
TEST_F(TrainRun, ScriptedChoicesDriveRoundALoop) {
    struct Case {
        const char* level;
        const char* choices;  // cycled; '?' = the first path the stopper offers
    };
    for (Case c : {Case{"Level_01", "F"}, Case{"Level_01", "R"}, Case{"Level_02", "L"}, Case{"Level_02", "R"},
                   Case{"Level_10", "FRR"}}) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.choices);
        TearDown();
        SetUp();
        ASSERT_NE(StartOnLevel(LevelIndex(c.level)), nullptr);
        ASSERT_TRUE(RunUntil(30.0, [&] { return Train()->IsWaitingAtStopper(); }));
        std::vector<engine::Transform*> stoppers{Train()->CurrentStopperRail()->transform()};
        std::vector<size_t> contactsAt{TrainProbe(Train()).ContactLog().size()};
        std::vector<std::vector<engine::Transform*>> steered;
        const size_t n = std::strlen(c.choices);
        int lapEnd = -1;
        for (int leg = 0; leg < 24 && lapEnd < 0; ++leg) {
            SCOPED_TRACE(testing::Message() << "leg " << leg << " from " << Describe(stoppers.back()));
            const Leg result = DriveLeg(c.choices[static_cast<size_t>(leg) % n]);
            ASSERT_TRUE(result.reachedStopper) << "at " << Describe(Train()->transform());
            EXPECT_LT(result.worstOffRails, 0.45f);
            EXPECT_TRUE(result.skipped.empty()) << result.skipped.front();
            stoppers.push_back(result.stopper);
            contactsAt.push_back(TrainProbe(Train()).ContactLog().size());
            steered.push_back(result.steered);
            if (result.stopper == stoppers.front() && (leg + 1) % static_cast<int>(n) == 0) lapEnd = leg + 1;
        }
        ASSERT_GT(lapEnd, 0) << "no loop closed";
        // A second lap with the same choices passes the same pieces in the same order.
        for (int leg = 0; leg < lapEnd; ++leg) {
            const Leg result = DriveLeg(c.choices[static_cast<size_t>(leg) % n]);
            ASSERT_TRUE(result.reachedStopper);
            EXPECT_EQ(result.stopper, stoppers[static_cast<size_t>(leg) + 1]);
            // The very same pieces (not only pieces of the same names), steered to in the same order.
            EXPECT_EQ(result.steered, steered[static_cast<size_t>(leg)]) << "leg " << leg;
            EXPECT_LT(result.worstOffRails, 0.45f);
        }
        const auto& log = TrainProbe(Train()).ContactLog();
        const auto lap = static_cast<long>(contactsAt[static_cast<size_t>(lapEnd)]);
        const std::vector<std::string> first(log.begin() + static_cast<long>(contactsAt.front()), log.begin() + lap);
        const std::vector<std::string> second(log.begin() + lap, log.end());
        EXPECT_EQ(first, second);
        EXPECT_GE(first.size(), 8u);
    }
}

// A junction is entered by any of its ends: from the entry the swipe picks the way, from the others the one
// way leads back along the drawn track. These choices take Level_08's one-sided junctions (forward-left and
// forward-right) from each of their ends and by each of their ways, and every leg stays on the rails.
TEST_F(TrainRun, OneSidedJunctionsAreRunFromEveryEndAndByEveryWay) {
    const std::string choices = "FFLLRFFFRRRRLFLFFFF";
    ASSERT_NE(StartOnLevel(LevelIndex("Level_08")), nullptr);
    ASSERT_TRUE(RunUntil(30.0, [&] { return Train()->IsWaitingAtStopper(); }));
    std::set<std::string> junctionEnds;
    for (size_t leg = 0; leg < choices.size(); ++leg) {
        const engine::Transform* from = Train()->CurrentStopperRail()->transform();
        SCOPED_TRACE(testing::Message() << "leg " << leg << " " << choices[leg] << " from " << Describe(from));
        const std::string junction = from->Parent()->gameObject()->Name();
        if (junction.find("Forward") != std::string::npos) junctionEnds.insert(junction + "/" + from->gameObject()->Name());
        const Leg result = DriveLeg(choices[leg]);
        ASSERT_TRUE(result.reachedStopper) << "at " << Describe(Train()->transform());
        EXPECT_LT(result.worstOffRails, 0.45f);
        EXPECT_TRUE(result.skipped.empty()) << result.skipped.front();
    }
    EXPECT_EQ(junctionEnds.size(), 6u);
}

// Length along a recorded path from its newest point to the point nearest `p`; -1 when p is off the path.
float LengthBehindOnPath(const std::vector<HistoryPoint>& path, const engine::Vector3& p, float tolerance) {
    float walked = 0.0f;
    float best = -1.0f;
    float bestOff = tolerance;
    for (size_t i = path.size(); i-- > 1;) {
        const engine::Vector3 a = path[i].position, b = path[i - 1].position;
        const float s = engine::Math::Distance(a, b);
        const float t = s > 1e-5f ? engine::Math::Clamp01(glm::dot(p - a, b - a) / (s * s)) : 0.0f;
        const float off = engine::Math::Distance(engine::Math::Lerp(a, b, t), p);
        if (off < bestOff) {
            bestOff = off;
            best = walked + t * s;
        }
        walked += s;
    }
    return best;
}

TEST_F(TrainRun, WagonsAddedOneByOneFollowAtTheirSpacing) {
    ASSERT_NE(StartOnLevel(LevelIndex("Level_01")), nullptr);
    ASSERT_TRUE(RunUntil(30.0, [&] { return Train()->IsWaitingAtStopper(); }));
    for (int added = 1; added <= 4; ++added) {
        SCOPED_TRACE(testing::Message() << added << " wagons");
        Train()->AddNewWagon(false);
        ASSERT_EQ(Train()->TrainSegments().size(), static_cast<size_t>(added) + 1);
        ASSERT_TRUE(DriveLeg('?').reachedStopper) << "at " << Describe(Train()->transform());
        const auto& cars = Train()->TrainSegments();
        for (size_t k = 1; k < cars.size(); ++k) {
            SCOPED_TRACE(k);
            auto* wagon = cars[k]->GetComponent<WagonController>();
            ASSERT_NE(wagon, nullptr);
            const auto* leaderWagon = cars[k - 1]->GetComponent<WagonController>();
            const auto& path = leaderWagon ? leaderWagon->ownPositionHistory : TrainProbe(Train()).LocomotiveHistory();
            // On the leader's driven path, the spacing behind the leader's newest recorded point, which trails
            // the leader by at most the leader's last step (a car records its pose before it moves).
            const float behind = LengthBehindOnPath(path, cars[k]->Position(), 0.02f);
            ASSERT_GE(behind, 0.0f) << "off the leader's path at " << Describe(cars[k].Get());
            const float lag = engine::Math::Distance(cars[k - 1]->Position(), path.back().position);
            EXPECT_GE(wagon->followSpacing, behind - 0.06f);
            EXPECT_LE(wagon->followSpacing, behind + lag + 0.06f);
            EXPECT_GT(wagon->followSpacing, 0.5f);
        }
    }
}

// Level_01's forward choices run a figure of eight through its crossing: the locomotive crosses its own
// path half a lap after it last passed there. A wagon is added at every halt, as the passenger zones do,
// until the train is long enough for the locomotive to meet its own tail in the crossing.
TEST_F(TrainRun, ALongTrainMeetsItsTailAndLosesOnceOneAndAHalfSecondsLater) {
    ASSERT_NE(StartOnLevel(LevelIndex("Level_01")), nullptr);
    ASSERT_TRUE(RunUntil(30.0, [&] { return Train()->IsWaitingAtStopper(); }));
    int defeats = 0;
    float defeatAt = -1.0f;
    engine::Subscription<> defeat(LevelManager::OnLevelDefeatEvent, [&] {
        ++defeats;
        defeatAt = engine::Time::time();
    });
    float crashAt = -1.0f;
    int legs = 0;
    for (; legs < 60 && Train()->IsWaitingAtStopper(); ++legs) {
        Train()->AddNewWagon(false);
        const auto& cars = Train()->TrainSegments();
        cars.back()->gameObject()->SetName("Wagon_" + std::to_string(cars.size() - 1));
        Frames(1);
        ASSERT_FALSE(Train()->IsCrashed()) << "a wagon was placed on the locomotive's way (" << cars.size() - 1 << " wagons)";
        const Leg leg = DriveLeg('F');
        if (Train()->IsCrashed()) {
            crashAt = engine::Time::time();
            break;
        }
        ASSERT_TRUE(leg.reachedStopper) << "at " << Describe(Train()->transform());
        EXPECT_LT(leg.worstOffRails, 0.45f);
    }
    ASSERT_TRUE(Train()->IsCrashed()) << "never met its tail in " << legs << " legs";
    const size_t wagons = Train()->TrainSegments().size() - 1;
    EXPECT_GE(wagons, 8u) << "a train this short cannot reach round to its tail";

    // The contact is with one of the last cars, in the crossing, half a lap after the train passed it.
    ASSERT_EQ(log_->CountContaining("[LOCO] Crash: front sensor hit '"), 1);
    std::string hit;
    for (const auto& line : log_->Lines()) {
        const std::string key = "front sensor hit '";
        if (const size_t at = line.text.find(key); at != std::string::npos) {
            hit = line.text.substr(at + key.size(), line.text.find('\'', at + key.size()) - at - key.size());
        }
    }
    ASSERT_EQ(hit.rfind("Wagon_", 0), 0u) << hit;
    const size_t hitIndex = std::stoul(hit.substr(6));
    EXPECT_GE(hitIndex + 3, wagons) << hit << " of " << wagons << " wagons";
    auto* crossing = engine::FindObjectOfType<IntersectionManager>();
    ASSERT_NE(crossing, nullptr);
    EXPECT_LT(engine::Math::Distance(Train()->transform()->Position(), crossing->transform()->Position()), 1.5f);

    EXPECT_EQ(defeats, 0);
    RunFor(4.0);
    EXPECT_EQ(defeats, 1);
    EXPECT_NEAR(defeatAt - crashAt, 1.5f, 2.0f / 60.0f);
}

// The same level and the same choices give the same contacts and the same final pose, run after run.
TEST_F(TrainRun, RunsAreDeterministic) {
    struct Outcome {
        std::vector<std::string> contacts;
        engine::Vector3 position{0.0f};
        engine::Quaternion rotation{1, 0, 0, 0};
    };
    auto run = [&] {
        TearDown();
        SetUp();
        Outcome o;
        if (!StartOnLevel(LevelIndex("Level_01"))) return o;
        RunUntil(30.0, [&] { return Train()->IsWaitingAtStopper(); });
        Train()->AddNewWagons(3, false);
        for (char choice : std::string("FRF?")) {
            if (!Train()->IsWaitingAtStopper()) break;
            DriveLeg(choice);
        }
        RunFor(0.7);
        o.contacts = TrainProbe(Train()).ContactLog();
        o.position = Train()->transform()->Position();
        o.rotation = Train()->transform()->Rotation();
        return o;
    };
    const Outcome a = run();
    const Outcome b = run();
    ASSERT_FALSE(a.contacts.empty());
    EXPECT_EQ(a.contacts, b.contacts);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.rotation, b.rotation);
}

}  // namespace
}  // namespace Velmor::Quenderholt::e2e
