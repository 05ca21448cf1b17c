#pragma once
// Graphic: a UI component that draws into its RectTransform's rectangle. Graphics write vertices in their
// rectangle's local space; the mesh builder moves them to screen pixels and batches them by texture. The
// render module's quad batch draws the result.
#include <cstdint>
#include <vector>

#include "engine/render/QuadBatch.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class Camera;
class Canvas;
class Sprite;

struct UIBatch {
    const Sprite* sprite = nullptr;  // the texture of Sprite vertices; null when the batch has none
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    bool clipped = false;
    Rect clip;                       // screen pixels, when clipped
    Camera* camera = nullptr;        // set: this batch draws that camera's view instead of vertices
};

struct UIMesh {
    std::vector<QuadVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UIBatch> batches;
    void Clear() {
        vertices.clear();
        indices.clear();
        batches.clear();
    }
};

uint32_t PackColor(const Color& c);

class UIMeshBuilder {
public:
    explicit UIMeshBuilder(UIMesh& mesh) : mesh_(mesh) {}

    // The local-to-screen matrix of the graphic being written.
    void SetTransform(const Matrix4x4& localToScreen) { matrix_ = localToScreen; }
    // The size of one screen pixel in the graphic's local units.
    float LocalPixelSize() const;
    // Starts a new batch when this sprite's texture differs from the batch's.
    void UseSprite(const Sprite* sprite);
    // Clips what follows to a screen rectangle (null: no clipping); a change starts a new batch.
    void SetClip(const Rect* clip);
    // Draws a camera's view here, between what comes before and after.
    void AddCamera(Camera& camera);

    // A convex polygon (a fan from the first point); positions local, uvs and shape per vertex.
    void AddPolygon(const Vector2* positions, const Vector2* uvs, int count, uint32_t color, const Vector4& shape,
                    float outline = 0);
    void AddQuad(const Rect& r, const Rect& uv, uint32_t color, const Vector4& shape);

private:
    UIBatch& CurrentBatch();
    UIMesh& mesh_;
    Matrix4x4 matrix_{1.0f};
    bool open_ = false;
    bool clipped_ = false;
    Rect clip_;
};

class Graphic : public UIBehaviour {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    Kind UIKind() const override { return Kind::Graphic; }
    void Fields(FieldVisitor& v) override;

    // The nearest canvas above (or on) this object.
    Canvas* canvas() const;

    // Multipliers set by controls: a button's state tint, a toggle's checkmark visibility.
    void SetTint(const Color& tint) { tint_ = tint; }
    const Color& tint() const { return tint_; }
    void SetVisibility(float visibility) { visibility_ = visibility; }
    float visibility() const { return visibility_; }

    // The colour actually drawn, given the canvas groups' alpha.
    Color DrawColor(float groupAlpha) const;

    // Whether a screen point hits this graphic (its rectangle by default).
    virtual bool Raycast(const Vector2& screenPoint) const;
    // Writes the graphic's vertices in its rectangle's local space.
    virtual void Populate(UIMeshBuilder& builder, float groupAlpha) = 0;

private:
    Color tint_ = Color::White();
    float visibility_ = 1.0f;
};

}  // namespace engine
