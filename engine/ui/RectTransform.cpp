#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(RectTransform);

void RectTransform::SetAnchorMin(const Vector2& v) {
    anchorMin_ = v;
    UpdateLayout();
}

void RectTransform::SetAnchorMax(const Vector2& v) {
    anchorMax_ = v;
    UpdateLayout();
}

void RectTransform::SetAnchors(const Vector2& min, const Vector2& max) {
    anchorMin_ = min;
    anchorMax_ = max;
    UpdateLayout();
}

void RectTransform::SetPivot(const Vector2& v) {
    pivot_ = v;
    UpdateLayout();
}

void RectTransform::SetAnchoredPosition(const Vector2& v) {
    anchoredPosition_ = v;
    LayoutSelf();  // moving does not change the size, so the children keep their rectangles
}

void RectTransform::SetSizeDelta(const Vector2& v) {
    sizeDelta_ = v;
    UpdateLayout();
}

void RectTransform::SetOffsetMin(const Vector2& v) {
    Vector2 delta = v - offsetMin();
    sizeDelta_ -= delta;
    anchoredPosition_ += delta * (Vector2(1.0f) - pivot_);
    UpdateLayout();
}

void RectTransform::SetOffsetMax(const Vector2& v) {
    Vector2 delta = v - offsetMax();
    sizeDelta_ += delta;
    anchoredPosition_ += delta * pivot_;
    UpdateLayout();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = static_cast<int>(axis);
    auto* parent = CastTo<RectTransform>(Parent());
    float parentSize = parent ? parent->rect().size()[i] : 0.0f;
    sizeDelta_[i] = size - parentSize * (anchorMax_[i] - anchorMin_[i]);
    UpdateLayout();
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
    const Matrix4x4& m = LocalToWorldMatrix();
    Vector2 lo = rect_.min(), hi = rect_.max();
    corners[0] = Vector3(m * Vector4(lo.x, lo.y, 0, 1));
    corners[1] = Vector3(m * Vector4(lo.x, hi.y, 0, 1));
    corners[2] = Vector3(m * Vector4(hi.x, hi.y, 0, 1));
    corners[3] = Vector3(m * Vector4(hi.x, lo.y, 0, 1));
}

void RectTransform::UpdateLayout() {
    LayoutSelf();
    LayoutChildren();
}

void RectTransform::LayoutSelf() {
    auto* parent = CastTo<RectTransform>(Parent());
    if (!parent) {
        // A root keeps its own position; its size is its size delta.
        rect_ = {-pivot_.x * sizeDelta_.x, -pivot_.y * sizeDelta_.y, sizeDelta_.x, sizeDelta_.y};
        return;
    }
    const Rect& p = parent->rect();
    Vector2 anchorLo = p.min() + p.size() * anchorMin_;
    Vector2 anchorHi = p.min() + p.size() * anchorMax_;
    Vector2 size = anchorHi - anchorLo + sizeDelta_;
    rect_ = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    Vector2 anchorReference = anchorLo + (anchorHi - anchorLo) * pivot_;
    Vector2 position = anchorReference + anchoredPosition_;
    const Vector3& current = LocalPosition();
    if (current.x != position.x || current.y != position.y) SetLocalPosition({position.x, position.y, current.z});
}

void RectTransform::LayoutChildren() {
    for (Transform* child : Children()) {
        if (auto* rt = CastTo<RectTransform>(child)) rt->UpdateLayout();
    }
}

void RectTransform::SetAsLayoutRoot(const Vector2& size, float scale, const Vector2& worldCenter) {
    sizeDelta_ = size;
    rect_ = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    // Uniform, so that 3D models placed under UI rectangles keep their proportions however they are turned.
    Vector3 wantScale(scale);
    if (LocalScale() != wantScale) SetLocalScale(wantScale);
    Vector2 position = worldCenter + (pivot_ - Vector2(0.5f)) * size * scale;
    const Vector3& current = LocalPosition();
    if (current.x != position.x || current.y != position.y) SetLocalPosition({position.x, position.y, current.z});
}

void RectTransform::OnParentChanged() {
    // A reparented rectangle keeps its anchored position and size, like Instantiate under a parent does.
    UpdateLayout();
}

void RectTransform::Fields(FieldVisitor& v) {
    Transform::Fields(v);
    v("anchorMin", anchorMin_);
    v("anchorMax", anchorMax_);
    v("pivot", pivot_);
    v("anchoredPosition", anchoredPosition_);
    v("sizeDelta", sizeDelta_);
    if (!v.VisitsValues()) return;
    // Margins for stretched rectangles, read after the fields they are derived from.
    Vector2 offMin = offsetMin(), offMax = offsetMax();
    v("offsetMin", offMin);
    v("offsetMax", offMax);
    if (offMin != offsetMin()) SetOffsetMin(offMin);
    if (offMax != offsetMax()) SetOffsetMax(offMax);
    UpdateLayout();
}

GameObject* CreateUIObject(std::string name, Transform* parent) {
    GameObject* go = GameObject::Create(std::move(name));
    go->ReplaceTransform(ComponentTypeOf<RectTransform>());
    if (parent) go->transform()->SetParent(parent, false);
    return go;
}

namespace RectTransformUtility {

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vector2& screenPoint, const Camera*,
                                        Vector2& localPoint) {
    // Screen-space canvases lay out in pixels: a screen point is a world point on the z = 0 plane, seen
    // straight along +z. Cast that ray onto the rectangle's own plane, which a rotation may have tilted.
    Matrix4x4 toLocal = rect.WorldToLocalMatrix();
    Vector3 origin = Vector3(toLocal * Vector4(screenPoint, 0.0f, 1.0f));
    Vector3 direction = Vector3(toLocal * Vector4(0.0f, 0.0f, 1.0f, 0.0f));
    if (std::fabs(direction.z) < 1e-6f) {
        if (std::fabs(origin.z) > 1e-6f) return false;
        localPoint = {origin.x, origin.y};
        return true;
    }
    float t = -origin.z / direction.z;
    Vector3 hit = origin + direction * t;
    localPoint = {hit.x, hit.y};
    return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, const Vector2& screenPoint, const Camera* camera) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    return rect.rect().Contains(local);
}

}  // namespace RectTransformUtility
}  // namespace engine
