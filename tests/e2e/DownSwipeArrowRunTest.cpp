// Level_04 is the first level whose way on is a swipe down the screen (forward for a train heading down). At
// that stopper the forward arrow shows it plainly: it points down the screen, is drawn big enough to see at a
// glance, and neither the locomotive nor the stopper's own discs hide it.
#include <cmath>

#include "EmptyZones.h"
#include "Rails.h"
#include "ScreensWorld.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "support/OffscreenRenderer.h"

namespace Velmor::Quenderholt::e2e {
namespace {

class DownSwipeArrow : public ScreensWorld, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    // How many pixels `object` changes when it is shown.
    int PixelsOf(engine::GameObject* object, const std::string& file) {
        const bool was = object->ActiveSelf();
        object->SetActive(false);
        const std::vector<uint8_t> without = Shoot(file + "_without.png");
        object->SetActive(true);
        const std::vector<uint8_t> with = Shoot(file + ".png");
        object->SetActive(was);
        int n = 0;
        for (size_t i = 0; i + 3 < with.size(); i += 4) {
            n += std::abs(with[i] - without[i]) + std::abs(with[i + 1] - without[i + 1]) + std::abs(with[i + 2] - without[i + 2]) > 40;
        }
        return n;
    }
};

TEST_P(DownSwipeArrow, Level04sFirstDownSwipeIsShownByABigUnhiddenArrowPointingDown) {
    StartGame(GetParam().first, GetParam().second, 3);
    if (!render_) GTEST_SKIP() << "no GL context";
    ASSERT_TRUE(RunUntil(30.0, [&] { return Train() && Train()->IsWaitingAtStopper(); }));
    Train()->ExecutePathTransition(Train()->CurrentStopperRail()->pathRight.Get());  // the level's first choice
    RunFor(0.5);
    ASSERT_TRUE(RunUntil(30.0, [&] { return Train()->IsWaitingAtStopper(); }));
    RunFor(0.3);
    Rails* stopper = Train()->CurrentStopperRail();
    ASSERT_LT(Train()->transform()->Forward().z, -0.9f) << "the train heads down the screen";
    ASSERT_NE(stopper->pathForward, nullptr);
    engine::GameObject* arrow = stopper->arrowForward.Get();
    ASSERT_NE(arrow, nullptr);
    ASSERT_TRUE(arrow->ActiveInHierarchy());

    // It points down the screen: from its base to its tip (the cone's apex is its local up).
    const engine::Camera* camera = engine::Camera::main();
    const engine::Vector3 base = camera->WorldToScreenPoint(arrow->transform()->Position());
    const engine::Vector3 tip = camera->WorldToScreenPoint(arrow->transform()->Position() + arrow->transform()->Up() * 0.2f);
    EXPECT_LT(tip.y - base.y, -2.0f * std::fabs(tip.x - base.x));

    engine::Time::setTimeScale(0.0f);  // the world holds still, so only the arrow changes between two pictures
    Frames(2);
    const std::string dir = testing_support::ScreenshotDir("down_swipe").string() + "/";
    const std::string size = std::to_string(width_) + "x" + std::to_string(height_);
    const int shown = PixelsOf(arrow, dir + "arrow_" + size);
    // Big enough to see at a glance: a 2500th of the screen at least (the small cone it was covered a 5000th).
    EXPECT_GE(shown, width_ * height_ / 2500) << shown << " pixels";
    // Unhidden: as many of its pixels show with the train standing there as without it.
    engine::GameObject* train = Train()->gameObject();
    train->SetActive(false);
    const int alone = PixelsOf(arrow, dir + "arrow_alone_" + size);
    train->SetActive(true);
    EXPECT_GE(shown, alone * 95 / 100) << shown << " of " << alone << " pixels show beside the train";
}

INSTANTIATE_TEST_SUITE_P(Sizes, DownSwipeArrow, ::testing::Values(std::pair{1080, 1920}, std::pair{540, 960}),
                         [](const auto& info) { return std::to_string(info.param.first) + "x" + std::to_string(info.param.second); });

}  // namespace
}  // namespace Velmor::Quenderholt::e2e
