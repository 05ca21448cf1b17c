/*
 * Keeps the list of enabled canvases, works out how UI units map to screen pixels, and combines
 * what an object inherits from its ancestors. Layout picks a scale, gives the root rectangle the
 * screen's size in UI units and then lays out the tree; the scale comes from an enabled
 * CanvasScaler on the same object, or else from the canvas's own factor. Scale, sorting order and
 * group state are found by walking up the parents at each call.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Canvas);
ENGINE_REGISTER_COMPONENT(CanvasScaler);
ENGINE_REGISTER_COMPONENT(GraphicRaycaster);
ENGINE_REGISTER_COMPONENT(CanvasGroup);
ENGINE_REGISTER_COMPONENT(RectMask2D);

namespace {
// The list is a local static, so it exists whenever the first canvas asks for it, whatever the
// order of static initialisation.
std::vector<Canvas*>& ActiveCanvases() {
    static std::vector<Canvas*> canvases;
    return canvases;
}
}  // namespace

RectTransform* UIBehaviour::rectTransform() const { return CastTo<RectTransform>(transform()); }

void Canvas::Fields(FieldVisitor& v) {
    v("renderMode", renderMode);
    v("sortingOrder", sortingOrder);
    v("overrideSorting", overrideSorting);
    v("worldCamera", worldCamera);
    v("planeDistance", planeDistance);
}

void Canvas::OnEnable() {
    auto& all = ActiveCanvases();
    // A canvas enabled twice must still be listed once, or users of the list would visit it twice.
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
    if (!rectTransform()) Log::Error("Canvas '{}' needs a RectTransform; it draws nothing", SafeForLog(Name()));
}

void Canvas::OnDisable() { std::erase(ActiveCanvases(), this); }
// The list holds raw pointers, so destruction removes the canvas too; erasing one that has already
// gone does nothing.
void Canvas::OnDestroy() { std::erase(ActiveCanvases(), this); }

const std::vector<Canvas*>& Canvas::Active() { return ActiveCanvases(); }

bool Canvas::isRootCanvas() const {
    Transform* parent = transform() ? transform()->Parent() : nullptr;
    return !parent || !parent->gameObject()->GetComponentInParent<Canvas>();
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (Transform* t = transform() ? transform()->Parent() : nullptr; t; t = t->Parent()) {
        // The walk goes on to the top, so the outermost enabled canvas wins and disabled ones are
        // passed over. With none above, the canvas is its own root.
        if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->Enabled()) root = c;
    }
    return root;
}

float Canvas::scaleFactor() const {
    Canvas* root = rootCanvas();
    // This recurses one level at most: no enabled canvas lies above the root, so the root finds
    // itself.
    if (root != this) return root->scaleFactor();
    if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->Enabled())
        return scaler->ScaleFor({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())});
    return ownScaleFactor_;
}

int Canvas::renderOrder() const {
    // A canvas without a transform counts as a root, so the lines below have one to work with. The
    // recursion climbs to the first canvas that overrides or is a root: under a root of order 5, a
    // nested canvas with order 9 and no override draws with 5.
    if (overrideSorting || isRootCanvas()) return sortingOrder;
    Transform* parent = transform()->Parent();
    Canvas* above = parent ? parent->gameObject()->GetComponentInParent<Canvas>() : nullptr;
    return above ? above->renderOrder() : sortingOrder;
}

void Canvas::Layout(const Vector2& screenSize) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    float scale = ownScaleFactor_;
    if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->Enabled()) scale = scaler->ScaleFor(screenSize);
    // The negated comparison also catches NaN. The scale divides the screen size below, so a zero,
    // negative or infinite one is replaced by 1.
    if (!(scale > 0.0f) || !std::isfinite(scale)) scale = 1.0f;
    appliedScaleFactor_ = scale;
    // A screen of 2160 x 3840 pixels at scale 2 gives a root of 1080 x 1920 units, with the
    // screen's middle at pixel (1080, 1920).
    rt->SetAsLayoutRoot(screenSize / scale, scale, screenSize * 0.5f);
    rt->UpdateLayout();
}

void CanvasScaler::Fields(FieldVisitor& v) {
    v("uiScaleMode", uiScaleMode);
    v("referenceResolution", referenceResolution);
    v("matchWidthOrHeight", matchWidthOrHeight);
    v("scaleFactor", scaleFactor);
}

float CanvasScaler::ScaleFor(const Vector2& screenSize) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    // A size of zero would put zero or infinity into the logarithms below.
    if (screenSize.x <= 0 || screenSize.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0)
        return 1.0f;
    // Blending in log space keeps the factor symmetric: twice the width and half the height gives 1 at 0.5.
    float logWidth = std::log2(screenSize.x / referenceResolution.x);
    float logHeight = std::log2(screenSize.y / referenceResolution.y);
    float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // With a reference of 1080 x 1920, a screen of 2160 x 1920 and a match of 0.5, the logs are 1
    // and 0, and the factor is 2^0.5, about 1.41.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

void CanvasGroup::Fields(FieldVisitor& v) {
    v("alpha", alpha);
    v("interactable", interactable);
    v("blocksRaycasts", blocksRaycasts);
    v("ignoreParentGroups", ignoreParentGroups);
}

Rect RectMask2D::ScreenRect() const {
    RectTransform* rt = rectTransform();
    if (!rt) return {};
    Vector3 corners[4];
    rt->GetWorldCorners(corners);
    Vector2 lo(corners[0]), hi(corners[0]);
    // Once rotated, any corner can be the outermost, so all of them are compared; a tilted
    // rectangle yields its upright bounding box.
    for (const Vector3& c : corners) {
        lo = glm::min(lo, Vector2(c));
        hi = glm::max(hi, Vector2(c));
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

GroupState GroupStateOf(const GameObject& object) {
    GroupState state;
    for (const GameObject* go = &object; go; go = go->ParentObject()) {
        bool stop = false;
        for (auto& c : go->Components()) {
            auto* group = CastTo<CanvasGroup>(c.get());
            if (!group || !group->Enabled()) continue;
            // Nested alphas multiply, so 0.5 inside 0.5 gives 0.25, while the two flags can only
            // be switched off on the way up.
            state.alpha *= group->alpha;
            state.interactable = state.interactable && group->interactable;
            state.blocksRaycasts = state.blocksRaycasts && group->blocksRaycasts;
            stop = stop || group->ignoreParentGroups;
        }
        // The walk stops after all of this object's groups have counted, so ignoreParentGroups
        // shuts out the objects above but not another group beside it.
        if (stop) break;
    }
    return state;
}

}  // namespace engine
