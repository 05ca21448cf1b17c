#pragma once
// Canvas: the root of a UI tree drawn over the screen, sorted against other canvases by sortingOrder.
// CanvasScaler sizes a root canvas for the screen; GraphicRaycaster lets a canvas receive touches;
// CanvasGroup fades and locks a subtree.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

enum class RenderMode {
    ScreenSpaceOverlay = 0,  // drawn over everything
    ScreenSpaceCamera = 1,   // drawn before the overlays, tied to worldCamera (hit tests pass that camera)
};

class Canvas : public UIBehaviour {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // Higher draws later, on top, and takes touches first.
    int sortingOrder = 0;
    // A nested canvas sorts on its own only with this set; otherwise it draws inline with its parent.
    bool overrideSorting = false;
    // The camera of a camera-mode canvas (hit tests on its rectangles pass it).
    Ref<Camera> worldCamera;
    float planeDistance = 100.0f;

    Kind UIKind() const override { return Kind::Canvas; }
    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // UI units to screen pixels: the scaler's factor on a root canvas, the root's on a nested one.
    float scaleFactor() const;
    // For a root canvas without a scaler.
    void SetScaleFactor(float factor) { ownScaleFactor_ = factor; }
    // The sorting order this canvas draws with (a nested canvas without override takes its parent's).
    int renderOrder() const;

    // Sizes a root canvas to the screen and lays out its tree.
    void Layout(const Vector2& screenSize);

    // Enabled canvases of loaded scenes, in the order they were enabled.
    static const std::vector<Canvas*>& Active();

private:
    float ownScaleFactor_ = 1.0f;
    float appliedScaleFactor_ = 1.0f;
};

class CanvasScaler : public UIBehaviour {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{1080.0f, 1920.0f};
    // 0 follows the width, 1 the height; in between blends them logarithmically.
    float matchWidthOrHeight = 0.5f;
    float scaleFactor = 1.0f;  // ConstantPixelSize

    Kind UIKind() const override { return Kind::CanvasScaler; }
    void Fields(FieldVisitor& v) override;
    float ScaleFor(const Vector2& screenSize) const;
};

class GraphicRaycaster : public UIBehaviour {
public:
    Kind UIKind() const override { return Kind::GraphicRaycaster; }
};

class CanvasGroup : public UIBehaviour {
public:
    float alpha = 1.0f;            // multiplies the alpha of everything below
    bool interactable = true;      // false: the controls below ignore input
    bool blocksRaycasts = true;    // false: touches pass through the graphics below
    bool ignoreParentGroups = false;

    Kind UIKind() const override { return Kind::CanvasGroup; }
    void Fields(FieldVisitor& v) override;
};

// Clips what is drawn below it to its rectangle (axis-aligned on screen), and touches with it.
class RectMask2D : public UIBehaviour {
public:
    Kind UIKind() const override { return Kind::RectMask; }
    // The rectangle's bounds on screen, in pixels.
    Rect ScreenRect() const;
};

// The combined effect of the canvas groups above (and on) an object.
struct GroupState {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};
GroupState GroupStateOf(const GameObject& object);

}  // namespace engine
