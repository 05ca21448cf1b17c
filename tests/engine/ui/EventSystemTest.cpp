/*
 * Checks which control a tap reaches and what that control then does. Tests build canvases and
 * controls, inject a press, move or release, and run a frame so that the event system handles it;
 * Tap covers a whole click. Listeners write into local variables, and the expectations compare
 * these with IsPointerTakenByUI, the selection and the state of the graphics. Where a test loops
 * over cases, it destroys its canvases at the end of each one, since leftovers would lie under the
 * same point.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UITestSupport.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/render/Camera.h"

using namespace engine;
using namespace ui_test;

namespace {

// The centre is half of a 1080 x 1920 screen. Tests rely on a control made with an empty layout {}
// covering this point.
class EventSystemTest : public UIFixture {
protected:
    // Two full-screen-centred buttons, one per canvas, both under the screen centre.
    Vector2 centre{540, 960};
};

TEST_F(EventSystemTest, TopmostCanvasBySortingOrderTakesTheClick) {
    struct Case {
        int firstOrder, secondOrder;
        const char* expected;
    };
    // In the second case the canvas made first wins, so creation order decides no more than a tie.
    const Case cases[] = {{0, 1, "second"}, {5, 1, "first"}, {3, 3, "second"}};  // a tie: the later canvas
    for (const Case& c : cases) {
        std::vector<std::string> clicks;
        Canvas* a = MakeCanvas("A", c.firstOrder);
        Canvas* b = MakeCanvas("B", c.secondOrder);
        MakeButton("first", a->gameObject(), {})->onClick.AddListener([&] { clicks.push_back("first"); });
        MakeButton("second", b->gameObject(), {})->onClick.AddListener([&] { clicks.push_back("second"); });
        Tap(centre);
        EXPECT_EQ(clicks, std::vector<std::string>{c.expected}) << c.firstOrder << " vs " << c.secondOrder;
        // The canvases must go before the case ends, because their listeners hold a reference to
        // this case's clicks.
        DestroyImmediate(a->gameObject());
        DestroyImmediate(b->gameObject());
    }
}

TEST_F(EventSystemTest, OverlayCanvasesSitAboveCameraCanvasesWhateverTheirOrder) {
    std::vector<std::string> clicks;
    // By sorting order alone the hud would win, 10 against -5; the render mode ranks first.
    Canvas* hud = MakeCanvas("Hud", 10);
    auto* camera = GameObject::Create("UICamera")->AddComponent<Camera>();
    hud->renderMode = RenderMode::ScreenSpaceCamera;
    hud->worldCamera = camera;
    Button* swipeArea = MakeButton("hud", hud->gameObject(), {});
    swipeArea->onClick.AddListener([&] { clicks.push_back("hud"); });
    Canvas* overlay = MakeCanvas("Overlay", -5);
    MakeButton("overlay", overlay->gameObject(), {})->onClick.AddListener([&] { clicks.push_back("overlay"); });
    Tap(centre);
    EXPECT_EQ(clicks, std::vector<std::string>{"overlay"});
    // A camera canvas lays out in screen pixels too: a hit test through its camera agrees with the drawing.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*swipeArea->rectTransform(), centre + Vector2(40, 40),
                                                                   hud->worldCamera.Get()));
    // The two checks bracket the button's edge: 40 pixels right and up from the centre is inside,
    // 60 to the right is outside.
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*swipeArea->rectTransform(), centre + Vector2(60, 0),
                                                                    hud->worldCamera.Get()));
}

TEST_F(EventSystemTest, LaterSiblingDrawsOnTopAndTakesTheClick) {
    std::vector<std::string> clicks;
    Canvas* canvas = MakeCanvas("Canvas");
    MakeButton("under", canvas->gameObject(), {})->onClick.AddListener([&] { clicks.push_back("under"); });
    MakeButton("over", canvas->gameObject(), {})->onClick.AddListener([&] { clicks.push_back("over"); });
    Tap(centre);
    EXPECT_EQ(clicks, std::vector<std::string>{"over"});
    // RaycastAll lists the hits front to back and includes covered ones; the click went to the
    // first entry alone.
    auto hits = EventSystem::current()->RaycastAll(ui_->Collect(), centre);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].graphic->gameObject()->Name(), "over");
    EXPECT_EQ(hits[1].graphic->gameObject()->Name(), "under");
}

TEST_F(EventSystemTest, BlockingPanelsAndGroupsDecideWhatIsHit) {
    struct Case {
        const char* name;
        bool overlayRaycastTarget;
        float groupAlpha;
        bool groupBlocks;
        bool groupInteractable;
        bool buttonClicked;
        bool takenByUI;
    };
    // takenByUI is true in each row, since either the blocker or the button beneath it takes the
    // press. What the rows tell apart is which of the two it was.
    const Case cases[] = {
        {"a raycast image on top blocks", true, 1, true, true, false, true},
        {"an image that is no raycast target lets it through", false, 1, true, true, true, true},
        {"a transparent blocking group still blocks", true, 0, true, true, false, true},
        {"a group that does not block lets it through", true, 1, false, true, true, true},
    };
    for (const Case& c : cases) {
        bool clicked = false;
        Canvas* under = MakeCanvas("Under", 0);
        MakeButton("Button", under->gameObject(), {})->onClick.AddListener([&] { clicked = true; });
        Canvas* over = MakeCanvas("Over", 10);
        auto* group = over->gameObject()->AddComponent<CanvasGroup>();
        group->alpha = c.groupAlpha;
        group->blocksRaycasts = c.groupBlocks;
        group->interactable = c.groupInteractable;
        // Anchors from (0, 0) to (1, 1) with no extra size stretch the blocker over the whole
        // canvas, so it covers the button.
        Image* blocker = MakeImage("Blocker", over->gameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
        blocker->raycastTarget = c.overlayRaycastTarget;

        Input::InjectPress(centre);
        Frames(1);
        // Asked while the pointer is still down, before the release that completes the click.
        EXPECT_EQ(EventSystem::current()->IsPointerTakenByUI(), c.takenByUI) << c.name;
        Input::InjectRelease(centre);
        Frames(1);
        EXPECT_EQ(clicked, c.buttonClicked) << c.name;
        DestroyImmediate(under->gameObject());
        DestroyImmediate(over->gameObject());
    }
}

TEST_F(EventSystemTest, NonInteractableControlsSwallowClicksWithoutFiring) {
    struct Case {
        const char* name;
        bool buttonInteractable, groupInteractable, buttonEnabled;
    };
    // Each row switches off one of the three, so each is shown to be enough on its own to stop the
    // click.
    const Case cases[] = {
        {"button switched off", false, true, true},
        {"group switched off", true, false, true},
        {"button component disabled", true, true, false},
    };
    for (const Case& c : cases) {
        int clicks = 0;
        Canvas* canvas = MakeCanvas("Canvas");
        auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
        group->interactable = c.groupInteractable;
        Button* button = MakeButton("Button", canvas->gameObject(), {});
        button->interactable = c.buttonInteractable;
        // Disabling the component leaves its object active, so the image on it is still there to
        // be hit.
        button->SetEnabled(c.buttonEnabled);
        button->onClick.AddListener([&] { ++clicks; });
        Tap(centre);
        EXPECT_EQ(clicks, 0) << c.name;
        EXPECT_TRUE(EventSystem::current()->IsPointerTakenByUI()) << c.name;  // the image still blocks
        DestroyImmediate(canvas->gameObject());
    }
}

TEST_F(EventSystemTest, AClickNeedsPressAndReleaseOnTheSameControl) {
    std::vector<std::string> clicks;
    Canvas* canvas = MakeCanvas("Canvas");
    MakeButton("Left", canvas->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-200, 0}, {100, 100}})
        ->onClick.AddListener([&] { clicks.push_back("Left"); });
    MakeButton("Right", canvas->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 0}, {100, 100}})
        ->onClick.AddListener([&] { clicks.push_back("Right"); });
    // The buttons are 100 wide and sit 200 to either side, so Left spans -250 to -150 and Right
    // 150 to 250 around the centre. The centre itself lies on neither.
    Vector2 left = centre + Vector2(-200, 0), right = centre + Vector2(200, 0);

    // Each step gets a frame of its own, so the event system sees the press, the move and the
    // release one after another.
    Input::InjectPress(left);
    Frames(1);
    Input::InjectMove(right);
    Frames(1);
    Input::InjectRelease(right);
    Frames(1);
    // Neither control fires: Left had the press but not the release, Right the release but not the
    // press.
    EXPECT_TRUE(clicks.empty()) << "dragged off the control";

    Input::InjectPress(right);
    Frames(1);
    Input::InjectMove(centre);  // off and back on before letting go
    Frames(1);
    Input::InjectMove(right);
    Frames(1);
    Input::InjectRelease(right);
    Frames(1);
    // Leaving the control for a while doesn't cancel the press; what counts is where the pointer
    // is let go.
    EXPECT_EQ(clicks, std::vector<std::string>{"Right"});
}

TEST_F(EventSystemTest, ButtonShowsItsPressedLookWhileHeldOverIt) {
    Canvas* canvas = MakeCanvas("Canvas");
    Button* button = MakeButton("Button", canvas->gameObject(), {});
    Graphic* graphic = button->GetComponent<Graphic>();
    // Collect is called before each look at tint, so that the colour follows the button's current
    // state.
    ui_->Collect();
    EXPECT_EQ(graphic->tint(), button->colors.normalColor);
    Input::InjectPress(centre);
    Frames(1);
    ui_->Collect();
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(graphic->tint(), button->colors.pressedColor);
    // The pointer is still held but off the button, so the look goes back to normal before any
    // release.
    Input::InjectMove(centre + Vector2(300, 0));
    Frames(1);
    ui_->Collect();
    EXPECT_EQ(graphic->tint(), button->colors.normalColor) << "pointer moved off";
    Input::InjectRelease(centre);
    Frames(1);
    button->interactable = false;
    ui_->Collect();
    EXPECT_EQ(graphic->tint(), button->colors.disabledColor);
}

// Records, in its Update, whether the button's click was already delivered this frame.
class ClickWatcher : public Component {
public:
    // Must be set before the first frame, because Update reads through it unchecked; the counter
    // has to outlive the component's last Update.
    int* clicks = nullptr;
    std::vector<int> seenInUpdate;
    bool takenInUpdate = false;
    void Update() override {
        seenInUpdate.push_back(*clicks);
        takenInUpdate = takenInUpdate || EventSystem::current()->IsPointerTakenByUI();
    }
};

TEST_F(EventSystemTest, ClicksAreDeliveredBeforeUpdateOfTheSameFrame) {
    int clicks = 0;
    Canvas* canvas = MakeCanvas("Canvas");
    MakeButton("Button", canvas->gameObject(), {})->onClick.AddListener([&] { ++clicks; });
    auto* watcher = GameObject::Create("Watcher")->AddComponent<ClickWatcher>();
    watcher->clicks = &clicks;
    Input::InjectPress(centre);
    Frames(1);
    Input::InjectRelease(centre);
    Frames(1);
    // One entry per frame: 0 in the press frame, 1 in the release frame. A click delivered after
    // Update would give {0, 0}.
    EXPECT_EQ(watcher->seenInUpdate, (std::vector<int>{0, 1}));
    EXPECT_TRUE(watcher->takenInUpdate);
}

TEST_F(EventSystemTest, TouchesOffTheUIAreNotTaken) {
    Canvas* canvas = MakeCanvas("Canvas");
    MakeButton("Button", canvas->gameObject(), {});
    // This point is near a corner of the screen, well away from the button; a canvas with no
    // graphic there takes nothing.
    Input::InjectPress({20, 20});
    Frames(1);
    EXPECT_FALSE(EventSystem::current()->IsPointerTakenByUI());
    EXPECT_FALSE(EventSystem::current()->IsPointerOverGameObject());
    Input::InjectRelease({20, 20});
    Frames(1);
}

TEST_F(EventSystemTest, ACanvasWithoutRaycasterIgnoresTouches) {
    int clicks = 0;
    Canvas* canvas = MakeCanvas("Canvas");
    // MakeCanvas adds a raycaster; without it the canvas's controls aren't hit, though the button
    // and its listener are in place.
    DestroyImmediate(canvas->GetComponent<GraphicRaycaster>());
    MakeButton("Button", canvas->gameObject(), {})->onClick.AddListener([&] { ++clicks; });
    Tap(centre);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(EventSystem::current()->IsPointerTakenByUI());
}

TEST_F(EventSystemTest, NestedCanvasWithOverrideSortingRisesAboveHigherCanvases) {
    std::vector<std::string> clicks;
    Canvas* low = MakeCanvas("Low", 0);
    Canvas* high = MakeCanvas("High", 10);
    MakeButton("cover", high->gameObject(), {})->onClick.AddListener([&] { clicks.push_back("cover"); });
    GameObject* message = MakeRect("Message", low->gameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    MakeButton("ok", message, {})->onClick.AddListener([&] { clicks.push_back("ok"); });
    Tap(centre);
    // The nested button still ranks with Low, 0 against 10, so the cover takes the first tap.
    EXPECT_EQ(clicks, std::vector<std::string>{"cover"});

    // What a top-most overlay does: its own canvas, sorted above everything, with a raycaster.
    auto* own = message->AddComponent<Canvas>();
    // With this set the nested canvas ranks by its own sortingOrder instead of sharing Low's
    // place.
    own->overrideSorting = true;
    own->sortingOrder = 32767;
    message->AddComponent<GraphicRaycaster>();
    Tap(centre);
    EXPECT_EQ(clicks, (std::vector<std::string>{"cover", "ok"}));
}

TEST_F(EventSystemTest, AMaskHidesTouchesOutsideItsRectangle) {
    int clicks = 0;
    Canvas* canvas = MakeCanvas("Canvas");
    // A 200 x 200 window at the centre; the button inside it is 400 wide, half of it outside.
    GameObject* window = MakeRect("Window", canvas->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}});
    window->AddComponent<RectMask2D>();
    MakeButton("Wide", window, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 100}})
        ->onClick.AddListener([&] { ++clicks; });
    // 150 is on the button, which reaches to 200, but past the mask's edge at 100; the later tap
    // at 50 is within both.
    Tap(centre + Vector2(150, 0));
    EXPECT_EQ(clicks, 0) << "the part outside the mask is not there";
    EXPECT_FALSE(EventSystem::current()->IsPointerTakenByUI());
    Tap(centre + Vector2(50, 0));
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, ThePressedControlBecomesSelected) {
    Canvas* canvas = MakeCanvas("Canvas");
    Button* button = MakeButton("Button", canvas->gameObject(), {});
    GameObject* selectedInClick = nullptr;
    // The selection is read inside the listener, which shows that it is already set when the click
    // is delivered.
    button->onClick.AddListener([&] { selectedInClick = EventSystem::current()->currentSelectedGameObject(); });
    Tap(centre);
    EXPECT_EQ(selectedInClick, button->gameObject());
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), button->gameObject());
    // A tap on an empty part of the screen clears the selection.
    Tap({10, 10});
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), nullptr);
}

TEST_F(EventSystemTest, ToggleFlipsOnClickAndCanBeSetWithoutFiring) {
    Canvas* canvas = MakeCanvas("Canvas");
    Image* background = MakeImage("Toggle", canvas->gameObject(), {});
    auto* toggle = background->gameObject()->AddComponent<Toggle>();
    Image* check = MakeImage("Check", background->gameObject(), {});
    // The mark lies over the toggle; as it is no raycast target, it leaves the tap to the toggle's
    // own image.
    check->raycastTarget = false;
    toggle->graphic = check;
    std::vector<bool> changes;
    toggle->onValueChanged.AddListener([&](bool on) { changes.push_back(on); });

    // The mark follows the state even on this silent path, as its visibility of 0 shows, while
    // changes stays empty.
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FLOAT_EQ(check->visibility(), 0.0f);
    toggle->SetIsOn(false);  // no change, no call
    EXPECT_TRUE(changes.empty());

    Tap(centre);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_FLOAT_EQ(check->visibility(), 1.0f);
    toggle->SetIsOn(false);
    // The tap and the SetIsOn(false) after it each changed the state once, so two calls came in
    // that order.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(EventSystemTest, ControlsFromATemplateKeepTheirWiringInEachCopy) {
    // "#check" and "#sound" refer to objects by their id in the template; each copy has to turn
    // them into its own components, such as the Image of Sound/Check for the toggle's graphic.
    const char* json = R"({"type": "Template", "name": "Settings", "root": {
        "name": "Canvas", "transform": {"type": "RectTransform"},
        "components": [{"type": "Canvas", "sortingOrder": 3}, {"type": "CanvasScaler", "matchWidthOrHeight": 0.5},
                       {"type": "GraphicRaycaster"}, {"type": "CanvasGroup", "alpha": 0.8, "interactable": true}],
        "children": [{
            "name": "Sound", "id": "sound",
            "transform": {"type": "RectTransform", "sizeDelta": [300, 120]},
            "components": [{"type": "Image", "shape": 1, "cornerRadius": 60, "raycastTarget": true},
                           {"type": "Toggle", "isOn": false, "graphic": "#check", "targetGraphic": "#sound",
                            "colors": {"pressedColor": [0.5, 0.5, 0.5, 1]}}],
            "children": [{
                "name": "Check", "id": "check", "transform": {"type": "RectTransform", "sizeDelta": [80, 80]},
                "components": [{"type": "Image", "shape": 2, "raycastTarget": false},
                               {"type": "Text", "text": "ON", "fontSize": 40, "alignment": 4,
                                "horizontalOverflow": 1, "verticalOverflow": 1, "lineSpacing": 1.2}]
            }]
        }]
    }})";
    LogCapture log;
    // On a failed load the first log line becomes the failure text; the check for empty guards the
    // index.
    ASSERT_EQ(AssetDatabase::LoadJson(json, "templates/settings.json"), 0) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    GameObject* first = Instantiate(AssetDatabase::FindTemplate("Settings"));
    GameObject* second = Instantiate(AssetDatabase::FindTemplate("Settings"));
    second->GetComponent<Canvas>()->sortingOrder = 1;  // beneath the first
    auto toggleOf = [](GameObject* root) { return root->transform()->Find("Sound")->GetComponent<Toggle>(); };
    Toggle* toggle = toggleOf(first);
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isOn());
    Image* check = first->transform()->Find("Sound/Check")->GetComponent<Image>();
    EXPECT_EQ(toggle->graphic.Get(), check) << "the reference points into the same copy";
    // A reference left pointing at the template or at the first copy would fail here.
    EXPECT_EQ(toggleOf(second)->graphic.Get(), second->transform()->Find("Sound/Check")->GetComponent<Image>());
    EXPECT_FLOAT_EQ(check->visibility(), 0.0f);
    Tap(centre);
    EXPECT_TRUE(toggle->isOn()) << "the copy on top takes the tap";
    EXPECT_FALSE(toggleOf(second)->isOn());
    EXPECT_FLOAT_EQ(check->visibility(), 1.0f);
}

TEST_F(EventSystemTest, InstantiatedControlsStartWithoutListeners) {
    Canvas* canvas = MakeCanvas("Canvas");
    Button* button = MakeButton("Button", canvas->gameObject(), {});
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // The copy is made after a listener was added, so an inherited one would show up in its count.
    GameObject* copy = Instantiate(button->gameObject(), canvas->transform());
    EXPECT_EQ(copy->GetComponent<Button>()->onClick.ListenerCount(), 0u);
    EXPECT_EQ(button->onClick.ListenerCount(), 1u);
}

}  // namespace
