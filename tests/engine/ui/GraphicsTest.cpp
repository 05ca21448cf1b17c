/*
 * Checks how UI components become drawable geometry, from single fill polygons up to whole frames
 * and laid-out text. The image tests build a canvas from objects or JSON, call Collect and then
 * BuildMesh, and compare vertices, batches and camera state with numbers worked out by hand for a
 * screen 1080 wide and 1920 high. Y grows upward, so the centre is (540, 960). The text tests skip
 * the canvas: they decode UTF-8 to code points and lay these out with the default font. Assets go
 * into one static AssetDatabase, and LogCapture shows which errors were reported.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "UITestSupport.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"
#include "engine/ui/CameraView.h"
#include "engine/ui/ImmediateGUI.h"

using namespace engine;
using namespace ui_test;

namespace {

// --- Fill geometry ---------------------------------------------------------------------------------------

TEST(FillPolygonTest, CoveredAreaMatchesTheFillAmount) {
    struct Case {
        FillMethod method;
        // What the number means depends on the method: 1 is the right edge for a horizontal fill,
        // 2 is the top for a radial one.
        int origin;
        bool clockwise;
        float amount;
        // Share of the whole square's area, not of its width or of a full turn.
        float expectedFraction;
    };
    // The last two cases lie outside the range 0 to 1: 1.7 must fill like 1, and -1 like 0.
    const Case cases[] = {
        {FillMethod::Horizontal, 0, true, 0.3f, 0.3f},   {FillMethod::Horizontal, 1, true, 0.3f, 0.3f},
        {FillMethod::Vertical, 0, true, 0.75f, 0.75f},   {FillMethod::Vertical, 1, true, 0.0f, 0.0f},
        {FillMethod::Radial360, 2, true, 0.125f, 0.125f}, {FillMethod::Radial360, 2, true, 0.25f, 0.25f},
        {FillMethod::Radial360, 0, false, 0.5f, 0.5f},   {FillMethod::Radial360, 1, true, 0.625f, 0.625f},
        {FillMethod::Radial360, 3, false, 0.875f, 0.875f}, {FillMethod::Radial360, 2, true, 1.0f, 1.0f},
        {FillMethod::Radial360, 2, true, 1.7f, 1.0f},    {FillMethod::Horizontal, 0, true, -1.0f, 0.0f},
    };
    // With the centre at the origin, an eighth turn from the middle of a side ends exactly at a
    // corner. The triangle it sweeps is 50 * 50 / 2 = 1250, which is 0.125 of 10000, so area and
    // amount agree there; between eighths they would not.
    Rect square{-50, -50, 100, 100};  // radial fills of a square grow linearly at each eighth
    for (const Case& c : cases) {
        auto polygon = FillPolygon(square, c.method, c.origin, c.amount, c.clockwise);
        // A fill of nothing may give no points at all, which counts as zero area. The sign is
        // dropped because only the size matters here; the next test checks the winding.
        float area = polygon.empty() ? 0.0f : std::fabs(PolygonArea(polygon));
        EXPECT_NEAR(area / 10000.0f, c.expectedFraction, 1e-4f)
            << "method " << int(c.method) << " origin " << c.origin << " amount " << c.amount;
    }
}

TEST(FillPolygonTest, FillsStartAtTheirOriginAndTurnTheRightWay) {
    // Twice as wide as high, so a mix-up of the axes shows. The centre that radial fills turn
    // about is (100, 50).
    Rect r{0, 0, 200, 100};
    // A quarter of 200 is 50, so a fill from the right edge begins at x = 150.
    auto right = FillPolygon(r, FillMethod::Horizontal, 1, 0.25f, true);
    for (const Vector2& p : right) EXPECT_GE(p.x, 150.0f - 1e-4f);
    // A quarter from the top, clockwise, covers the upper-right of the rectangle only.
    auto radial = FillPolygon(r, FillMethod::Radial360, 2, 0.25f, true);
    for (const Vector2& p : radial) {
        EXPECT_GE(p.x, 100.0f - 1e-4f);
        EXPECT_GE(p.y, 50.0f - 1e-4f);
    }
    // The same quarter turned the other way covers the upper left, so no point may pass the centre
    // line at x = 100.
    auto counter = FillPolygon(r, FillMethod::Radial360, 2, 0.25f, false);
    for (const Vector2& p : counter) EXPECT_LE(p.x, 100.0f + 1e-4f);
    // PolygonArea is signed. Both turning directions must yield a positive area, so the winding of
    // the result does not depend on the direction of the fill.
    EXPECT_GT(PolygonArea(radial), 0.0f) << "counter-clockwise winding";
    EXPECT_GT(PolygonArea(counter), 0.0f);
}

// Takes the canvas helpers and the UI under test, ui_, from the shared fixture.
class ImageTest : public UIFixture {};

TEST_F(ImageTest, FilledImageWritesOnlyTheFilledPart) {
    Canvas* canvas = MakeCanvas("Canvas", 0, false);
    // The five pairs are lower anchor, upper anchor, pivot, position and size. With both anchors
    // at the centre and the pivot at the lower-left corner, the bar runs from x = 540 to 940.
    Image* bar = MakeImage("Bar", canvas->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {400, 40}});
    bar->type = ImageType::Filled;
    bar->fillMethod = FillMethod::Horizontal;
    bar->fillAmount = 0.5f;
    ui_->Collect();
    const UIMesh& mesh = ui_->BuildMesh();
    ASSERT_EQ(mesh.vertices.size(), 4u);
    float maxX = 0;
    for (const QuadVertex& v : mesh.vertices) maxX = std::max(maxX, v.position.x);
    EXPECT_FLOAT_EQ(maxX, 540 + 200);  // from the centre of the screen, half of 400
    // The rounded-rectangle parameters describe the whole bar, so a half bar keeps the shape's ends.
    EXPECT_FLOAT_EQ(mesh.vertices[0].shape.x, 200);
    // No Collect comes between this change and the next build: BuildMesh has to read the fill
    // amount afresh, and an empty fill must leave no vertices behind.
    bar->fillAmount = 0.0f;
    EXPECT_TRUE(ui_->BuildMesh().vertices.empty());
}

TEST_F(ImageTest, ShapesTextAndGroupsBatchAndFade) {
    Canvas* canvas = MakeCanvas("Canvas", 0, false);
    auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
    // The group sits on the canvas object and fades what lies below it.
    group->alpha = 0.5f;
    Image* dot = MakeImage("Dot", canvas->gameObject(), {}, Color(1, 0, 0, 1));
    dot->shape = ImageShape::Circle;
    Text* label = MakeRect("Label", canvas->gameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}})
                      ->AddComponent<Text>();
    label->text = "Hi";
    ui_->Collect();
    const UIMesh& mesh = ui_->BuildMesh();
    EXPECT_EQ(mesh.batches.size(), 1u) << "shapes and glyphs share one draw";
    // Four corners for the dot, then four for each of the two letters of the label.
    ASSERT_EQ(mesh.vertices.size(), 4u + 8u);
    // The default rectangle is 100 units wide, hence a radius of 50.
    EXPECT_FLOAT_EQ(mesh.vertices[0].shape.z, 50.0f) << "a circle's radius is half its size";
    // Alpha is the top byte of the packed colour: 0.5 * 255 = 127.5, rounded up to 128.
    EXPECT_EQ(mesh.vertices[0].color >> 24, 128u) << "group alpha halves the image's alpha";
    EXPECT_EQ(mesh.vertices[4].shape.w, float(QuadShade::Glyph));

    // With the dot inactive only the label could still draw. A group alpha of 0 must remove its
    // quads altogether rather than emit invisible ones.
    dot->gameObject()->SetActive(false);
    group->alpha = 0.0f;
    ui_->Collect();
    EXPECT_TRUE(ui_->BuildMesh().vertices.empty());
}

// Siblings draw in the order they were created, so a mask or a camera view ends the current batch
// and what follows cannot join an earlier one. The expected sequence is background, clipped window
// content, camera, then the image above.
TEST_F(ImageTest, MasksAndCameraViewsSplitTheDrawingInOrder) {
    Canvas* canvas = MakeCanvas("Canvas", 0, false);
    MakeImage("Background", canvas->gameObject(), {});
    GameObject* window = MakeRect("Window", canvas->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}});
    window->AddComponent<RectMask2D>();
    MakeImage("Inside", window, {});
    auto* camera = GameObject::Create("SlotCamera")->AddComponent<Camera>();
    camera->SetEnabled(false);
    auto* view = MakeRect("View", canvas->gameObject(), {{0, 0}, {0, 0}, {0, 0}, {108, 192}, {216, 384}})
                     ->AddComponent<CameraView>();
    view->camera = camera;
    MakeImage("Above", canvas->gameObject(), {});
    ui_->Collect();
    const UIMesh& mesh = ui_->BuildMesh();
    // Four batches, because the background and the last image need the same state but must stay on
    // either side of the mask and the camera.
    ASSERT_EQ(mesh.batches.size(), 4u);
    EXPECT_FALSE(mesh.batches[0].clipped);
    EXPECT_TRUE(mesh.batches[1].clipped);
    // A 200 x 100 window centred on the screen starts at 540 - 100 = 440 and 960 - 50 = 910.
    EXPECT_EQ(mesh.batches[1].clip, (Rect{440, 910, 200, 100}));
    EXPECT_EQ(mesh.batches[2].camera, camera);
    // The clip ends with the window's children and must not leak into later siblings.
    EXPECT_FALSE(mesh.batches[3].clipped);
    // One quad is two triangles, so six indices.
    EXPECT_EQ(mesh.batches[3].indexCount, 6u);
    // The camera draws into the view's rectangle: a tenth of the screen from the lower-left corner, a fifth big.
    EXPECT_NEAR(camera->rect.x, 0.1f, 1e-5f);
    // The view's size is a fifth of the screen both ways: 216 / 1080 and 384 / 1920.
    EXPECT_NEAR(camera->rect.w, 0.2f, 1e-5f);
    EXPECT_EQ(ui_->stats().cameraViews, 1);
}

// Two ways a view gets its camera: before it is enabled, and after. In both the camera must end up
// switched off, or it would also render by itself outside the view.
TEST_F(ImageTest, AViewsCameraNeverDrawsOnItsOwnOnceTheViewIsShownOrFadedOut) {
    Canvas* canvas = MakeCanvas("Canvas", 0, false);
    auto* shownCamera = GameObject::Create("ShownCamera")->AddComponent<Camera>();
    GameObject* shown = MakeRect("Shown", canvas->gameObject(), {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}});
    // Kept inactive while the view is put together, so that the camera is already set when
    // SetActive(true) enables the view. Nothing is collected or built before the check that
    // follows.
    shown->SetActive(false);
    shown->AddComponent<CameraView>()->camera = shownCamera;
    shown->SetActive(true);
    EXPECT_FALSE(shownCamera->Enabled()) << "switched off as the view shows, before the UI is first built";

    auto* fadedCamera = GameObject::Create("FadedCamera")->AddComponent<Camera>();
    GameObject* faded = MakeRect("Faded", canvas->gameObject(), {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}});
    faded->AddComponent<CanvasGroup>()->alpha = 0.0f;
    faded->AddComponent<CameraView>()->camera = fadedCamera;  // given its camera after it was enabled
    // The enabling came too early to see this camera, so collecting and building have to switch it
    // off, even though the zero alpha means the view itself is not drawn.
    ui_->Collect();
    ui_->BuildMesh();
    EXPECT_FALSE(fadedCamera->Enabled()) << "a faded-out view draws nothing, and neither does its camera";
}

TEST_F(ImageTest, MissingTexturesLogOnceAndDrawAPlainRectangle) {
    LogCapture log;
    // The return value counts the errors. The sprite is still registered under its name despite
    // the missing texture, which is why it can be loaded by name further down.
    EXPECT_EQ(AssetDatabase::LoadJson(R"({"type": "Sprite", "name": "Frame", "texture": "nowhere",
                                          "border": [8, 8, 8, 8]})",
                                      "sprites/frame.json"),
              1);
    EXPECT_TRUE(log.Contains("sprites/frame.json")) << "the load error names the file";
    // The database takes ownership, and the pointer it returns is used from here on.
    auto* empty = static_cast<Texture*>(AssetDatabase::Add(std::make_unique<Texture>()));
    auto* blank = static_cast<Sprite*>(AssetDatabase::Add(std::make_unique<Sprite>()));
    blank->texture = empty;  // a texture with no pixels
    // Forgets the load error, so that the count at the end covers drawing alone.
    log.Clear();

    Canvas* canvas = MakeCanvas("Canvas", 0, false);
    for (Sprite* sprite : {AssetDatabase::Load<Sprite>("Frame"), blank}) {
        ASSERT_NE(sprite, nullptr);
        Image* image = MakeImage("Panel", canvas->gameObject(), {});
        image->sprite = sprite;
        image->type = ImageType::Sliced;
        image->shape = ImageShape::Circle;  // not for a sprite's image
    }
    ui_->Collect();
    // Built twice on purpose: an error reported on every build would be counted twice below.
    ui_->BuildMesh();
    const UIMesh& mesh = ui_->BuildMesh();
    // One quad for each of the two images. Without usable pixels there are no borders to slice, so
    // the nine patches are not made.
    ASSERT_EQ(mesh.vertices.size(), 8u);
    for (const QuadVertex& v : mesh.vertices) {
        EXPECT_EQ(v.shape.w, float(QuadShade::Shape));
        EXPECT_EQ(v.shape.z, 0.0f) << "a plain rectangle";
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << "the empty texture, once";
}

TEST_F(ImageTest, ShapeSpritesDrawTheirShapeInTheirColour) {
    ASSERT_EQ(AssetDatabase::LoadJson(R"({"type": "Sprite", "name": "DotActive", "shape": 2, "color": [1, 0.5, 0, 1]})",
                                      "sprites/dot_active.json"),
              0);
    Canvas* canvas = MakeCanvas("Canvas", 0, false);
    // A size of 40 gives the circle the radius 20 expected below.
    Image* dot = MakeImage("Dot", canvas->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40}},
                           Color(0.5f, 1, 1, 1));
    dot->sprite = AssetDatabase::Load<Sprite>("DotActive");
    ui_->Collect();
    const UIMesh& mesh = ui_->BuildMesh();
    ASSERT_EQ(mesh.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(mesh.vertices[0].shape.z, 20.0f) << "a circle";
    // Multiplied channel by channel: (1, 0.5, 0) times (0.5, 1, 1) is (0.5, 0.5, 0).
    EXPECT_EQ(mesh.vertices[0].color, PackColor({0.5f, 0.5f, 0, 1})) << "sprite colour times image colour";
}

TEST_F(ImageTest, SlicedSpriteKeepsItsBordersAtAnySize) {
    auto* texture = static_cast<Texture*>(AssetDatabase::Add(std::make_unique<Texture>(32, 32)));
    auto owned = std::make_unique<Sprite>();
    // Taken before the move below, which leaves the owning pointer empty.
    Sprite* sprite = owned.get();
    sprite->texture = texture;
    sprite->border = {8, 8, 8, 8};
    AssetDatabase::Add(std::move(owned));
    Canvas* canvas = MakeCanvas("Canvas", 0, false);
    Image* image = MakeImage("Panel", canvas->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {300, 100}});
    image->sprite = sprite;
    image->type = ImageType::Sliced;
    ui_->Collect();
    const UIMesh& mesh = ui_->BuildMesh();
    // Borders on all four sides cut the image into three columns and three rows, with four
    // vertices for each patch.
    ASSERT_EQ(mesh.vertices.size(), 9u * 4u);
    ASSERT_EQ(mesh.batches.size(), 1u);
    EXPECT_EQ(mesh.batches[0].sprite, sprite);
    // The lower-left patch is 8 x 8 units, textured by the texture's lower-left 8 x 8 pixels.
    EXPECT_EQ(mesh.vertices[2].position, Vector2(540 + 8, 960 + 8));
    EXPECT_NEAR(mesh.vertices[2].uv.x, 0.25f, 1e-6f);
    EXPECT_NEAR(mesh.vertices[2].uv.y, 0.25f, 1e-6f);
    // The upper-right patch reaches the far corner.
    EXPECT_EQ(mesh.vertices.back().position, Vector2(540 + 300 - 8, 960 + 100));
}

// Boxes are given with y measured down from the top, while the mesh and the points passed to
// Contains measure it up from the bottom. This box therefore covers y = 1144 to 1912 on screen.
TEST_F(ImageTest, OverlayBoxesDrawOverEveryCanvasForOneFrame) {
    Canvas* canvas = MakeCanvas("Canvas", 100, false);
    MakeImage("Panel", canvas->gameObject(), {});
    Rect box{8, 8, 1064, 768};  // from the top-left corner
    GUI::Box(box, "problems (tap to hide)");
    ui_->Collect();
    const UIMesh& mesh = ui_->BuildMesh();
    // More than the panel's and the box's eight vertices, because the label's glyphs follow them.
    ASSERT_GT(mesh.vertices.size(), 8u);
    // After the canvas's quad: the box, 8 pixels below the top of the 1920-pixel screen.
    float top = 0;
    for (size_t i = 4; i < 8; ++i) top = std::max(top, mesh.vertices[i].position.y);
    EXPECT_NEAR(top, 1920 - 8 + 1, 1e-3f);  // one pixel of soft edge
    EXPECT_TRUE(GUI::Contains(box, {540, 1900}));
    // Inside the box if y were measured from the top (8 to 776 does not hold 1000 either), and
    // below its lower edge at 1144 when measured from the bottom.
    EXPECT_FALSE(GUI::Contains(box, {540, 1000}));
    Frames(1);  // drawn (or not, without GL) and forgotten
    EXPECT_TRUE(GUI::Pending().empty());
}

// Numbers out of range load and are made harmless when drawn, whereas a value of the wrong type is
// reported by file and field. Neither may stop the rest of the template from loading.
TEST_F(ImageTest, NonsenseValuesDrawNothingOddAndWrongTypesAreNamed) {
    const char* json = R"({"type": "Template", "name": "Odd", "root": {
        "name": "Canvas", "transform": {"type": "RectTransform"},
        "components": [{"type": "Canvas"}, {"type": "CanvasScaler", "referenceResolution": [0, 0], "matchWidthOrHeight": 3}],
        "children": [
            {"name": "Inverted", "transform": {"type": "RectTransform", "sizeDelta": [-100, -100]},
             "components": [{"type": "Image", "shape": 1, "cornerRadius": -3}]},
            {"name": "Overfilled", "transform": {"type": "RectTransform"},
             "components": [{"type": "Image", "imageType": 2, "fillMethod": 2, "fillOrigin": 9, "fillAmount": 7}]},
            {"name": "Tiny", "transform": {"type": "RectTransform"},
             "components": [{"type": "Text", "text": "x", "fontSize": -5, "lineSpacing": -1}]},
            {"name": "Typo", "transform": {"type": "RectTransform"},
             "components": [{"type": "Text", "text": "ok", "fontSize": "big"}]}
        ]
    }})";
    LogCapture log;
    EXPECT_EQ(AssetDatabase::LoadJson(json, "templates/odd.json"), 1);
    EXPECT_TRUE(log.Contains("templates/odd.json"));
    EXPECT_TRUE(log.Contains("fontSize"));
    GameObject* copy = Instantiate(AssetDatabase::FindTemplate("Odd"));
    ASSERT_NE(copy, nullptr);
    ui_->Collect();
    // A reference resolution of zero cannot be divided by, so the canvas falls back to a scale of
    // 1.
    EXPECT_FLOAT_EQ(copy->GetComponent<Canvas>()->scaleFactor(), 1.0f);
    const UIMesh& mesh = ui_->BuildMesh();
    // The overfilled radial image is a whole rectangle; the typo'd label keeps its default size and draws.
    EXPECT_EQ(mesh.vertices.size(), 4u + 8u);
    for (const QuadVertex& v : mesh.vertices) {
        EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
    }
}

// --- Text --------------------------------------------------------------------------------------------------

TEST(Utf8Test, DecodesAndReplacesInvalidBytes) {
    // One character each of one, two, three and four bytes.
    EXPECT_EQ(DecodeUtf8("Aé€😀"), (std::vector<uint32_t>{'A', 0xE9, 0x20AC, 0x1F600}));
    // Each byte that cannot be decoded becomes its own U+FFFD, so the two-byte overlong form below
    // gives two and the three-byte surrogate gives three.
    EXPECT_EQ(DecodeUtf8("a\xC3"), (std::vector<uint32_t>{'a', 0xFFFD}));           // cut short
    EXPECT_EQ(DecodeUtf8("\xC0\xAF"), (std::vector<uint32_t>{0xFFFD, 0xFFFD}));      // overlong
    EXPECT_EQ(DecodeUtf8("\xED\xA0\x80"), (std::vector<uint32_t>{0xFFFD, 0xFFFD, 0xFFFD}));  // surrogate
}

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        font_ = Font::Default();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the font
        // without checking it.
        ASSERT_NE(font_, nullptr) << "the build copies DejaVu Sans into the generated assets";
    }
    TextLayout Lay(const char* text, TextSettings s, Rect rect) { return LayoutText(DecodeUtf8(text), *font_, s, rect); }
    Font* font_ = nullptr;
};

TEST_F(TextLayoutTest, MetricsScaleWithTheFontSize) {
    // Heights are measured upward from the baseline, which makes the descent negative.
    EXPECT_GT(font_->Ascent(36), 0);
    EXPECT_LT(font_->Descent(36), 0);
    EXPECT_NEAR(font_->LineHeight(72), 2 * font_->LineHeight(36), 1e-3f);
    TextSettings small{36}, big{72};
    // The rectangle is wide enough for both sizes, so wrapping cannot affect the comparison.
    float w36 = Lay("LEVEL 07", small, {0, 0, 1000, 100}).size.x;
    float w72 = Lay("LEVEL 07", big, {0, 0, 1000, 100}).size.x;
    EXPECT_NEAR(w72, 2 * w36, 1.0f);
    EXPECT_GT(w36, 36 * 3) << "eight characters are wider than three em";
}

TEST_F(TextLayoutTest, KerningIsThatOfEachPairAndNarrowsTheText) {
    // Asked repeatedly and in mixed order (the font remembers pairs): each pair keeps its own value.
    const float av = font_->Kerning('A', 'V', 100), aa = font_->Kerning('A', 'A', 100);
    // All four values are read before any is asked for again, so a remembered pair that overwrote
    // another would show up in the repeats below.
    const float ta = font_->Kerning('T', 'a', 100), at = font_->Kerning('a', 'T', 100);
    EXPECT_LT(av, -1.0f) << "DejaVu Sans kerns A before V";
    EXPECT_NE(av, aa);
    EXPECT_NE(ta, at) << "the order of a pair counts";
    EXPECT_EQ(font_->Kerning('a', 'T', 100), at);
    EXPECT_EQ(font_->Kerning('A', 'V', 100), av);
    EXPECT_EQ(font_->Kerning('T', 'a', 100), ta);
    EXPECT_EQ(font_->Kerning('A', 'A', 100), aa);
    EXPECT_FLOAT_EQ(font_->Kerning('A', 'V', 50), av * 0.5f) << "scaled to the size";
    TextSettings s{100};
    float pair = Lay("AV", s, {0, 0, 1000, 200}).size.x;
    float apart = Lay("A", s, {0, 0, 1000, 200}).size.x + Lay("V", s, {0, 0, 1000, 200}).size.x;
    // Half the kerning is left as slack. If av were -8, the pair would have to be more than 4
    // units narrower than the two letters laid out singly.
    EXPECT_LT(pair, apart + av * 0.5f) << "the pair sits closer than its letters apart, by about " << av;
}

TEST_F(TextLayoutTest, WrapsAtSpacesAndInsideLongWords) {
    TextSettings s{36};
    float wordWidth = Lay("passengers", s, {0, 0, 10000, 100}).size.x;
    // One and a half words wide: one word fits on a line, a second does not, so three words take
    // three lines.
    auto wrapped = Lay("passengers passengers passengers", s, {0, 0, wordWidth * 1.5f, 500});
    EXPECT_EQ(wrapped.lineWidths.size(), 3u);
    for (float w : wrapped.lineWidths) EXPECT_NEAR(w, wordWidth, 0.5f) << "trailing spaces do not count";

    // There is no space to break at and only half the width needed, so the word itself has to be
    // split.
    auto broken = Lay("passengers", s, {0, 0, wordWidth * 0.5f, 500});
    EXPECT_GE(broken.lineWidths.size(), 2u);
    for (float w : broken.lineWidths) EXPECT_LE(w, wordWidth * 0.5f + 0.5f);

    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    // Overflow turns off wrapping at the edge, but the explicit line breaks in the next check
    // still count, and the empty line between two of them is a line too.
    EXPECT_EQ(Lay("passengers passengers", s, {0, 0, wordWidth, 500}).lineWidths.size(), 1u);
    EXPECT_EQ(Lay("one\ntwo\n\nfour", s, {0, 0, 1000, 500}).lineWidths.size(), 4u);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheBlockInTheRectangle) {
    Rect rect{0, 0, 600, 300};
    // Smallest rectangle around all glyph quads. It starts from extreme values so that the first
    // quad replaces them, and measures the visible glyphs rather than the line boxes.
    auto bounds = [](const TextLayout& l) {
        Rect b{1e9f, 1e9f, 0, 0};
        float maxX = -1e9f, maxY = -1e9f;
        for (auto& q : l.quads) {
            b.x = std::min(b.x, q.position.x);
            b.y = std::min(b.y, q.position.y);
            maxX = std::max(maxX, q.position.x + q.position.width);
            maxY = std::max(maxY, q.position.y + q.position.height);
        }
        b.width = maxX - b.x;
        b.height = maxY - b.y;
        return b;
    };
    TextSettings s{48};
    s.alignment = TextAnchor::UpperLeft;
    Rect upperLeft = bounds(Lay("Gold Rail", s, rect));
    s.alignment = TextAnchor::MiddleCenter;
    Rect middle = bounds(Lay("Gold Rail", s, rect));
    s.alignment = TextAnchor::LowerRight;
    Rect lowerRight = bounds(Lay("Gold Rail", s, rect));
    EXPECT_LT(upperLeft.x, 10);
    // Y grows upward, so the upper block has the large y and the lower one the small.
    EXPECT_GT(upperLeft.y, 200);
    EXPECT_NEAR(middle.center().x, 300, 6);
    // Looser than the check across, because lines are placed by ascent and descent, and these
    // letters have no strokes below the baseline to balance the space kept for them.
    EXPECT_NEAR(middle.center().y, 150, 12);
    EXPECT_GT(lowerRight.x + lowerRight.width, 590);
    EXPECT_LT(lowerRight.y, 30);
}

TEST_F(TextLayoutTest, TruncationDropsLinesThatDoNotFit) {
    TextSettings s{36};
    s.verticalOverflow = VerticalWrapMode::Truncate;
    // Subtracting the negative descent adds it: this is the full height of a single line.
    float oneLine = font_->Ascent(36) - font_->Descent(36);
    // Each further line needs one more line height, so this rectangle holds two lines with one
    // unit to spare and the third is dropped.
    EXPECT_EQ(Lay("a\nb\nc", s, {0, 0, 500, oneLine + font_->LineHeight(36) + 1}).lineWidths.size(), 2u);
    s.verticalOverflow = VerticalWrapMode::Overflow;
    EXPECT_EQ(Lay("a\nb\nc", s, {0, 0, 500, 1}).lineWidths.size(), 3u);
}

TEST_F(TextLayoutTest, TrueTypeFilesUnderAnAssetRootBecomeFonts) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("qh_ui_fonts_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::filesystem::path(QH_GENERATED_ASSETS_DIR) / "fonts" / "DejaVuSans.ttf",
                               dir / "Label.ttf", std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(AssetDatabase::LoadDirectory(dir), 0);
    // The asset's name is the file name without its extension.
    Font* font = AssetDatabase::Load<Font>("Label");
    ASSERT_NE(font, nullptr);
    EXPECT_NEAR(font->LineHeight(36), font_->LineHeight(36), 1e-4f);
    // The database is static and would otherwise carry this font over into later tests in the same
    // process.
    AssetDatabase::Clear();
    std::filesystem::remove_all(dir);
}

TEST_F(TextLayoutTest, UnknownFontFileLogsAnErrorAndTextFallsBackToTheDefault) {
    LogCapture log;
    EXPECT_EQ(Font::Load("/nonexistent/Fancy.ttf"), nullptr);
    EXPECT_TRUE(log.Contains("/nonexistent/Fancy.ttf"));
    Text text;
    // A text that was given no font resolves to the very object that Font::Default returned in
    // SetUp.
    EXPECT_EQ(text.ResolvedFont(), font_);
}

}  // namespace
