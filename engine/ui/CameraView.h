#pragma once
// CameraView: draws a camera's view inside a UI rectangle, at the rectangle's place in the UI's drawing
// order: 3D models in a shop slot show over the slot's background and under whatever is drawn after it.
// Keep the camera component disabled, so the render module's own pass skips it (the view disables a camera
// it finds enabled, for cameras that come from templates); the view draws it every frame, with its viewport
// fitted to the rectangle unless told otherwise. With alignCameraToRect the camera also becomes orthographic
// and looks along +Z at exactly the rectangle's area, so 3D models placed under UI rectangles show where
// their rectangles are (its z stays where it was put).
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"

namespace engine {

class CameraView : public Graphic {
public:
    Ref<Camera> camera;
    bool fitViewportToRect = true;
    bool alignCameraToRect = false;

    CameraView() { raycastTarget = false; }
    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void Populate(UIMeshBuilder& builder, float groupAlpha) override;

private:
    // The view's camera draws into the view only, never on its own over the whole screen: not in the frame
    // that shows the view first, nor while the view is faded out.
    void KeepCameraToTheView();
};

}  // namespace engine
