#include "engine/ui/UIModule.h"

#include <algorithm>

#include "engine/core/Input.h"
#include "engine/ui/UIRenderer.h"

namespace engine {

UIModule::UIModule() : eventSystem_(std::make_unique<EventSystem>()), renderer_(std::make_unique<UIRenderer>()) {}
UIModule::~UIModule() = default;

void UIModule::OnBeforeUpdate() {
    Collect();
    eventSystem_->Process(frame_);
}

void UIModule::OnRender() {
    Collect();
    Draw();
}

namespace {
Vector2 CurrentScreenSize() {
    int w = Screen::width(), h = Screen::height();
    if (w <= 0 || h <= 0) return {1080.0f, 1920.0f};
    return {static_cast<float>(w), static_cast<float>(h)};
}
}  // namespace

const UIFrame& UIModule::Collect() {
    frame_.canvases.clear();
    frame_.screenSize = CurrentScreenSize();
    std::vector<Canvas*> nested;
    for (Canvas* canvas : Canvas::Active()) {
        if (!canvas->IsActiveAndEnabled() || !canvas->gameObject()->IsInLoadedScene() || !canvas->isRootCanvas())
            continue;
        canvas->Layout(frame_.screenSize);
        UIFrame::CanvasEntry& entry = frame_.canvases.emplace_back();
        CollectCanvas(*canvas, entry, nested);
    }
    // Canvases that sort on their own, found inside others (and inside those).
    for (size_t i = 0; i < nested.size(); ++i) {
        Canvas* canvas = nested[i];
        UIFrame::CanvasEntry entry;
        CollectCanvas(*canvas, entry, nested);
        frame_.canvases.push_back(std::move(entry));
    }
    std::stable_sort(frame_.canvases.begin(), frame_.canvases.end(), [](const auto& a, const auto& b) {
        // Camera canvases sit behind the overlays; within a kind, the sorting order decides.
        bool aOverlay = a.canvas->rootCanvas()->renderMode == RenderMode::ScreenSpaceOverlay;
        bool bOverlay = b.canvas->rootCanvas()->renderMode == RenderMode::ScreenSpaceOverlay;
        if (aOverlay != bOverlay) return !aOverlay;
        return a.canvas->renderOrder() < b.canvas->renderOrder();
    });
    return frame_;
}

void UIModule::CollectCanvas(Canvas& canvas, UIFrame::CanvasEntry& entry, std::vector<Canvas*>& nested) {
    entry.canvas = &canvas;
    entry.receivesTouches = false;
    for (auto& c : canvas.gameObject()->Components()) {
        if (c->Enabled() && dynamic_cast<GraphicRaycaster*>(c.get())) entry.receivesTouches = true;
    }
    GroupState above;
    if (GameObject* parent = canvas.gameObject()->ParentObject()) above = GroupStateOf(*parent);
    Walk(*canvas.gameObject(), above.alpha, above.blocksRaycasts, above.interactable, entry, nested, true);
}

void UIModule::Walk(GameObject& object, float alpha, bool blocks, bool interactable, UIFrame::CanvasEntry& entry,
                    std::vector<Canvas*>& nested, bool isCanvasRoot) {
    if (!object.ActiveSelf()) return;
    Graphic* graphics[4];
    int graphicCount = 0;
    Selectable* selectables[2];
    int selectableCount = 0;
    for (auto& c : object.Components()) {
        if (!c->Enabled()) continue;
        auto* ui = dynamic_cast<UIBehaviour*>(c.get());
        if (!ui) continue;
        switch (ui->UIKind()) {
            case UIBehaviour::Kind::Canvas:
                if (!isCanvasRoot && static_cast<Canvas*>(ui)->overrideSorting) {
                    nested.push_back(static_cast<Canvas*>(ui));
                    return;  // its subtree draws with it
                }
                break;
            case UIBehaviour::Kind::CanvasGroup: {
                auto* group = static_cast<CanvasGroup*>(ui);
                if (group->ignoreParentGroups) {
                    alpha = 1.0f;
                    blocks = true;
                    interactable = true;
                }
                alpha *= group->alpha;
                blocks = blocks && group->blocksRaycasts;
                interactable = interactable && group->interactable;
                break;
            }
            case UIBehaviour::Kind::Graphic:
                if (graphicCount < 4) graphics[graphicCount++] = static_cast<Graphic*>(ui);
                break;
            case UIBehaviour::Kind::Selectable:
                if (selectableCount < 2) selectables[selectableCount++] = static_cast<Selectable*>(ui);
                break;
            default:
                break;
        }
    }
    for (int i = 0; i < selectableCount; ++i) selectables[i]->ApplyStateTint(interactable);
    for (int i = 0; i < graphicCount; ++i) entry.items.push_back({graphics[i], alpha, blocks});
    for (Transform* child : object.transform()->Children()) {
        // Plain transforms below a UI rectangle (3D models in a slot) belong to the cameras.
        if (dynamic_cast<RectTransform*>(child))
            Walk(*child->gameObject(), alpha, blocks, interactable, entry, nested, false);
    }
}

const UIMesh& UIModule::BuildMesh() {
    mesh_.Clear();
    UIMeshBuilder builder(mesh_);
    stats_ = {};
    for (const auto& entry : frame_.canvases) {
        ++stats_.canvases;
        for (const auto& item : entry.items) {
            builder.SetTransform(item.graphic->transform()->LocalToWorldMatrix());
            item.graphic->Populate(builder, item.alpha);
            ++stats_.graphics;
        }
    }
    std::erase_if(mesh_.batches, [](const UIBatch& b) { return b.indexCount == 0; });
    stats_.vertices = static_cast<int>(mesh_.vertices.size());
    return mesh_;
}

void UIModule::Draw() {
    BuildMesh();
    stats_.drawCalls = renderer_->Draw(mesh_, frame_.screenSize);
}

}  // namespace engine
