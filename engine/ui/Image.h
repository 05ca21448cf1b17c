#pragma once
// Image: a plain or rounded rectangle, a circle, or a sprite (optionally 9-sliced), filled partly
// (horizontal, vertical, radial) when its type is Filled.
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class ImageType { Simple = 0, Sliced = 1, Filled = 2 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };
// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
enum class FillOrigin { Left = 0, Right = 1, Bottom = 0, Top = 1 };
enum class ImageShape { Rectangle = 0, RoundedRectangle = 1, Circle = 2 };

// A picture for images: a texture (a .png under an asset root is one, named after its file) with optional
// 9-slice borders, or, without a texture, a shape drawn in code, so swapping sprites (a slot's state, a page
// dot) needs no image files.
//   { "type": "Sprite", "name": "PanelFrame", "texture": "panel", "border": [24, 24, 24, 24] }
//   { "type": "Sprite", "name": "DotActive", "shape": 2, "color": [1, 0.8, 0.2, 1] }
class Sprite : public Asset {
public:
    Texture* texture = nullptr;
    Vector4 border{0.0f};  // left, bottom, right, top, in pixels
    float pixelsPerUnit = 100.0f;
    // Without a texture:
    ImageShape shape = ImageShape::Rectangle;
    float cornerRadius = 0.0f;
    Color color = Color::White();  // multiplies the image's colour

    void Fields(FieldVisitor& v) override;
    // Whether it draws its texture. A texture without pixels logs one error naming the sprite, and the image
    // is drawn as a plain rectangle.
    bool Textured() const;
    // Whether it stands for a shape (it has no texture).
    bool IsShape() const { return texture == nullptr; }

private:
    mutable bool reported_ = false;
};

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
    // Above 0: only an outline this wide (UI units) is drawn, a ring for a circle.
    float outlineWidth = 0.0f;

    void Fields(FieldVisitor& v) override;
    void Populate(UIMeshBuilder& builder, float groupAlpha) override;
};

// A convex polygon of at most eight points, held in place (an image's outline or fill needs no more).
class UIPolygon {
public:
    static constexpr int kCapacity = 8;
    UIPolygon() = default;
    UIPolygon(std::initializer_list<Vector2> points) {
        for (const Vector2& p : points) push_back(p);
    }
    void push_back(const Vector2& p) {
        if (count_ < kCapacity) points_[count_++] = p;
    }
    int size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Vector2& operator[](int i) { return points_[i]; }
    const Vector2& operator[](int i) const { return points_[i]; }
    const Vector2* data() const { return points_; }
    const Vector2* begin() const { return points_; }
    const Vector2* end() const { return points_ + count_; }

private:
    Vector2 points_[kCapacity];
    int count_ = 0;
};

// The part of a rectangle that a fill covers, as a polygon that a fan from its first point covers exactly
// (a radial fill starts at the centre); empty when nothing shows.
UIPolygon FillPolygon(const Rect& rect, FillMethod method, int origin, float amount, bool clockwise);
// Area of a simple polygon (positive for counter-clockwise).
float PolygonArea(const UIPolygon& points);

}  // namespace engine
