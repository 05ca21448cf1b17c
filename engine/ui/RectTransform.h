#pragma once
// A Transform for UI: a rectangle placed relative to its parent's rectangle by anchors, a pivot, an anchored
// position and a size delta. The UI layout owns the x and y of the local position; z, rotation and scale
// stay free (button presses scale, spinners rotate).
#include <string>

#include "engine/core/Transform.h"

namespace engine {

class Camera;

// An axis-aligned rectangle: position is the lower-left corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(const Vector2& p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

class RectTransform : public Transform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    RectTransform() = default;
    RectTransform(const RectTransform&) = default;

    const Vector2& anchorMin() const { return anchorMin_; }
    const Vector2& anchorMax() const { return anchorMax_; }
    const Vector2& pivot() const { return pivot_; }
    const Vector2& anchoredPosition() const { return anchoredPosition_; }
    const Vector2& sizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(const Vector2& v);
    void SetAnchorMax(const Vector2& v);
    void SetAnchors(const Vector2& min, const Vector2& max);
    void SetPivot(const Vector2& v);
    void SetAnchoredPosition(const Vector2& v);
    void SetSizeDelta(const Vector2& v);

    // The lower-left and upper-right corners relative to their anchors.
    Vector2 offsetMin() const { return anchoredPosition_ - sizeDelta_ * pivot_; }
    Vector2 offsetMax() const { return anchoredPosition_ + sizeDelta_ * (Vector2(1.0f) - pivot_); }
    void SetOffsetMin(const Vector2& v);
    void SetOffsetMax(const Vector2& v);
    // Sets the size along one axis, keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The rectangle in local space (the pivot at the origin), as the last layout computed it.
    const Rect& rect() const { return rect_; }
    // Corners in world space: lower-left, upper-left, upper-right, lower-right.
    void GetWorldCorners(Vector3 corners[4]) const;

    // Recomputes this rectangle from its parent's, and its descendants' from it.
    void UpdateLayout();
    // A root of the layout (a canvas) with a given size, scale and centre in world space.
    void SetAsLayoutRoot(const Vector2& size, float scale, const Vector2& worldCenter);

    void Fields(FieldVisitor& v) override;

protected:
    void OnParentChanged() override;

private:
    void LayoutSelf();
    void LayoutChildren();

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{0.0f};
    Vector2 sizeDelta_{100.0f, 100.0f};
    Rect rect_{-50, -50, 100, 100};
    bool isLayoutRoot_ = false;
};

// A new object with a RectTransform, under `parent` (keeping its anchored position), in the active scene.
GameObject* CreateUIObject(std::string name, Transform* parent = nullptr);

namespace RectTransformUtility {
// Whether a screen point (pixels, origin bottom-left) lies inside the rectangle. The camera is that of a
// camera-mode canvas, null for an overlay canvas; both kinds lay out in screen pixels, so it only matters for
// world-space rectangles, which this toolkit does not have.
bool RectangleContainsScreenPoint(const RectTransform& rect, const Vector2& screenPoint,
                                  const Camera* camera = nullptr);
// The screen point in the rectangle's local space; false when the rectangle's plane is edge-on.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vector2& screenPoint,
                                        const Camera* camera, Vector2& localPoint);
}  // namespace RectTransformUtility

}  // namespace engine
