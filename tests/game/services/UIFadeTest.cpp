// The screen fade: real-time duration, interruption from the current alpha without the old callback, no
// duration, no panel, the panel's state at each end, callers waiting on the handle, the single fade.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ServicesFixture.h"
#include "UI/UIFade.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace Velmor::Quenderholt::testing {
namespace {

using engine::Image;

// A caller that waits on a fade inside its own routine, as the level flow does.
class FadeWaiter : public engine::Component {
public:
    // Filled in the order OutAndIn runs, so its size tells how many of the two fades the routine
    // has waited through.
    std::vector<const char*> events;
    // -1 lies outside the alpha range, so a routine that never got past its first wait cannot pass
    // for one that saw a clear or covered screen.
    float alphaWhenCovered = -1.0f;
    engine::Routine OutAndIn(UIFade* fade) {
        co_await fade->FadeOutRoutine();
        events.push_back("covered");
        alphaWhenCovered = fade->Fade_Panel->color.a;
        co_await fade->FadeInRoutine();
        events.push_back("revealed");
    }
};

class UIFadeTest : public ServicesFixture {
protected:
    // The root stays inactive while the duration and panel are filled in, so the component comes
    // alive at the last SetActive with its fields set. With withPanel false, image_ is left as it
    // was, so Alpha() and PanelActive() must not be used for that fade.
    UIFade* MakeFade(float duration = 0.35f, bool withPanel = true) {
        auto* root = engine::CreateUIObject("Fade");
        root->SetActive(false);
        auto* fade = root->AddComponent<UIFade>();
        fade->fadeDuration = duration;
        if (withPanel) {
            auto* panel = engine::CreateUIObject("Fade_Panel", root->transform());
            panel->SetActive(false);
            image_ = panel->AddComponent<Image>();
            // Three different colour values let a test see that a fade leaves them alone; alpha 0
            // is the revealed state.
            image_->color = engine::Color(0.1f, 0.2f, 0.3f, 0.0f);
            fade->Fade_Panel = image_;
        }
        root->SetActive(true);
        return fade;
    }
    float Alpha() const { return image_->color.a; }
    bool PanelActive() const { return image_->gameObject()->ActiveSelf(); }

    // Not owned. Points at the panel of the latest MakeFade that had one, and dangles once that
    // fade's object is destroyed.
    Image* image_ = nullptr;
};

TEST_F(UIFadeTest, FadesOutAndInOverTheDurationOnRealTime) {
    UIFade* fade = MakeFade();
    int covered = 0, revealed = 0;
    engine::Time::setTimeScale(0.0f);  // frozen gameplay does not hold the fade
    fade->FadeOut([&] { ++covered; });
    EXPECT_TRUE(PanelActive());
    RunFor(0.3);
    // 0.3 s of 0.35 s is about 0.86 of the way, hence more than 0.8 but not yet 1.
    EXPECT_GT(Alpha(), 0.8f);
    EXPECT_LT(Alpha(), 1.0f);
    EXPECT_EQ(covered, 0);
    RunFor(0.1);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    EXPECT_EQ(covered, 1);
    EXPECT_TRUE(PanelActive());  // stays up and opaque
    EXPECT_FALSE(fade->IsFading());
    // A further second shows that nothing hides the panel later; a covered screen lasts until
    // FadeIn.
    RunFor(1.0);
    EXPECT_TRUE(PanelActive());

    fade->FadeIn([&] { ++revealed; });
    RunFor(0.4);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
    EXPECT_EQ(revealed, 1);
    EXPECT_FALSE(PanelActive());
    // Only the alpha moves.
    EXPECT_FLOAT_EQ(image_->color.r, 0.1f);
    EXPECT_FLOAT_EQ(image_->color.g, 0.2f);
    EXPECT_FLOAT_EQ(image_->color.b, 0.3f);
    EXPECT_EQ(covered, 1);
}

TEST_F(UIFadeTest, AnInterruptingFadeStartsFromTheCurrentAlphaAndDropsTheOldCallback) {
    UIFade* fade = MakeFade();
    int outDone = 0, inDone = 0;
    fade->FadeOut([&] { ++outDone; });
    // 0.15 s of 0.35 s gives an alpha near 0.43, far enough from both ends to tell a restart from
    // a continuation.
    RunFor(0.15);
    const float halfway = Alpha();
    ASSERT_GT(halfway, 0.3f);
    ASSERT_LT(halfway, 0.7f);

    fade->FadeIn([&] { ++inDone; });
    // No frame runs between FadeIn and this check, so the fade takes its first step inside the
    // call.
    EXPECT_LT(Alpha(), halfway);  // no jump back to 1 or 0: one step down
    EXPECT_GT(Alpha(), halfway - 0.1f);
    RunFor(0.175);  // about half of the full duration: about half of the way down
    // The interrupting fade spreads the remaining distance over the full 0.35 s: from 0.43 it is
    // near 0.21 after half the time. A fade of constant speed would have dropped 0.5 by then and
    // already be at 0.
    EXPECT_NEAR(Alpha(), halfway * 0.5f, 0.05f);
    RunFor(0.2);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
    EXPECT_FALSE(PanelActive());
    EXPECT_EQ(inDone, 1);
    // Runs well past the moment the first fade would have ended, to show that its callback is gone
    // and not merely late.
    RunFor(1.0);
    EXPECT_EQ(outDone, 0);
}

TEST_F(UIFadeTest, NoDurationJumpsAndCallsBackBeforeReturning) {
    for (float duration : {0.0f, -1.0f}) {
        SCOPED_TRACE(duration);
        UIFade* fade = MakeFade(duration);
        int calls = 0;
        engine::RoutineHandle out = fade->FadeOutRoutine([&] { ++calls; });
        EXPECT_EQ(calls, 1);
        EXPECT_FLOAT_EQ(Alpha(), 1.0f);
        EXPECT_TRUE(PanelActive());
        // The handle comes back already finished, so a caller that checks or waits on it is not
        // held.
        EXPECT_FALSE(fade->IsRunning(out));
        EXPECT_FALSE(fade->IsFading());
        fade->FadeIn([&] { ++calls; });
        EXPECT_EQ(calls, 2);
        EXPECT_FLOAT_EQ(Alpha(), 0.0f);
        EXPECT_FALSE(PanelActive());
        // The fade is a single instance, so the first must go before the next duration builds its
        // own, or the new one would be removed as a duplicate.
        engine::DestroyImmediate(fade->gameObject());
    }
}

TEST_F(UIFadeTest, WithoutAPanelEveryFadeCompletesAtOnceWithNoHandle) {
    UIFade* fade = MakeFade(0.35f, false);
    int calls = 0;
    // The returned handle tests false, yet the callback still runs. Four fades are asked for and
    // three carry a callback, hence the count of 3; FadeOut() covers the call without one.
    EXPECT_FALSE(fade->FadeOutRoutine([&] { ++calls; }));
    EXPECT_FALSE(fade->FadeInRoutine([&] { ++calls; }));
    fade->FadeOut();
    fade->FadeIn([&] { ++calls; });
    EXPECT_EQ(calls, 3);
}

TEST_F(UIFadeTest, ACallerWaitingOnTheHandlesResumesWhenEachFadeEnds) {
    UIFade* fade = MakeFade();
    auto* waiter = engine::GameObject::Create("Flow")->AddComponent<FadeWaiter>();
    waiter->StartRoutine(waiter->OutAndIn(fade));
    RunFor(0.3);
    EXPECT_TRUE(waiter->events.empty());
    RunFor(0.1);
    ASSERT_EQ(waiter->events.size(), 1u);
    EXPECT_FLOAT_EQ(waiter->alphaWhenCovered, 1.0f);
    // The fade-in begins when the first wait ends, near 0.35 s, and so is done near 0.7 s, inside
    // the 0.8 s run by now.
    RunFor(0.4);
    ASSERT_EQ(waiter->events.size(), 2u);
    EXPECT_FALSE(PanelActive());
}

TEST_F(UIFadeTest, OneFadePerSceneAndItDoesNotPersist) {
    UIFade* first = MakeFade();
    EXPECT_EQ(UIFade::Instance(), first);
    EXPECT_NE(first->gameObject()->GetScene(), &Engine().PersistentScene());
    // A Ref tests false once its object is destroyed, which a raw pointer could not show.
    engine::Ref<engine::GameObject> second = MakeFade()->gameObject();
    Frames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(UIFade::Instance(), first);
    engine::DestroyImmediate(first->gameObject());
    // Destroying the holder clears the instance; without that the next fade would be taken for a
    // duplicate.
    EXPECT_EQ(UIFade::Instance(), nullptr);
    UIFade* next = MakeFade();
    EXPECT_EQ(UIFade::Instance(), next);
}

}  // namespace
}  // namespace Velmor::Quenderholt::testing
