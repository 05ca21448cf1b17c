/*
 * Checks rectangle layout from plain anchoring up to canvas scaling, hit testing and loading from
 * a template. The tests build small trees with the support header's helpers, then compare world
 * corners or local rects with numbers worked out by hand. Where a canvas is involved,
 * ui_->Collect() runs before scales and positions are read; the trees without a canvas are queried
 * straight after a change. On the fixture's 1080 x 1920 screen the default scaler gives a factor
 * of 1, so UI units and pixels coincide unless a test changes the screen or the scaler.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UITestSupport.h"
#include "engine/assets/AssetDatabase.h"

using namespace engine;
using namespace ui_test;

namespace {

// SetUp runs before each test and sets the screen back to 1080 x 1920, so the sizes tried by the
// scaler test don't reach the others.
class LayoutTest : public UIFixture {};

// Compares x and y only; z is ignored. `what` names the case in the failure message, which matters
// inside loops.
void ExpectNear(const Vector3& actual, Vector2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

// Corners of a child placed in a 400 x 200 parent whose lower-left corner is at the world origin.
TEST_F(LayoutTest, AnchorsPivotsAndSizesPlaceTheRectangle) {
    struct Case {
        const char* name;
        // The braces below fill this in order: anchorMin, anchorMax, pivot, position, size.
        Placement placement;
        Vector2 lowerLeft, upperRight;
    };
    // Position is measured from the anchors to the pivot, and size is added to the span of the
    // anchors. Top-right case: the anchor is (400, 200), the offset puts the pivot at (390, 180),
    // and 100 x 50 less gives (290, 130). Stretched case: 400 - 20 by 200 - 40 is 380 x 160,
    // centred on (200, 100).
    const Case cases[] = {
        {"centred", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}}, {150, 75}, {250, 125}},
        {"pivot at lower-left", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50}}, {200, 100}, {300, 150}},
        {"top-right corner, moved in", {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}}, {290, 130}, {390, 180}},
        {"stretched with a margin", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}}, {10, 20}, {390, 180}},
        {"stretched across, fixed height at the bottom", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 30}},
         {0, 5}, {400, 35}},
        {"left half", {{0, 0}, {0.5f, 1}, {0, 0.5f}, {0, 0}, {0, 0}}, {0, 0}, {200, 200}},
    };
    GameObject* parent = MakeRect("Parent", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {400, 200}});
    for (const Case& c : cases) {
        GameObject* child = MakeRect(c.name, parent, c.placement);
        Vector3 corners[4];
        Rt(child)->GetWorldCorners(corners);
        // Corner 0 is the lower-left and corner 2 the upper-right; the scaler test reads corner 1
        // as the top-left.
        ExpectNear(corners[0], c.lowerLeft, c.name);
        ExpectNear(corners[2], c.upperRight, c.name);
    }
}

TEST_F(LayoutTest, OffsetsAreMarginsFromTheAnchors) {
    GameObject* parent = MakeRect("Parent", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {400, 200}});
    // The off-centre pivot is deliberate: the offsets must come out the same wherever the pivot
    // lies.
    GameObject* child = MakeRect("Child", parent, {{0, 0}, {1, 1}, {0.25f, 0.75f}, {0, 0}, {0, 0}});
    RectTransform* rt = Rt(child);
    rt->SetOffsetMin({10, 20});
    // Setting one offset must leave the other edge alone, so both are read back afterwards. The
    // width is 400 - 10 - 30 = 360 and the height 200 - 20 - 40 = 140.
    rt->SetOffsetMax({-30, -40});
    EXPECT_EQ(rt->offsetMin(), Vector2(10, 20));
    EXPECT_EQ(rt->offsetMax(), Vector2(-30, -40));
    EXPECT_FLOAT_EQ(rt->rect().width, 360);
    EXPECT_FLOAT_EQ(rt->rect().height, 140);
    Vector3 corners[4];
    rt->GetWorldCorners(corners);
    ExpectNear(corners[0], {10, 20}, "lower-left");
    ExpectNear(corners[2], {370, 160}, "upper-right");

    // The anchors still span 400 units, so a width of 100 needs a size delta of -300, not 100.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
    EXPECT_FLOAT_EQ(rt->rect().width, 100);
}

TEST_F(LayoutTest, ResizingAParentMovesAndResizesItsStretchedChildren) {
    GameObject* parent = MakeRect("Parent", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {400, 200}});
    GameObject* child = MakeRect("Child", parent, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}});
    GameObject* corner = MakeRect("Corner", child, {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10}});
    // The parent grows after its children were placed. The child becomes 780 x 380 from (10, 10),
    // so its upper-right corner, where the grandchild is pinned, moves to (790, 390).
    Rt(parent)->SetSizeDelta({800, 400});
    EXPECT_FLOAT_EQ(Rt(child)->rect().width, 780);
    Vector3 corners[4];
    Rt(corner)->GetWorldCorners(corners);
    ExpectNear(corners[2], {790, 390}, "corner follows the grown parent");
}

TEST_F(LayoutTest, ScalerMatchesWidthAndHeightHalfAndHalf) {
    struct Case {
        int width, height;
        float scale;
    };
    // The expected scale is sqrt(width / 1080 * height / 1920). For 2160 x 960 that is sqrt(2 *
    // 0.5) = 1, and for 1080 x 2400 it is sqrt(1.25), about 1.118.
    const Case cases[] = {
        {1080, 1920, 1.0f},
        {540, 960, 0.5f},
        {2160, 960, 1.0f},                       // twice as wide, half as tall: the logs cancel
        {1080, 2400, std::sqrt(2400.0f / 1920)},  // taller phone: half the height's log
        {720, 1280, 2.0f / 3.0f},
    };
    Canvas* canvas = MakeCanvas("Canvas");
    GameObject* panel = MakeRect("Panel", canvas->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {540, 960}});
    GameObject* topLeft = MakeRect("TopLeft", canvas->gameObject(), {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {100, 100}});
    for (const Case& c : cases) {
        Screen::SetSize(c.width, c.height);
        // One canvas goes through all the sizes, so each Collect must replace the scale left by
        // the previous case.
        ui_->Collect();
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
        // The canvas covers the screen in pixels.
        Vector3 corners[4];
        Rt(canvas->gameObject())->GetWorldCorners(corners);
        ExpectNear(corners[0], {0, 0}, "canvas lower-left");
        ExpectNear(corners[2], {float(c.width), float(c.height)}, "canvas upper-right");
        // A panel of 540 x 960 UI units at the centre.
        Rt(panel)->GetWorldCorners(corners);
        EXPECT_NEAR(corners[2].x - corners[0].x, 540 * c.scale, 1e-2f);
        ExpectNear((corners[0] + corners[2]) * 0.5f, {c.width / 2.0f, c.height / 2.0f}, "panel centre");
        // Anchored to the top-left corner of the screen.
        Rt(topLeft)->GetWorldCorners(corners);
        ExpectNear(corners[1], {0, float(c.height)}, "top-left corner");
        // The left edge is at x 0, so the right corner's x is the width in pixels.
        EXPECT_NEAR(corners[2].x, 100 * c.scale, 1e-2f);
    }
}

TEST_F(LayoutTest, ConstantPixelSizeAndNestedCanvasesShareTheRootScale) {
    Canvas* canvas = MakeCanvas("Canvas");
    auto* scaler = canvas->GetComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    scaler->scaleFactor = 2.0f;
    GameObject* inner = MakeRect("Inner", canvas->gameObject());
    // The nested canvas has no scaler of its own and must take the factor of 2 from its root.
    auto* nested = inner->AddComponent<Canvas>();
    ui_->Collect();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    EXPECT_FLOAT_EQ(nested->scaleFactor(), 2.0f);
    EXPECT_FALSE(nested->isRootCanvas());
    EXPECT_EQ(nested->rootCanvas(), canvas);
    // The rect is in UI units: 1080 pixels / 2 = 540.
    EXPECT_FLOAT_EQ(Rt(canvas->gameObject())->rect().width, 540.0f);
}

TEST_F(LayoutTest, ScreenPointHitsFollowScaleAndRotation) {
    Canvas* canvas = MakeCanvas("Canvas");
    GameObject* bar = MakeRect("Bar", canvas->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 100}});
    ui_->Collect();
    RectTransform& rt = *Rt(bar);
    Vector2 centre(540, 960);
    // The bar reaches 200 to each side of the centre and 50 up and down, so 190 across is inside
    // and 60 up is outside.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, centre + Vector2(190, 0)));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, centre + Vector2(0, 60)));
    rt.SetLocalEulerAngles({0, 0, 90});  // now tall and narrow
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, centre + Vector2(0, 190)));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, centre + Vector2(190, 0)));
    // The rotation is undone first so that the next checks depend on the scale alone.
    rt.SetLocalEulerAngles({0, 0, 0});
    // Half the width is now 200 * 0.5 = 100, which leaves 150 outside and 90 inside.
    rt.SetLocalScale({0.5f, 0.5f, 1});  // a pressed button shrinks, and so does its hit area
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, centre + Vector2(150, 0)));
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, centre + Vector2(90, 0)));
}

TEST_F(LayoutTest, RectTransformAndWidgetsLoadFromATemplate) {
    const char* json = R"({"type": "Template", "name": "Hud", "root": {
        "name": "Canvas", "transform": {"type": "RectTransform"},
        "components": [{"type": "Canvas", "sortingOrder": 5}, {"type": "CanvasScaler"}, {"type": "GraphicRaycaster"}],
        "children": [{
            "name": "Bar",
            "transform": {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                          "offsetMin": [20, -120], "offsetMax": [-20, -20]},
            "components": [{"type": "Image", "color": [1, 0, 0, 1], "imageType": 2, "fillMethod": 0, "fillAmount": 0.25,
                            "shape": 1, "cornerRadius": 12}]
        }]
    }})";
    ASSERT_EQ(AssetDatabase::LoadJson(json, "templates/hud.json"), 0);
    // The checks below read the instantiated copy, so they cover both the JSON loading and the
    // copying of fields.
    GameObject* copy = Instantiate(AssetDatabase::FindTemplate("Hud"));
    ASSERT_NE(copy, nullptr);
    ui_->Collect();
    Canvas* canvas = copy->GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->sortingOrder, 5);
    auto* bar = copy->transform()->Find("Bar");
    ASSERT_NE(bar, nullptr);
    auto* image = bar->GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    // The template stores the fill method as the number 0, so renumbering the enum would change
    // what existing templates mean.
    EXPECT_EQ(image->fillMethod, FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(image->fillAmount, 0.25f);
    Vector3 corners[4];
    // The cast holds because the template gives Bar a RectTransform.
    static_cast<RectTransform*>(bar)->GetWorldCorners(corners);
    // Both anchors lie on the top edge, y 1920, so the offsets give x from 20 to 1080 - 20 = 1060
    // and y from 1920 - 120 = 1800 to 1920 - 20 = 1900.
    ExpectNear(corners[0], {20, 1800}, "bar lower-left");
    ExpectNear(corners[2], {1060, 1900}, "bar upper-right");
}

}  // namespace
