/*
 * Turns an image's rectangle into polygons for the mesh builder, either textured from a sprite or
 * shaded as a plain shape. Populate settles colour and shape first, then gets an outline from
 * FillPolygon or the whole rectangle, and finally picks texture coordinates to suit. Textured
 * polygons carry sprite coordinates, while shapes carry offsets from the rectangle's centre plus
 * its half size and radius. Sliced sprites leave that path and are drawn as up to nine quads. A
 * sprite whose texture cannot be used falls back to a plain rectangle.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Image);
ENGINE_REGISTER_ASSET(Sprite);

// --- Sprite ----------------------------------------------------------------------------------------------

void Sprite::Fields(FieldVisitor& v) {
    v("texture", texture);
    v("border", border);
    v("pixelsPerUnit", pixelsPerUnit);
    v("shape", shape);
    v("cornerRadius", cornerRadius);
    v("color", color);
}

bool Sprite::Textured() const {
    if (!texture) return false;
    if (texture->width() > 0 && texture->height() > 0) return true;
    // Populate asks this on every call, so the flag limits the error to one per sprite.
    if (!reported_) {
        Log::Error("{}: sprite '{}': texture '{}' has no pixels; drawn as a plain rectangle",
                   SourcePath().empty() ? std::string("(made in code)") : SafeForLog(SourcePath()), SafeForLog(Name()),
                   SafeForLog(texture->Name()));
        reported_ = true;
    }
    return false;
}

// --- Fill geometry ---------------------------------------------------------------------------------------

namespace {

// Runs counter-clockwise from the minimum corner with y pointing up; the radial fill and
// PolygonArea's sign both follow this winding.
UIPolygon Corners(const Rect& r) { return {r.min(), {r.x + r.width, r.y}, r.max(), {r.x, r.y + r.height}}; }

// Where a ray from the rectangle's centre leaves it.
Vector2 BoundaryPoint(const Rect& r, const Vector2& direction) {
    float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // Distance along the ray to the vertical sides, then to the horizontal ones; the nearer is the
    // exit. With half sizes 100 and 50 and direction (0.8, 0.6) these are 125 and 83.3, so the ray
    // leaves through the top. A ray parallel to a pair of sides gets infinity for it, and the
    // other pair decides.
    float sx = std::fabs(direction.x) > 1e-7f ? hw / std::fabs(direction.x) : INFINITY;
    float sy = std::fabs(direction.y) > 1e-7f ? hh / std::fabs(direction.y) : INFINITY;
    return r.center() + direction * std::min(sx, sy);
}

// Builds a fan polygon from the centre, the start point on the rim, the corners swept past and the
// end point. For a square with origin 0, amount 0.5 and counter-clockwise sweep, the corners lie
// at progress 0.125, 0.375, 0.625 and 0.875; the first two are kept, giving five points with the
// centre.
UIPolygon RadialFill(const Rect& r, int origin, float amount, bool clockwise) {
    constexpr float kTurn = 2.0f * Math::Pi;
    // Origins 0 to 3 start at the middle of the bottom, right, top and left sides.
    static constexpr std::array<float, 4> kStartAngles = {-0.5f * Math::Pi, 0.0f, 0.5f * Math::Pi, Math::Pi};
    float start = kStartAngles[static_cast<size_t>(std::clamp(origin, 0, 3))];
    float sign = clockwise ? -1.0f : 1.0f;
    auto direction = [&](float progress) {
        float a = start + sign * progress * kTurn;
        return Vector2(std::cos(a), std::sin(a));
    };
    Vector2 c = r.center();
    struct Point {
        float progress;
        Vector2 p;
    };
    Point rim[6];  // the start, the corners passed, the end
    int count = 0;
    rim[count++] = {0.0f, BoundaryPoint(r, direction(0.0f))};
    for (const Vector2& corner : Corners(r)) {
        float a = std::atan2(corner.y - c.y, corner.x - c.x);
        // The angle difference can be as low as minus one turn; adding two turns keeps fmod's
        // argument positive, so progress falls in 0 to 1.
        float progress = std::fmod(sign * (a - start) + 2.0f * kTurn, kTurn) / kTurn;
        // Strict limits drop a corner that coincides with the start or end point, which would
        // repeat a vertex.
        if (progress > 1e-6f && progress < amount) rim[count++] = {progress, corner};
    }
    rim[count++] = {amount, BoundaryPoint(r, direction(amount))};
    // Corners arrive in rectangle order, not sweep order, so they must be sorted before they form
    // an outline.
    for (int i = 1; i < count; ++i) {  // by progress (an insertion sort: a handful of points)
        for (int j = i; j > 0 && rim[j].progress < rim[j - 1].progress; --j) std::swap(rim[j], rim[j - 1]);
    }
    if (clockwise) std::reverse(rim, rim + count);  // keep the polygon counter-clockwise
    UIPolygon out{c};
    for (int i = 0; i < count; ++i) out.push_back(rim[i].p);
    return out;
}

}  // namespace

UIPolygon FillPolygon(const Rect& r, FillMethod method, int origin, float amount, bool clockwise) {
    // NaN and infinity count as 0, so a bad amount draws nothing.
    amount = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
    if (amount <= 0.0f || r.width <= 0.0f || r.height <= 0.0f) return {};
    switch (method) {
        case FillMethod::Horizontal: {
            float w = r.width * amount;
            // Origin 1 fills from the right: width 200 at amount 0.25 gives a strip 50 wide
            // starting at r.x + 150.
            return Corners({origin == 1 ? r.x + r.width - w : r.x, r.y, w, r.height});
        }
        case FillMethod::Vertical: {
            float h = r.height * amount;
            return Corners({r.x, origin == 1 ? r.y + r.height - h : r.y, r.width, h});
        }
        case FillMethod::Radial360:
            // At a full turn the start and end points would coincide, so the plain rectangle is
            // returned.
            if (amount >= 1.0f) return Corners(r);
            return RadialFill(r, origin, amount, clockwise);
    }
    return {};
}

// Shoelace sum: positive for counter-clockwise points, negative for clockwise, and 0 for an empty
// polygon. The modulo joins the last point to the first.
float PolygonArea(const UIPolygon& points) {
    float twice = 0.0f;
    for (int i = 0; i < points.size(); ++i) {
        const Vector2& a = points[i];
        const Vector2& b = points[(i + 1) % points.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice * 0.5f;
}

// --- Image -----------------------------------------------------------------------------------------------

void Image::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v("sprite", sprite);
    v("imageType", type);  // "type" names the component in object files
    v("fillMethod", fillMethod);
    v("fillOrigin", fillOrigin);
    v("fillAmount", fillAmount);
    v("fillClockwise", fillClockwise);
    v("shape", shape);
    v("cornerRadius", cornerRadius);
    v("outlineWidth", outlineWidth);
}

namespace {

// Sprite texture coordinates for a point of the rectangle (textures keep their bottom row first).
Vector2 SpriteUv(const Rect& r, const Vector2& p) { return {(p.x - r.x) / r.width, (p.y - r.y) / r.height}; }

void AddSliced(UIMeshBuilder& builder, const Rect& r, const Sprite& sprite, uint32_t color) {
    // Converts border pixels to local units: 100 pixels per unit maps one to one, 50 doubles the
    // border's size.
    float unitsPerPixel = sprite.pixelsPerUnit > 0 ? 100.0f / sprite.pixelsPerUnit : 1.0f;
    Vector4 border = glm::max(sprite.border, Vector4(0.0f));
    float left = border.x * unitsPerPixel, bottom = border.y * unitsPerPixel;
    float right = border.z * unitsPerPixel, top = border.w * unitsPerPixel;
    // Borders wider than the rectangle shrink together.
    float sx = left + right > r.width && left + right > 0 ? r.width / (left + right) : 1.0f;
    // Each axis shrinks on its own. Borders of 20 and 40 in a width of 30 scale by 0.5 to 10 and
    // 20, leaving no middle column.
    float sy = bottom + top > r.height && bottom + top > 0 ? r.height / (bottom + top) : 1.0f;
    float xs[4] = {r.x, r.x + left * sx, r.x + r.width - right * sx, r.x + r.width};
    float ys[4] = {r.y, r.y + bottom * sy, r.y + r.height - top * sy, r.y + r.height};
    float w = static_cast<float>(sprite.texture->width()), h = static_cast<float>(sprite.texture->height());
    auto fraction = [](float border, float size) { return std::clamp(border / size, 0.0f, 1.0f); };
    // Texture cuts use the unshrunk border, so a squeezed border still shows all of its texels.
    // Textured has already ensured that w and h are above zero.
    float us[4] = {0, fraction(sprite.border.x, w), 1 - fraction(sprite.border.z, w), 1};
    float vs[4] = {0, fraction(sprite.border.y, h), 1 - fraction(sprite.border.w, h), 1};
    Vector4 shape(0, 0, 0, static_cast<float>(QuadShade::Sprite));
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // Skips empty cells, such as the edges of a sprite with no border or a middle squeezed
            // to nothing.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            Vector2 p[4] = {{xs[i], ys[j]}, {xs[i + 1], ys[j]}, {xs[i + 1], ys[j + 1]}, {xs[i], ys[j + 1]}};
            Vector2 t[4] = {{us[i], vs[j]}, {us[i + 1], vs[j]}, {us[i + 1], vs[j + 1]}, {us[i], vs[j + 1]}};
            builder.AddPolygon(p, t, 4, color, shape);
        }
    }
}

}  // namespace

void Image::Populate(UIMeshBuilder& builder, float groupAlpha) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Color drawn = DrawColor(groupAlpha);
    ImageShape drawnShape = shape;
    float radius = cornerRadius;
    // A shape sprite overrides the image's own shape and radius, but its colour multiplies the
    // image's. This comes before the alpha test so that a transparent sprite is skipped too.
    if (sprite && sprite->IsShape()) {
        drawn = {drawn.r * sprite->color.r, drawn.g * sprite->color.g, drawn.b * sprite->color.b,
                 drawn.a * sprite->color.a};
        drawnShape = sprite->shape;
        radius = sprite->cornerRadius;
    }
    if (drawn.a <= 0.0f) return;
    const Rect& r = rt->rect();
    // SpriteUv divides by these sizes, so empty rectangles must stop here.
    if (r.width <= 0.0f || r.height <= 0.0f) return;
    uint32_t packed = PackColor(drawn);

    UIPolygon polygon = type == ImageType::Filled ? FillPolygon(r, fillMethod, fillOrigin, fillAmount, fillClockwise)
                                                  : Corners(r);
    if (polygon.empty()) return;
    Vector2 uvs[UIPolygon::kCapacity];

    if (sprite && sprite->Textured()) {
        // Must come before any polygon is added, since it selects the batch the vertices go into.
        builder.UseSprite(sprite);
        if (type == ImageType::Sliced) {
            AddSliced(builder, r, *sprite, packed);
            return;
        }
        // Coordinates are relative to the whole rectangle, so a partial fill crops the texture
        // instead of squeezing it: a left fill of 0.25 spans u from 0 to 0.25.
        for (int i = 0; i < polygon.size(); ++i) uvs[i] = SpriteUv(r, polygon[i]);
        builder.AddPolygon(polygon.data(), uvs, polygon.size(), packed,
                           {0, 0, 0, static_cast<float>(QuadShade::Sprite)});
        return;
    }
    if (sprite && !sprite->IsShape()) drawnShape = ImageShape::Rectangle;  // its texture is missing

    float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // The radius never exceeds half the shorter side: a 200 by 100 rectangle allows at most 50.
    if (drawnShape == ImageShape::Circle) radius = std::min(hw, hh);
    else if (drawnShape == ImageShape::RoundedRectangle) radius = std::clamp(radius, 0.0f, std::min(hw, hh));
    else radius = 0.0f;
    if (type != ImageType::Filled) {
        // One pixel of margin, so the soft edge outside the shape is not cut off by the quad.
        float m = builder.LocalPixelSize();
        polygon = Corners({r.x - m, r.y - m, r.width + 2 * m, r.height + 2 * m});
    }
    Vector2 c = r.center();
    // Offsets are taken from the centre of the full rectangle, so neither the margin nor a partial
    // fill moves or resizes the shape described by hw, hh and radius.
    for (int i = 0; i < polygon.size(); ++i) uvs[i] = polygon[i] - c;
    builder.AddPolygon(polygon.data(), uvs, polygon.size(), packed,
                       {hw, hh, radius, static_cast<float>(QuadShade::Shape)}, std::max(outlineWidth, 0.0f));
}

}  // namespace engine
