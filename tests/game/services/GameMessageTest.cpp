// The message overlay: labels and icon, forcing the panel above every canvas so it swallows touches, the
// loading icon spinning on real time, and the single persistent overlay.
#include <gtest/gtest.h>

#include <memory>

#include "GameMessage.h"
#include "ServicesFixture.h"
#include "engine/core/Input.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIModule.h"

namespace Velmor::Quenderholt::testing {
namespace {

using namespace engine;

// The cast is unchecked, so the object must carry a RectTransform; FullScreen passes it only
// objects from CreateUIObject.
RectTransform* Rt(GameObject* go) { return static_cast<RectTransform*>(go->transform()); }

// Anchors at 0 and 1 pin the rect to its parent's corners, and a zero size delta leaves no margin,
// so the object covers its whole parent. A null parent makes it a root.
GameObject* FullScreen(const char* name, GameObject* parent) {
    GameObject* go = CreateUIObject(name, parent ? parent->transform() : nullptr);
    Rt(go)->SetAnchors(Vector2(0.0f), Vector2(1.0f));
    Rt(go)->SetSizeDelta(Vector2(0.0f));
    return go;
}

// Tests build an overlay with MakeOverlay, drive it through its show and hide calls, and step the
// engine with Frames or RunFor. Touches go in through Tap, so blocking is judged by whether a
// button under the overlay still gets its click.
class GameMessageTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        // With this size the point (540, 960) used by the taps is the exact centre: 1080 / 2 and
        // 1920 / 2.
        Screen::SetSize(1080, 1920);
        // Input is static state shared between tests, so it is cleared here and again in TearDown;
        // a press left over from one test would otherwise leak into the next.
        Input::Reset();
        Engine().AddModule(std::make_unique<UIModule>());
    }
    void TearDown() override {
        Input::Reset();
        ServicesFixture::TearDown();
    }

    // An overlay as a scene would hold it: a canvas with both panels under it, created inactive and
    // switched on, so its references are set before it wakes.
    GameMessage* MakeOverlay(const char* name = "GameMessage", bool panelsHaveCanvas = false) {
        GameObject* root = FullScreen(name, nullptr);
        root->SetActive(false);
        root->AddComponent<Canvas>();
        root->AddComponent<CanvasScaler>();
        root->AddComponent<GraphicRaycaster>();
        auto* message = root->AddComponent<GameMessage>();

        GameObject* panel = FullScreen("MessagePanel", root);
        panel->AddComponent<Image>()->color = Color(0, 0, 0, 0.8f);
        // The ready-made components start with values that ShowMessage has to overwrite: order 3,
        // alpha 0.2 and no raycast blocking. Left as they are, the panel would stay faint and let
        // touches through.
        if (panelsHaveCanvas) {
            auto* canvas = panel->AddComponent<Canvas>();
            canvas->sortingOrder = 3;
            panel->AddComponent<GraphicRaycaster>();
            auto* group = panel->AddComponent<CanvasGroup>();
            group->alpha = 0.2f;
            group->blocksRaycasts = false;
        }
        message->messagePanel = panel;
        message->messageText01 = FullScreen("Line1", panel)->AddComponent<Text>();
        message->messageText02 = FullScreen("Line2", panel)->AddComponent<Text>();
        message->messageIcon = FullScreen("Icon", panel)->AddComponent<Image>();

        GameObject* loading = FullScreen("LoadingPanel", root);
        loading->AddComponent<Image>();
        message->loadingPanel = loading;
        message->loadingText = FullScreen("LoadingText", loading)->AddComponent<Text>();
        message->loadingIcon = FullScreen("Spinner", loading)->AddComponent<Image>();
        // This wakes the component with its references in place. If another overlay is already
        // live, the new one is refused at this moment, and the returned pointer is then good only
        // until its object is destroyed.
        root->SetActive(true);
        return message;
    }

    // Press and release each get a frame of their own, so the UI sees the press before the
    // release. One tap therefore advances the engine by two frames.
    void Tap(Vector2 at) {
        Input::InjectPress(at);
        Frames(1);
        Input::InjectRelease(at);
        Frames(1);
    }
};

// The overlay starts as a child of an inactive holder and wakes when the holder is switched on.
// Waking must detach it from the holder, move it to the persistent scene and hide its panel. Only
// messagePanel is set, so waking must also cope with no loading panel.
TEST_F(GameMessageTest, StartsHiddenAsAPersistentRoot) {
    GameObject* holder = CreateUIObject("Holder");
    holder->SetActive(false);
    GameObject* overlay = FullScreen("Overlay", holder);
    overlay->AddComponent<GameMessage>()->messagePanel = FullScreen("Panel", overlay);
    holder->SetActive(true);
    GameMessage* message = GameMessage::Instance();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(overlay->transform()->Parent(), nullptr);
    EXPECT_EQ(overlay->GetScene(), &Engine().PersistentScene());
    EXPECT_FALSE(message->messagePanel->ActiveSelf());
}

TEST_F(GameMessageTest, LinesAndIconFollowTheMessage) {
    GameMessage* message = MakeOverlay();
    EXPECT_FALSE(message->messagePanel->ActiveSelf());
    EXPECT_FALSE(message->loadingPanel->ActiveSelf());
    Sprite icon;

    struct Case {
        const char* line1;
        const char* line2;
        Sprite* icon;
        // The expected active flags of the second line's object and the icon's object: an empty
        // second line or a null icon hides its object.
        bool line2Shown, iconShown;
    };
    // The order matters, since one overlay takes all the cases. The first shows both optional
    // parts, the second must switch them off again, and the third must bring back the second line
    // while the icon stays hidden.
    const Case cases[] = {
        {"No Internet Connection", "Please check", &icon, true, true},
        {"Loading ad...", "", nullptr, false, false},
        {"Again", "second", nullptr, true, false},
    };
    for (const Case& c : cases) {
        message->ShowMessage(c.line1, c.line2, c.icon);
        EXPECT_TRUE(message->messagePanel->ActiveSelf()) << c.line1;
        EXPECT_EQ(message->messageText01->text, c.line1);
        EXPECT_EQ(message->messageText02->text, c.line2);
        EXPECT_EQ(message->messageText02->gameObject()->ActiveSelf(), c.line2Shown) << c.line1;
        EXPECT_EQ(message->messageIcon->gameObject()->ActiveSelf(), c.iconShown) << c.line1;
        if (c.icon) {
            EXPECT_EQ(message->messageIcon->sprite, c.icon);
        }
    }
    message->HideMessage();
    EXPECT_FALSE(message->messagePanel->ActiveSelf());
}

// The click count tells the story in each pass: 1 with the overlay hidden, still 1 after a tap
// while it is shown, and 2 once it is hidden again.
TEST_F(GameMessageTest, TheShownPanelIsForcedOnTopAndBlocksTouches) {
    for (bool panelsHaveCanvas : {false, true}) {
        SCOPED_TRACE(panelsHaveCanvas ? "panel with its own canvas" : "plain panel");
        // A game screen with a high sorting order and a full-screen button.
        GameObject* screen = FullScreen("Game", nullptr);
        auto* gameCanvas = screen->AddComponent<Canvas>();
        // 500 beats the panel's own order of 3, so the panel can only win if showing it raises its
        // order.
        gameCanvas->sortingOrder = 500;
        screen->AddComponent<GraphicRaycaster>();
        auto* button = FullScreen("Button", screen)->AddComponent<Image>()->gameObject()->AddComponent<Button>();
        int clicks = 0;
        button->onClick.AddListener([&] { ++clicks; });

        GameMessage* message = MakeOverlay("Overlay", panelsHaveCanvas);
        // This tap proves the button is reachable before the message appears; without it, an
        // unchanged count later could just mean a dead button.
        Tap(Vector2(540, 960));
        EXPECT_EQ(clicks, 1);

        message->ShowMessage("Blocked", "", nullptr);
        GameObject& panel = *message->messagePanel;
        auto* canvas = panel.GetComponent<Canvas>();
        ASSERT_NE(canvas, nullptr);
        EXPECT_TRUE(canvas->overrideSorting);
        // 32767 is the largest signed 16-bit value, well above the game canvas at 500.
        EXPECT_EQ(canvas->sortingOrder, 32767);
        EXPECT_NE(panel.GetComponent<GraphicRaycaster>(), nullptr);
        auto* group = panel.GetComponent<CanvasGroup>();
        ASSERT_NE(group, nullptr);
        EXPECT_FLOAT_EQ(group->alpha, 1.0f);
        EXPECT_TRUE(group->blocksRaycasts);
        // Exactly one of each in both passes: the plain panel gains the components, while the
        // prepared panel has its existing ones reused.
        EXPECT_EQ(panel.GetComponents<Canvas>().size(), 1u);
        EXPECT_EQ(panel.GetComponents<CanvasGroup>().size(), 1u);
        Tap(Vector2(540, 960));
        EXPECT_EQ(clicks, 1);

        message->HideMessage();
        Tap(Vector2(540, 960));
        EXPECT_EQ(clicks, 2);
        // Both go at once, before the next pass. A surviving overlay would make the next one a
        // refused duplicate, and the button's listener refers to a click counter that ends with
        // this pass.
        DestroyImmediate(message->gameObject());
        DestroyImmediate(screen);
    }
}

TEST_F(GameMessageTest, LoadingIconSpinsOnRealTimeWhileShown) {
    GameMessage* message = MakeOverlay();
    Transform* spinner = message->loadingIcon->transform();
    Frames(30);
    EXPECT_NEAR(spinner->LocalEulerAngles().z, 0.0f, 1e-3f);  // hidden: still

    message->ShowLoading("Loading...");
    EXPECT_EQ(message->loadingText->text, "Loading...");
    EXPECT_EQ(message->loadingPanel->GetComponent<Canvas>()->sortingOrder, 32767);
    // With the scale at zero, scaled time stands still, so any turn during the next half second
    // must come from real time.
    Time::setTimeScale(0.0f);
    RunFor(0.5);  // 100 degrees clockwise
    // The scale is global and is put back before the checks, so a failure there cannot leave time
    // stopped.
    Time::setTimeScale(1.0f);
    // 100 degrees in 0.5 s is 200 degrees a second. Clockwise lowers z, so 0 - 100 = -100, which
    // reads as 260 in the 0 to 360 range.
    EXPECT_NEAR(spinner->LocalEulerAngles().z, 260.0f, 0.5f);

    message->HideLoading();
    EXPECT_FALSE(message->loadingPanel->ActiveSelf());
    // The angle must hold at 260 while hidden: hiding stops the spin without resetting the icon.
    Frames(10);
    EXPECT_NEAR(spinner->LocalEulerAngles().z, 260.0f, 0.5f);
}

TEST_F(GameMessageTest, ASecondOverlayDestroysItselfAndTheFirstKeepsItsPanels) {
    GameMessage* first = MakeOverlay("First");
    first->ShowMessage("Still here", "", nullptr);
    // A Ref tests false once its object is destroyed, so it can be checked after the frame below,
    // where a raw pointer would dangle.
    Ref<GameObject> second = MakeOverlay("Second")->gameObject();
    // Checked before and after the frame: the duplicate must not take over the instance even while
    // its object still awaits destruction.
    EXPECT_EQ(GameMessage::Instance(), first);
    Frames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(GameMessage::Instance(), first);
    EXPECT_TRUE(first->messagePanel->ActiveSelf());
    EXPECT_EQ(first->messageText01->text, "Still here");
}

// No reference is assigned, so every show and hide call has to skip the null fields. The two
// frames at the end check that per-frame work does the same for the missing loading icon.
TEST_F(GameMessageTest, MissingReferencesAreSkipped) {
    GameObject* go = CreateUIObject("Bare");
    auto* message = go->AddComponent<GameMessage>();
    message->ShowMessage("a", "b", nullptr);
    message->ShowLoading("c");
    message->HideMessage();
    message->HideLoading();
    Frames(2);
    EXPECT_EQ(GameMessage::Instance(), message);
}

}  // namespace
}  // namespace Velmor::Quenderholt::testing
