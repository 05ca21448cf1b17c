#pragma once
// CameraView: draws a camera's view inside a UI rectangle, at the rectangle's place in the UI's drawing
// order: 3D models in a shop slot show over the slot's background and under whatever is drawn after it.
// Keep the camera component disabled, so the render module's own pass skips it; the view draws it every
// frame, with its viewport fitted to the rectangle unless told otherwise.
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"

namespace engine {

class CameraView : public Graphic {
public:
    Ref<Camera> camera;
    bool fitViewportToRect = true;

    CameraView() { raycastTarget = false; }
    void Fields(FieldVisitor& v) override;
    void Populate(UIMeshBuilder& builder, float groupAlpha) override;
};

}  // namespace engine
