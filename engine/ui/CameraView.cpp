#include "engine/ui/CameraView.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(CameraView);

void CameraView::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v("camera", camera);
    v("fitViewportToRect", fitViewportToRect);
}

void CameraView::Populate(UIMeshBuilder& builder, float groupAlpha) {
    Camera* view = camera.Get();
    if (!view || groupAlpha <= 0.0f || visibility() <= 0.0f) return;
    if (fitViewportToRect && rectTransform()) {
        float w = static_cast<float>(std::max(Screen::width(), 1)), h = static_cast<float>(std::max(Screen::height(), 1));
        Vector3 corners[4];
        rectTransform()->GetWorldCorners(corners);
        Vector2 lo(corners[0]), hi(corners[0]);
        for (const Vector3& c : corners) {
            lo = glm::min(lo, Vector2(c));
            hi = glm::max(hi, Vector2(c));
        }
        view->rect = {lo.x / w, lo.y / h, (hi.x - lo.x) / w, (hi.y - lo.y) / h};
    }
    builder.AddCamera(*view);
}

}  // namespace engine
