#pragma once
// Image: a plain or rounded rectangle, a circle, or a sprite (optionally 9-sliced), filled partly
// (horizontal, vertical, radial) when its type is Filled.
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/ui/Graphic.h"

namespace engine {

// A picture from an image file (PNG), with optional 9-slice borders.
//   { "type": "Sprite", "name": "PanelFrame", "image": "sprites/panel.png", "border": [24, 24, 24, 24] }
// "image" is relative to the sprite's own file, or to an asset root.
class Sprite : public Asset {
public:
    std::string image;
    Vector4 border{0.0f};  // left, bottom, right, top, in pixels
    float pixelsPerUnit = 100.0f;

    void Fields(FieldVisitor& v) override;

    // Decodes the image on first use; a missing or broken file logs one error and returns false from then on.
    bool EnsureLoaded() const;
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }  // RGBA8, first row at the top
    // Changes whenever the pixels change (the renderer re-uploads).
    uint32_t pixelVersion() const { return pixelVersion_; }
    // Sets pixels made in code (tests, generated sprites).
    void SetPixels(int width, int height, std::vector<uint8_t> rgba);

private:
    mutable std::vector<uint8_t> pixels_;
    mutable int width_ = 0, height_ = 0;
    mutable bool tried_ = false;
    mutable bool failed_ = false;
    mutable uint32_t pixelVersion_ = 0;
};

enum class ImageType { Simple = 0, Sliced = 1, Filled = 2 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };
// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
enum class FillOrigin { Left = 0, Right = 1, Bottom = 0, Top = 1 };
enum class ImageShape { Rectangle = 0, RoundedRectangle = 1, Circle = 2 };

class Image : public Graphic {
public:
    Sprite* sprite = nullptr;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1.0f;
    bool fillClockwise = true;
    // Without a sprite: the shape drawn, crisp at any scale.
    ImageShape shape = ImageShape::Rectangle;
    float cornerRadius = 0.0f;  // UI units, RoundedRectangle

    void Fields(FieldVisitor& v) override;
    void Populate(UIMeshBuilder& builder, float groupAlpha) override;
};

// The part of a rectangle that a fill covers, as a polygon that a fan from its first point covers exactly
// (a radial fill starts at the centre); empty when nothing shows.
std::vector<Vector2> FillPolygon(const Rect& rect, FillMethod method, int origin, float amount, bool clockwise);
// Area of a simple polygon (positive for counter-clockwise).
float PolygonArea(const std::vector<Vector2>& points);

}  // namespace engine
