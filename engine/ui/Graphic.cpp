/*
 * Gathers UI drawing into one mesh, split into batches that each cover a run of indices with one
 * sprite, clip and camera. Changing the clip just clears open_, and CurrentBatch starts the new
 * batch when something is next drawn. Transform, clip and sprite must therefore be set before the
 * polygon they apply to. Graphic adds the final colour and the default hit test.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

uint32_t PackColor(const Color& c) {
    auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return channel(c.r) | channel(c.g) << 8 | channel(c.b) << 16 | channel(c.a) << 24;
}

UIBatch& UIMeshBuilder::CurrentBatch() {
    if (!open_ || mesh_.batches.empty()) {
        UIBatch batch;
        batch.firstIndex = static_cast<uint32_t>(mesh_.indices.size());
        batch.clipped = clipped_;
        batch.clip = clip_;
        mesh_.batches.push_back(batch);
        open_ = true;
    }
    return mesh_.batches.back();
}

void UIMeshBuilder::SetClip(const Rect* clip) {
    bool clipped = clip != nullptr;
    // No clip is stored as a default Rect, so repeated null calls compare equal and do not split
    // the batch.
    Rect r = clip ? *clip : Rect{};
    if (clipped == clipped_ && r == clip_) return;
    clipped_ = clipped;
    clip_ = r;
    open_ = false;
}

void UIMeshBuilder::AddCamera(Camera& camera) {
    open_ = false;
    CurrentBatch().camera = &camera;
    // Closed again so that later vertices stay out of the camera's batch, whose indexCount remains
    // 0.
    open_ = false;
}

void UIMeshBuilder::UseSprite(const Sprite* sprite) {
    if (!sprite) return;  // shapes and glyphs join any batch
    UIBatch& batch = CurrentBatch();
    if (batch.sprite == sprite) return;
    if (batch.sprite == nullptr) {
        batch.sprite = sprite;
        return;
    }
    open_ = false;
    CurrentBatch().sprite = sprite;
}

float UIMeshBuilder::LocalPixelSize() const {
    // Measures the local x axis on screen: at scale 2 a pixel is 0.5 local units. A collapsed
    // matrix yields 1 instead of a division by zero.
    float scale = glm::length(Vector2(matrix_[0][0], matrix_[0][1]));
    return scale > 1e-6f ? 1.0f / scale : 1.0f;
}

void UIMeshBuilder::AddPolygon(const Vector2* positions, const Vector2* uvs, int count, uint32_t color,
                               const Vector4& shape, float outline) {
    if (count < 3) return;
    UIBatch& batch = CurrentBatch();
    auto base = static_cast<uint32_t>(mesh_.vertices.size());
    // A 2D affine map is enough: UI vertices lie on their rectangle's plane (z = 0).
    Vector2 ax(matrix_[0][0], matrix_[0][1]), ay(matrix_[1][0], matrix_[1][1]), t(matrix_[3][0], matrix_[3][1]);
    for (int i = 0; i < count; ++i) {
        const Vector2& p = positions[i];
        mesh_.vertices.push_back({ax * p.x + ay * p.y + t, uvs[i], color, shape, outline});
    }
    // Four points give triangles 0,1,2 and 0,2,3: six indices, matching 3 * (count - 2) below.
    for (int i = 1; i + 1 < count; ++i) {
        mesh_.indices.push_back(base);
        mesh_.indices.push_back(base + i);
        mesh_.indices.push_back(base + i + 1);
    }
    batch.indexCount += static_cast<uint32_t>(3 * (count - 2));
}

void UIMeshBuilder::AddQuad(const Rect& r, const Rect& uv, uint32_t color, const Vector4& shape) {
    Vector2 p[4] = {r.min(), {r.x + r.width, r.y}, r.max(), {r.x, r.y + r.height}};
    Vector2 t[4] = {uv.min(), {uv.x + uv.width, uv.y}, uv.max(), {uv.x, uv.y + uv.height}};
    AddPolygon(p, t, 4, color, shape);
}

void Graphic::Fields(FieldVisitor& v) {
    v("color", color);
    v("raycastTarget", raycastTarget);
}

Canvas* Graphic::canvas() const { return gameObject() ? gameObject()->GetComponentInParent<Canvas>() : nullptr; }

Color Graphic::DrawColor(float groupAlpha) const {
    // Visibility and group alpha scale alpha alone; PackColor clamps whatever leaves the 0 to 1
    // range.
    return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a * visibility_ * groupAlpha};
}

bool Graphic::Raycast(const Vector2& screenPoint) const {
    RectTransform* rt = rectTransform();
    return rt && RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint);
}

}  // namespace engine
