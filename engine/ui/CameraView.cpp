/*
 * Shows a camera's picture as a UI element by handing the camera to the mesh builder in Populate.
 * The camera component itself is kept disabled, and its viewport and placement can first be fitted
 * to the element's rectangle.
 */
#include "engine/ui/CameraView.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(CameraView);

void CameraView::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v("camera", camera);
    v("fitViewportToRect", fitViewportToRect);
    v("alignCameraToRect", alignCameraToRect);
}

void CameraView::OnEnable() { KeepCameraToTheView(); }

void CameraView::KeepCameraToTheView() {
    if (Camera* view = camera.Get(); view && view->Enabled()) view->SetEnabled(false);
}

void CameraView::Populate(UIMeshBuilder& builder, float groupAlpha) {
    // Repeated here, before the early return, so a camera assigned or enabled after OnEnable is
    // switched off even while the element is invisible.
    KeepCameraToTheView();
    Camera* view = camera.Get();
    if (!view || groupAlpha <= 0.0f || visibility() <= 0.0f) return;
    if ((fitViewportToRect || alignCameraToRect) && rectTransform()) {
        Vector3 corners[4];
        rectTransform()->GetWorldCorners(corners);
        Vector2 lo(corners[0]), hi(corners[0]);
        for (const Vector3& c : corners) {
            // Takes the axis-aligned box around all four corners, so a rotated or mirrored element
            // still gives a positive size.
            lo = glm::min(lo, Vector2(c));
            hi = glm::max(hi, Vector2(c));
        }
        if (fitViewportToRect) {
            float w = static_cast<float>(std::max(Screen::width(), 1)), h = static_cast<float>(std::max(Screen::height(), 1));
            // On a 1000 x 500 screen, corners (100, 50) and (300, 150) give {0.1, 0.1, 0.2, 0.2}.
            view->rect = {lo.x / w, lo.y / h, (hi.x - lo.x) / w, (hi.y - lo.y) / h};
        }
        if (alignCameraToRect) {
            view->orthographic = true;
            // Half the height: 100 units give 50. Centred and unrotated, the camera then spans the
            // rectangle vertically; z is kept.
            view->orthographicSize = (hi.y - lo.y) * 0.5f;
            Transform* eye = view->transform();
            eye->SetPosition({(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, eye->Position().z});
            eye->SetRotation(Math::Identity());
        }
    }
    builder.AddCamera(*view);
}

}  // namespace engine
